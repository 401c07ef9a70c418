// The level controller: one per level scene. It keeps the registry of the level's pieces
// (collected once when created), decides when the level is solved and runs the success
// sequence, fans out level-wide requests from the pieces, records the progress and the last
// level played, moves to the next or previous level, and runs the level's start sequence.
// Other components reach it through Get().
//
// Scene changes it asks for (next, previous, reload, the boot redirect) first set the game-time
// scale to 0 and kill every tween without completing it; the next level's start sets the scale
// back to 1.
#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"

#include <vector>

class SideScript;
class KostkaScript;
class KlocekScript;
class EdgeFillContainer;
class PairConnectorScript;
class InnePillarSprite;
class SignPillarScript;
class LevelAnimator;

class GameManagerScript : public engine::Component {
  QT_COMPONENT(GameManagerScript)
 public:
  // --- level settings (never written by the game after creation) ---
  // Viewport distance a drag on a side must exceed before the side turns its cube.
  float ROTATION_SENSITIVITY = 0.04f;
  // Viewport distance from the press at or beyond which a press is a drag, not a click.
  float CLICK_SENSITIVITY = 0.04f;
  // Skips the rotation-collision test of cube turns.
  bool isDisableCollisions = false;
  // Motions raise the frame-rate target to 30 when they start and lower it to 10 when they end.
  bool dynamicFramerateCap = false;

  // --- registry, filled when created (active components of the loaded scenes) ---
  std::vector<engine::Handle<SideScript>> sideScripts;
  std::vector<engine::Handle<KostkaScript>> kostkas;
  // Its order is the order of the staggered revert.
  std::vector<engine::Handle<KlocekScript>> klocki;
  std::vector<engine::Handle<PairConnectorScript>> pairConnectors;
  // The blocks lifted on cube sides, as the blocks report them (duplicates allowed).
  std::vector<engine::Handle<KlocekScript>> selectedKloceksOnKostka;
  std::vector<engine::Handle<EdgeFillContainer>> edgeFills;
  // The level animator on this node, taken when created. A level without one has no start or
  // finish sequence: it is playable at once and goes to the next level straight after the
  // finish's wait.
  engine::Handle<LevelAnimator> levelAnimator;

  // Level setting: the camera starts zoomed out (orthographic size 17) and the start animation
  // leaves the blocks out.
  bool disableKlockiAppearenceForScreenshots = false;
  // Every pillar sprite of the level (registry, like the lists above).
  std::vector<engine::Handle<InnePillarSprite>> pillarSprites;
  // The sign pillars below each side's grandparent, side by side in sideScripts order: a sign
  // under the grandparent of several sides is listed once for each of them.
  std::vector<engine::Handle<SignPillarScript>> signPillarsOnSides;

  // Level setting: the development shortcuts R, C, N, P are active (and no rotation hint arrows).
  bool isTrailer2 = false;
  // Level setting read by the staging switch button.
  bool isStagingSwitch = false;
  // Level setting copied into the tween service's safe mode at level start.
  bool safeTweening = true;

  // --- state ---
  // Set by the first success sequence of the level. A completion that arrives after the level
  // was solved (a motion that was already under way finishing later) is ignored, so the level
  // list, the achievements and the finish run once per level.
  bool isLevelSolved = false;

  void Fields(engine::FieldVisitor& v) override;

  // --- lifecycle ---
  // Creation: collects the registry; see the .cpp for the order.
  void Awake() override;
  // First frame: the start sequence (or the redirect to the boot flow).
  void Start() override;
  // The development shortcuts, while isTrailer2.
  void Update() override;

  // The level controller of the loaded scenes (cached; found again once the cached one is
  // destroyed), or nullptr when no level scene is loaded.
  static GameManagerScript* Get();

