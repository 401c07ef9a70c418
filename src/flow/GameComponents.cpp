// The game's component types, registered by name for scene and prefab files.
#include "flow/GameComponents.h"

#include "engine/ComponentRegistry.h"
#include "engine/EngineComponents.h"
#include "presentation/ShapeMeshes.h"
#include "ui/HudComponents.h"
#include "audio/ChordUtil.h"
#include "tutorial/FingerSnapTargetScript.h"
#include "blocks/KlocekClickScript.h"
#include "blocks/KlocekScript.h"
#include "blocks/NadKlocekScript.h"
#include "blocks/RevertButtonPosition.h"
#include "blocks/StagingContainer.h"
#include "blocks/StagingPage.h"
#include "blocks/MiniCubeOnBoxScript.h"
#include "blocks/MiniKlocekScript.h"
#include "constraints/ColliderBaseScript.h"
#include "constraints/CollidersBaseScript.h"
#include "blocks/GenerationIndicator.h"
#include "blocks/KlocekBorderScript.h"
#include "blocks/KlocekEmptyLastLevel.h"
#include "blocks/KlocekPlaceScript.h"
#include "blocks/MeshConnector.h"
#include "blocks/MeshConnectorEdge.h"
#include "blocks/MiniCubeOnBoxContainer.h"
#include "blocks/MiniCubeScript.h"
#include "blocks/MiniKlocekMeshConnectorFirst.h"
#include "blocks/MiniKlocekMeshConnectorSecond.h"
#include "blocks/RevertKlocekButton.h"
#include "constraints/PairConnectorMesh.h"
#include "constraints/PairConnectorScript.h"
#include "constraints/PairConnectorsSwitchBehaviour.h"
#include "constraints/SelectedPairSpriteScript.h"
#include "constraints/SignScript.h"
#include "constraints/InnePillarSprite.h"
#include "constraints/PillarScript.h"
#include "constraints/SignPillarScript.h"
#include "constraints/SignTypeScript.h"
#include "cubes/ArrowsHelperGroup.h"
#include "cubes/ArrowHelperScript.h"
#include "cubes/ArrowSpriteHelper.h"
#include "cubes/RotatorButton.h"
#include "cubes/SimpleRotator.h"
#include "cubes/KostkaEdgeScript.h"
#include "cubes/KostkaCornerScript.h"
#include "cubes/EdgeFillContainer.h"
#include "cubes/EdgeFillPart.h"
#include "cubes/InnerCubeScript.h"
#include "cubes/KostkaBlinkScript.h"
#include "cubes/EdgeContainer.h"
#include "cubes/EdgePartScript.h"
#include "cubes/EdgesContainer.h"
#include "cubes/OuterShellScript.h"
#include "cubes/OuterCornerScript.h"
#include "cubes/KostkaScript.h"
#include "cubes/SideClickScript.h"
#include "cubes/SideScript.h"
#include "cubes/SideTargetCollider.h"
#include "flow/AnchorY.h"
#include "flow/AnchorY2.h"
#include "flow/BGScript.h"
#include "flow/BootstrapScript.h"
#include "flow/CameraRatioScript.h"
#include "flow/CloudSaveIOS.h"
#include "flow/FrameRate.h"
#include "flow/LocaleHelper.h"
#include "flow/NewHUDFPS.h"
#include "flow/OstrelPersister.h"
#include "flow/OstrelScene.h"
#include "flow/QualityManager.h"
#include "flow/RateAppScript.h"
#include "flow/SteamWorksScript.h"
#include "flow/GameManagerScript.h"
#include "flow/LoadLevelInitScript.h"
#include "flow/IconPlovikLogoAnimator.h"
#include "flow/LevelAnimator.h"
#include "flow/LogoSceneScript.h"
#include "flow/PlovikLogoAnimationScript.h"
#include "flow/PlovikLogoAnimator.h"
#include "input/TouchManager.h"
#include "movers/MoverComponents.h"
#include "presentation/AssetsHolder.h"
#include "presentation/BeamHolder.h"
#include "presentation/BloomControl.h"
#include "presentation/CameraGradientColorScript.h"
#include "presentation/DirectionalLightMain.h"
#include "presentation/ExtraLightInner.h"
#include "presentation/MovingPointLightScript.h"
#include "presentation/LinePointScript.h"
#include "presentation/LineScript.h"
#include "presentation/MenuCameraColorScript.h"
#include "presentation/Obscure.h"
#include "presentation/RippleScript.h"
#include "presentation/RipplesContainer.h"
#include "presentation/ShockwaveScript.h"
#include "presentation/TransparencySwitch.h"
#include "engine/render/Button.h"
#include "ui/LevelIconButton.h"
#include "ui/LevelIconGrid.h"
#include "tutorial/FingerTutorial.h"
#include "tutorial/FingerTutorialX.h"