  // --- queries ---
  bool IsDisableCollisions() const { return isDisableCollisions; }
  // Every registered block stands on a side (true for a level without blocks).
  bool CheckKlockiOnPlaces() const;
  // Every registered pair connector is solved (true for a level without pair connectors).
  bool CheckPairConnectionsOk() const;
  int HowManyKlockiInTotal() const;
  int HowManyKlockiOnPlaces() const;
  // Some sign pillar standing on a side reports a collision.
  bool IsCollisionsInSingPillarsOnSides() const;
  // Some registered cube other than the one on `callerIn` (by identity) is being dragged or
  // snapping, itself or through a child cube.
  bool IsAnyKostkaRotating(engine::Node* callerIn) const;
  // The list itself; callers read it.
  const std::vector<engine::Handle<KlocekScript>>& GetSelectedKloceksOnKostka() const {
    return selectedKloceksOnKostka;
  }

  // --- commands ---
  // The completion test: when every block stands on a side and every pair connector is solved,
  // runs the success sequence (once per level) and the finish.
  void CheckLevelFinished();
  // The finish: zooms the camera in, swells the glow of the main camera's BloomControl (when it
  // has one) and, after the out-animation, goes to the next level.
  void PlayLevelFinishAnimation();
  // Stores the progress and loads the next level ("1a" after the last one).
  void NextLevel();
  void PrevLevel();
  // Unless a cube other than the caller's is turning: re-tests the pair connections of every
  // block and cube, then the completion.
  void UpdatePairConnections(engine::Node* callerIn);
  // The same without the turning test (while a cube is dragged).
  void UpdatePairConnectionsOnlyBreak();
  // Lowers the lifted blocks of every cube.
  void DeselectSelectedKlocekOnKostkas();
  // Lowers every block of selectedKloceksOnKostka (logging each), without clearing the list.
  void DeselectSelectedKlocekOnKostkasEmergency();
  // Appends the block; nullptr empties the list.
  void AddSelectedKlocekOnKostka(KlocekScript* klocekIn);
  void ClearSelectedKlocekOnKostkas() { selectedKloceksOnKostka.clear(); }
  void UpdateSideScriptsFacingDirections();
  // Every pillar sprite blinks (a block starts its move onto a side).
  void BlinkPillarSprites();
  // Every sign standing on a side runs its cube-sign check (is it covered by a block corner?) /
  // its block-sign check.
  void CheckCollisionsInSingPillarsOnSides();
  void CheckCollisionsInSingPillarsOnKostkas();
  // Sends every block that is not in the staging area back, one every 0.05 s.
  void RevertAllKlocki();
  // Edge fills that are on animate out (0.2 s) / in (over rotationTime).
  void AnimateFlexiEdgesOut();
  void AnimateFlexiEdgesIn(float rotationTime);
  // R, C, N, P (only while isTrailer2; Update calls it).
  void HandleKeyboard();

  // Waits `delay` game seconds, then plays the level's out-animation.
  engine::Routine PlayLevelFinishAnimationCO(float delay);
  // Waits `delay` game seconds, then sends every block that is not in the staging area back as
  // the revert button does.
  engine::Routine RevertAllKlockiAfterLiftCO(float delay);
  // Waits `delay` game seconds, then starts the block's return.
  engine::Routine RevertKlocekAfterLiftCO(float delay, engine::Handle<KlocekScript> klocek);

  // Cache of Get().
  static engine::Handle<GameManagerScript> instance;

  // Settings of the finish.
  static constexpr float kFinishZoom = 0.9f;        // camera size factor
  static constexpr float kFinishZoomExtra = 0.6f;   // seconds beyond the out-animation
  static constexpr float kFinishDelay = 0.5f;       // before the out-animation starts
  static constexpr float kScreenshotCameraSize = 17.0f;
  // Seconds between the returns of consecutive blocks in RevertAllKlocki.
  static constexpr float kRevertStagger = 1.0f / 20.0f;

 private:
  // The success sequence of CheckLevelFinished.
  void OnLevelSolved();
  // Time scale 0 and every tween killed, before a scene change.
  void PrepareSceneChange();
  // Writes "last_level" := the active scene's build index.
  void WriteLastLevel();
};