// Fills the shared component registry in one pass: engine types first, then shape meshes, then the
// game's own types one after another, with the HUD and mover groups handed to their own functions
// at the end. Nothing is created here; a call only makes a type known to the registry. The class
// is passed as a template argument, so its full header has to be included above. One button action
// is bound along the way, next to the component it belongs to.
void RegisterGameComponents() {
  engine::RegisterEngineComponents();
  RegisterShapeMeshes();  // the block and side shapes, by their mesh type names
  // The reference matters: every Register call below has to reach the one shared instance, not a
  // local copy.
  [[maybe_unused]] auto& registry = engine::ComponentRegistry::Instance();
  registry.Register<ChordUtil>();
  // GameManagerScript::Start looks for an instance of this type. Finding none, it stores the level
  // as the last one played and loads scene 0 instead of starting the level.
  registry.Register<BootstrapScript>();
  registry.Register<LoadLevelInitScript>();
  registry.Register<LevelIconGrid>();
  registry.Register<LevelIconButton>();
  // Binds the text "Press" to the member function. The text is a plain literal, so renaming the
  // C++ method leaves it unchanged, while changing the text breaks whatever looks the action up by
  // it.
  engine::ButtonActions::Register<LevelIconButton>("Press", &LevelIconButton::Press);
  registry.Register<GameManagerScript>();
  // The level controller takes this from its own node, not from elsewhere in the scene. Without
  // one, the finish waits 0.5 s and goes straight to NextLevel.
  registry.Register<LevelAnimator>();
  registry.Register<LogoSceneScript>();
  registry.Register<IconPlovikLogoAnimator>();
  registry.Register<PlovikLogoAnimator>();
  registry.Register<PlovikLogoAnimationScript>();
  registry.Register<DirectionalLightMain>();
  registry.Register<ExtraLightInner>();
  registry.Register<MovingPointLightScript>();
  registry.Register<TouchManager>();
  // Level start takes its templates from here and tests each one before copying it, so an unset
  // template skips its step and the rest of the start still runs.
  registry.Register<AssetsHolder>();
  registry.Register<BeamHolder>();
  registry.Register<Obscure>();
  registry.Register<TransparencySwitch>();
  // The finish looks for this on the main camera; placed on another node it gets no BloomLevelOut
  // call from there.
  registry.Register<BloomControl>();
  registry.Register<CameraGradientColorScript>();
  registry.Register<MenuCameraColorScript>();
  registry.Register<RipplesContainer>();
  registry.Register<RippleScript>();
  registry.Register<ShockwaveScript>();
  registry.Register<LineScript>();
  registry.Register<LinePointScript>();
  registry.Register<ArrowsHelperGroup>();
  registry.Register<ArrowHelperScript>();
  registry.Register<ArrowSpriteHelper>();
  registry.Register<RotatorButton>();
  registry.Register<SimpleRotator>();
  registry.Register<KostkaEdgeScript>();
  registry.Register<KostkaCornerScript>();
  // The level-wide edge animations skip containers whose isOn is false, both on the way out and on
  // the way in.
  registry.Register<EdgeFillContainer>();
  registry.Register<EdgeFillPart>();
  registry.Register<InnerCubeScript>();
  registry.Register<KostkaBlinkScript>();
  registry.Register<EdgeContainer>();
  registry.Register<EdgePartScript>();
  registry.Register<EdgesContainer>();
  registry.Register<OuterShellScript>();
  registry.Register<OuterCornerScript>();
  // A turning cube passes its own node to UpdatePairConnections so that it does not block itself;
  // passing null makes every registered cube count.
  registry.Register<KostkaScript>();
  registry.Register<SideScript>();
  registry.Register<SideClickScript>();
  registry.Register<SideTargetCollider>();
  registry.Register<SignScript>();
  registry.Register<SelectedPairSpriteScript>();
  // Start calls Init on each connector before the level animation begins. An empty connector list
  // counts as solved, so such a level depends on its blocks alone.
  registry.Register<PairConnectorScript>();
  registry.Register<PairConnectorsSwitchBehaviour>();
  registry.Register<PairConnectorMesh>();
  // Signs are collected once per side from the side's grandparent. Six sides sharing a grandparent
  // with two signs give twelve entries: the check on sides reduces them to two calls, the check on
  // cubes makes all twelve.
  registry.Register<SignPillarScript>();
  registry.Register<SignTypeScript>();
  registry.Register<PillarScript>();
  registry.Register<InnePillarSprite>();
  // The position in the controller's block list sets the revert delay, at 0.05 s per index. With
  // block 1 in staging, blocks 0 and 2 start at 0 and 0.1 s, because the skipped block keeps its
  // slot.
  registry.Register<KlocekScript>();
  registry.Register<KlocekClickScript>();
  registry.Register<NadKlocekScript>();
  registry.Register<FingerSnapTargetScript>();
  registry.Register<FingerTutorial>();
  registry.Register<FingerTutorialX>();
  registry.Register<RevertButtonPosition>();
  // Each failed completion test asks this to try its next page; a passed test goes to the success
  // sequence instead.
  registry.Register<StagingContainer>();
  registry.Register<StagingPage>();
  registry.Register<ColliderBaseScript>();
  // In a level without an animator, all layouts are switched on before the first block records its
  // own, and switched off only after the last.
  registry.Register<CollidersBaseScript>();
  registry.Register<MiniKlocekScript>();
  registry.Register<MiniCubeOnBoxScript>();
  registry.Register<AnchorY>();
  // When a level is solved, the result of AnimateButtonOut decides whether lifted blocks are
  // lowered.
  registry.Register<RevertKlocekButton>();
  registry.Register<MiniCubeScript>();
  registry.Register<MeshConnector>();
  registry.Register<MiniKlocekMeshConnectorFirst>();
  registry.Register<MiniKlocekMeshConnectorSecond>();
  registry.Register<MeshConnectorEdge>();
  registry.Register<KlocekBorderScript>();
  registry.Register<KlocekPlaceScript>();
  registry.Register<KlocekEmptyLastLevel>();
  registry.Register<GenerationIndicator>();
  registry.Register<MiniCubeOnBoxContainer>();
  registry.Register<QualityManager>();
  registry.Register<CameraRatioScript>();
  registry.Register<NewHUDFPS>();
  registry.Register<FrameRate>();
  registry.Register<LocaleHelper>();
  registry.Register<RateAppScript>();
  registry.Register<OstrelPersister>();
  registry.Register<OstrelScene>();
  // NextLevel sends build index minus 1 when that is at least the stored progress. With 4 stored,
  // leaving index 5 sends 4 again, while leaving index 3 sends nothing.
  registry.Register<CloudSaveIOS>();
  // The level controller unlocks achievements through static calls, so that path needs no instance
  // in the scene.
  registry.Register<SteamWorksScript>();
  registry.Register<AnchorY2>();
  registry.Register<BGScript>();
  RegisterHudComponents();
  RegisterMoverComponents();
  // Game components are added here as they are built.
}
