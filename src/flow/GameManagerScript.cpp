// The level controller.
#include "flow/GameManagerScript.h"

#include "blocks/InstancingWorkaround.h"
#include "blocks/KlocekScript.h"
#include "blocks/MiniKlocekScript.h"
#include "blocks/RevertKlocekButton.h"
#include "blocks/StagingContainer.h"
#include "constraints/CollidersBaseScript.h"
#include "constraints/PairConnectorScript.h"
#include "constraints/InnePillarSprite.h"
#include "constraints/SignPillarScript.h"
#include "cubes/ArrowsHelperGroup.h"
#include "cubes/EdgeFillContainer.h"
#include "cubes/KostkaEdgeScript.h"
#include "cubes/KostkaScript.h"
#include "cubes/SideScript.h"
#include "engine/Application.h"
#include "engine/CachedInstance.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/LevelList.h"
#include "engine/StoreService.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "flow/BootstrapScript.h"
#include "flow/CloudSaveIOS.h"
#include "flow/LevelAnimator.h"
#include "flow/LayersAndTags.h"
#include "flow/LoadLevelInitScript.h"
#include "flow/PrefsConfig.h"
#include "flow/RateAppScript.h"
#include "flow/SteamWorksScript.h"
#include "presentation/AssetsHolder.h"
#include "presentation/BloomControl.h"
#include "presentation/MovingPointLightScript.h"
#include "ui/UIScript.h"

#include <cctype>
#include <string>
#include <unordered_set>

namespace {

// Level-list names the level change relies on: the entry after the last playable level, and
// the first playable level, which the game returns to from there.
constexpr const char* kLevelSelectName = "level_select";
constexpr const char* kFirstLevelName = "1a";

// Where the arrows-helper group is shown once at level start, far outside every level.
constexpr engine::Vec3 kFarAway{99999.0f, 99999.0f, 99999.0f};

constexpr int kLevelFrameRate = 30;

int ActiveBuildIndex(engine::World& world) {
  engine::Scene* scene = world.ActiveScene();
  return scene ? scene->BuildIndex() : -1;
}

}  // namespace

engine::Handle<GameManagerScript> GameManagerScript::instance;

void GameManagerScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "ROTATION_SENSITIVITY", ROTATION_SENSITIVITY);
  engine::Field(v, "CLICK_SENSITIVITY", CLICK_SENSITIVITY);
  engine::Field(v, "isDisableCollisions", isDisableCollisions);
  engine::Field(v, "dynamicFramerateCap", dynamicFramerateCap);
  engine::Field(v, "sideScripts", sideScripts);
  engine::Field(v, "kostkas", kostkas);
  engine::Field(v, "klocki", klocki);
  engine::Field(v, "pairConnectors", pairConnectors);
  engine::Field(v, "selectedKloceksOnKostka", selectedKloceksOnKostka);
  engine::Field(v, "edgeFills", edgeFills);
  engine::Field(v, "levelAnimator", levelAnimator);
  engine::Field(v, "disableKlockiAppearenceForScreenshots", disableKlockiAppearenceForScreenshots);
  engine::Field(v, "pillarSprites", pillarSprites);
  engine::Field(v, "signPillarsOnSides", signPillarsOnSides);
  engine::Field(v, "isTrailer2", isTrailer2);
  engine::Field(v, "isStagingSwitch", isStagingSwitch);
  engine::Field(v, "safeTweening", safeTweening);
  engine::Field(v, "isLevelSolved", isLevelSolved);
}

GameManagerScript* GameManagerScript::Get() { return engine::CachedInstance(instance); }

namespace {
template <class T>
std::vector<engine::Handle<T>> CollectAll(engine::World& world) {
  std::vector<engine::Handle<T>> out;
  for (T* c : world.FindObjectsOfType<T>()) out.emplace_back(c);
  return out;
}
}  // namespace

void GameManagerScript::Awake() {
  engine::World& world = *GetWorld();
  // 1. The registry, in the order pillarSprites, edgeFills, sideScripts, kostkas, klocki,
  // pairConnectors.
  pillarSprites = CollectAll<InnePillarSprite>(world);
  edgeFills = CollectAll<EdgeFillContainer>(world);
  sideScripts = CollectAll<SideScript>(world);
  kostkas = CollectAll<KostkaScript>(world);
  klocki = CollectAll<KlocekScript>(world);
  pairConnectors = CollectAll<PairConnectorScript>(world);

  // 2. The lists this controller owns, and the level animator of this node.
  selectedKloceksOnKostka.clear();
  levelAnimator = GetComponent<LevelAnimator>();
  signPillarsOnSides.clear();
  for (auto& side : sideScripts) {
    engine::Node* parent = side ? side->GetNode()->Parent() : nullptr;
    engine::Node* grandparent = parent ? parent->Parent() : nullptr;
    if (!grandparent) continue;
    for (SignPillarScript* sign : grandparent->GetComponentsInChildren<SignPillarScript>()) {
      signPillarsOnSides.emplace_back(sign);
    }
  }

  // 3. Screenshot levels start zoomed out.
  if (disableKlockiAppearenceForScreenshots) {
    if (engine::Camera* cam = engine::Camera::Main(world)) cam->orthographicSize = kScreenshotCameraSize;
  }

  // 4. Graphics-device workaround (devices named "adreno" and "630", and build index 49): GPU
  // instancing goes off on the blocks' mini-block materials, then on their edge materials.
  if (NeedsInstancingWorkaround(world.Service<engine::RenderSettings>().graphicsDeviceName, ActiveBuildIndex(world))) {
    std::vector<engine::Node*> blocks;
    blocks.reserve(klocki.size());
    for (auto& k : klocki) blocks.push_back(k ? k->GetNode() : nullptr);
    SwitchInstancingOffOnFirst<MiniKlocekScript>(blocks);
    SwitchInstancingOffOnFirst<KostkaEdgeScript>(blocks);
  }
}

void GameManagerScript::WriteLastLevel() {
  engine::World& world = *GetWorld();
  world.Service<engine::StoreService>().Prefs().SetInt(PrefsConfig::LAST_LEVEL, ActiveBuildIndex(world));
}

void GameManagerScript::PrepareSceneChange() {
  engine::World& world = *GetWorld();
  world.SetTimeScale(0.0f);
  world.Tweens().KillAll(false);
}

void GameManagerScript::Start() {
  engine::World& world = *GetWorld();
  world.SetTimeScale(1.0f);

  // A level opened without the boot flow is not played: it records itself as the last level
  // and hands over to the studio logo scene, whose boot flow comes back to it.
  if (!BootstrapScript::Get()) {
    WriteLastLevel();
    if (auto* light = world.FindObjectOfType<MovingPointLightScript>()) light->KillTween();
    PrepareSceneChange();
    world.LoadScene(0);
    return;
  }

  if (ActiveBuildIndex(world) >= 1) WriteLastLevel();

  AssetsHolder* assets = AssetsHolder::Get();

  // The level's single revert button.
  if (assets && assets->revertKlocekButtonTemplate) world.Instantiate(*assets->revertKlocekButtonTemplate);

  // The arrows-helper group is shown and hidden once far away, so that its resources are
  // loaded before the first press; hiding it makes it destroy itself.
  if (assets && assets->arrowsHelperGroupTemplate) {
    engine::Node* copy = world.Instantiate(*assets->arrowsHelperGroupTemplate);
    copy->SetPosition(kFarAway);
    if (auto* group = copy->GetComponent<ArrowsHelperGroup>()) {
      group->originalClickedSide = nullptr;
      group->ShowArrows(true, 1.0f);
      group->ShowArrows(false, 1.0f);
    }
  }

  for (auto& c : pairConnectors) {
    if (c) c->Init();
  }

  if (LevelAnimator* animator = levelAnimator.Get()) {
    // The lights fade up and the pieces grow in; at its end the blocks record their collider
    // layouts and the level is tested once.
    animator->AnimateLevelStart();
  } else {
    // No start sequence: the step that ends it runs now. Every collider layout is switched on
    // while each block records its layout and cells, then off again.
    const std::vector<CollidersBaseScript*> layouts = world.FindObjectsOfType<CollidersBaseScript>(true);
    for (CollidersBaseScript* layout : layouts) layout->GetNode()->SetActive(true);
    for (KlocekScript* k : world.FindObjectsOfType<KlocekScript>(true)) k->SetCollidersBase();
    for (CollidersBaseScript* layout : layouts) layout->GetNode()->SetActive(false);
  }
  if (UIScript* ui = UIScript::Get()) ui->HideStagingSwitchButton();

  // A blink under every cube, for the finish sequence.
  if (assets && assets->kostkaBlinkTemplate) {
    for (auto& k : kostkas) {
      if (!k) continue;
      engine::Node* blink = world.Instantiate(*assets->kostkaBlinkTemplate);
      blink->SetPosition(k->GetNode()->Position());
      blink->SetParent(k->GetNode(), true);
    }
  }

  // Only the background receives shadows.
  for (engine::MeshRenderer* r : world.FindObjectsOfType<engine::MeshRenderer>()) {
    if (!r->GetNode()->CompareTag(LayersAndTags::Tag::BG)) r->receiveShadows = false;
  }

  // A level started from the level-selection screen begins with the menu open: it closes here.
  if (UIScript* ui = UIScript::Get()) {
    if (ui->IsMenuOpened()) {
      ui->ToggleMenu();
    } else {
      ui->ShowMenuButton();
    }
  }
  // Every level start re-arms the level icons, not only one that finds the menu open: an icon
  // pressed just before the menu was closed would otherwise leave them dead for the run.
  if (LoadLevelInitScript* menu = LoadLevelInitScript::Get()) menu->SetClickHandled(false);

  world.Tweens().SetSafeMode(safeTweening);
  world.Service<engine::Application>().SetTargetFrameRate(kLevelFrameRate);

  if (RateAppScript* rate = world.FindObjectOfType<RateAppScript>()) rate->TryShowRateDialogAndroid();
}

void GameManagerScript::Update() {
  if (isTrailer2) HandleKeyboard();
}

void GameManagerScript::HandleKeyboard() {
  engine::World& world = *GetWorld();
  engine::Input& input = world.Service<engine::Input>();
  if (input.GetKeyDown(engine::Key::R)) {
    PrepareSceneChange();
    world.LoadScene(ActiveBuildIndex(world));
  }
  if (input.GetKeyDown(engine::Key::C)) RevertAllKlocki();
  if (input.GetKeyDown(engine::Key::N)) NextLevel();
  if (input.GetKeyDown(engine::Key::P)) PrevLevel();
}

// --- queries ---

bool GameManagerScript::CheckKlockiOnPlaces() const {
  for (const auto& k : klocki) {
    if (k && !k->GetSideKlocekIsOn()) return false;
  }
  return true;
}

bool GameManagerScript::CheckPairConnectionsOk() const {
  for (const auto& c : pairConnectors) {
    if (c && !c->IsSolved()) return false;
  }
  return true;
}

int GameManagerScript::HowManyKlockiInTotal() const { return static_cast<int>(klocki.size()); }

int GameManagerScript::HowManyKlockiOnPlaces() const {
  int n = 0;
  for (const auto& k : klocki) n += (k && k->GetSideKlocekIsOn()) ? 1 : 0;
  return n;
}

bool GameManagerScript::IsCollisionsInSingPillarsOnSides() const {
  for (const auto& sign : signPillarsOnSides) {
    if (sign && sign->IsCollision()) return true;
  }
  return false;
}

bool GameManagerScript::IsAnyKostkaRotating(engine::Node* callerIn) const {
  for (const auto& h : kostkas) {
    KostkaScript* k = h.Get();
    if (!k || k->GetNode() == callerIn) continue;
    if (k->IsAnyChildRotatingOrSnappingFromParentKostka()) return true;
  }
  return false;
}

// --- completion and level change ---

void GameManagerScript::CheckLevelFinished() {
  if (CheckKlockiOnPlaces() && CheckPairConnectionsOk()) {
    OnLevelSolved();
    return;
  }
  // A failed test turns the staging area to its next page once the shown page has emptied.
  if (StagingContainer* staging = StagingContainer::Get()) staging->TrySwitchToNextPage();
}

void GameManagerScript::OnLevelSolved() {
  // Once per level: a motion that was under way when the level was solved can complete later
  // and reach the test again; that second success is ignored.
  if (isLevelSolved) return;
  isLevelSolved = true;

  if (UIScript* ui = UIScript::Get()) ui->HideMenuButtonWithFade();
  engine::LevelList& list = GetWorld()->Service<engine::LevelList>();
  const std::string next = list.NextLevelName();
  if (!next.empty()) list.SetLocked(next, false);
  const std::string current = list.CurrentLevelName();
  if (list.Contains(current)) list.SetCompleted(current, true);

  // The level animator's flag locks touch input from here on.
  if (LevelAnimator* animator = LevelAnimator::Get()) animator->SetIsAnimatingLevel(true);
  // A revert button that was showing goes away, and the blocks lifted for it are lowered.
  if (RevertKlocekButton* revert = RevertKlocekButton::Get(); revert && revert->AnimateButtonOut()) {
    DeselectSelectedKlocekOnKostkas();
  }
  // Reported to the achievement service, which has nothing to do on these platforms.
  if (current == "71a") SteamWorksScript::UnlockAchievement(SteamWorksScript::ACHIEVEMENT_1);
  if (current == "83a") SteamWorksScript::UnlockAchievement(SteamWorksScript::ACHIEVEMENT_2);
  PlayLevelFinishAnimation();
}

void GameManagerScript::PlayLevelFinishAnimation() {
  engine::World& world = *GetWorld();
  // The zoom lasts as long as the out-animation's stagger and a little more.
  LevelAnimator* animator = levelAnimator.Get();
  const float outDelay = animator ? animator->GetAnimationOutDelay() : 0.0f;
  if (engine::Camera* cam = engine::Camera::Main(world)) {
    engine::Handle<engine::Camera> h(cam);
    world.Tweens()
        .To([h] { return h ? h->orthographicSize : 0.0f; },
            [h](float size) {
              if (h) h->orthographicSize = size;
            },
            cam->orthographicSize * kFinishZoom, outDelay + kFinishZoomExtra, cam)
        .SetEase(engine::Ease::InCirc);
    if (auto* bloom = cam->GetComponent<BloomControl>()) bloom->BloomLevelOut();
  }
  StartCoroutine(PlayLevelFinishAnimationCO(kFinishDelay));
}

engine::Routine GameManagerScript::PlayLevelFinishAnimationCO(float delay) {
  co_await engine::WaitSeconds{delay};
  // The out-animation ends in NextLevel(); a level without an animator goes on at once.
  if (LevelAnimator* animator = levelAnimator.Get()) {
    animator->AnimateLevelFinish();
  } else {
    NextLevel();
  }
}

void GameManagerScript::NextLevel() {
  engine::World& world = *GetWorld();
  engine::PreferenceStore& prefs = world.Service<engine::StoreService>().Prefs();
  const int progress = prefs.GetInt(PrefsConfig::LEVEL_PROGRESS, 0);
  const int b = ActiveBuildIndex(world);
  // Progress only grows: it holds (build index - 1) of the furthest level left this way.
  if (b - 1 >= progress) {
    prefs.SetInt(PrefsConfig::LEVEL_PROGRESS, b - 1);
    if (CloudSaveIOS* cloud = CloudSaveIOS::Get()) cloud->SendValueToCloud(b - 1);
  }

  PrepareSceneChange();
  engine::LevelList& list = world.Service<engine::LevelList>();
  if (list.NextLevelName() == kLevelSelectName) {
    list.LoadLevel(kFirstLevelName);
  } else {
    list.LoadNextLevel();
  }
}

void GameManagerScript::PrevLevel() {
  PrepareSceneChange();
  GetWorld()->Service<engine::LevelList>().LoadPreviousLevel();
}

// --- fan-out ---

void GameManagerScript::UpdatePairConnections(engine::Node* callerIn) {
  if (IsAnyKostkaRotating(callerIn)) return;
  UpdatePairConnectionsOnlyBreak();
}

void GameManagerScript::UpdatePairConnectionsOnlyBreak() {
  for (auto& k : klocki) {
    if (k) k->CheckPairConnections();
  }
  for (auto& k : kostkas) {
    if (k) k->CheckPairConnections();
  }
  CheckLevelFinished();
}

void GameManagerScript::DeselectSelectedKlocekOnKostkas() {
  for (auto& k : kostkas) {
    if (k) k->DeselectSelectedKloceksIfAny();
  }
}

void GameManagerScript::DeselectSelectedKlocekOnKostkasEmergency() {
  // A copy: lowering a block may report its selection again.
  const auto selected = selectedKloceksOnKostka;
  for (const auto& k : selected) {
    GetWorld()->Log("DeselectSelectedKlocekOnKostkasEmergency");
    if (k) k->SetLifted(false, false);
  }
}

void GameManagerScript::AddSelectedKlocekOnKostka(KlocekScript* klocekIn) {
  if (!klocekIn) {
    selectedKloceksOnKostka.clear();
    return;
  }
  selectedKloceksOnKostka.emplace_back(klocekIn);
}

void GameManagerScript::UpdateSideScriptsFacingDirections() {
  for (auto& s : sideScripts) {
    if (s) s->UpdateFacingDirection();
  }
}

void GameManagerScript::BlinkPillarSprites() {
  for (auto& sprite : pillarSprites) {
    if (sprite) sprite->Blink();
  }
}

void GameManagerScript::CheckCollisionsInSingPillarsOnSides() {
  // The list holds a cube's signs once for each of its sides. A check changes nothing that a
  // check reads, so a sign checked again gives the same result: each is checked once, in list
  // order (this runs for every block of every placement check).
  std::unordered_set<const SignPillarScript*> checked;
  checked.reserve(signPillarsOnSides.size());
  for (auto& sign : signPillarsOnSides) {
    if (sign && checked.insert(sign.Get()).second) sign->CheckCollisionFromSignOnSide();
  }
}

void GameManagerScript::CheckCollisionsInSingPillarsOnKostkas() {
  for (auto& sign : signPillarsOnSides) {
    if (sign) sign->CheckCollision();
  }
}

void GameManagerScript::RevertAllKlocki() {
  // Skipped blocks count too: block i starts i / 20 seconds after the call.
  for (std::size_t i = 0; i < klocki.size(); ++i) {
    KlocekScript* k = klocki[i].Get();
    if (!k || k->IsOnStaging()) continue;
    StartCoroutine(RevertKlocekAfterLiftCO(static_cast<float>(i) * kRevertStagger, klocki[i]));
  }
}

engine::Routine GameManagerScript::RevertAllKlockiAfterLiftCO(float delay) {
  co_await engine::WaitSeconds{delay};
  for (auto& k : klocki) {
    if (k && !k->IsOnStaging()) k->RevertByButton();
  }
}

engine::Routine GameManagerScript::RevertKlocekAfterLiftCO(float delay, engine::Handle<KlocekScript> klocek) {
  co_await engine::WaitSeconds{delay};
  if (KlocekScript* k = klocek.Get()) k->RevertPosition();
}

void GameManagerScript::AnimateFlexiEdgesOut() {
  for (auto& e : edgeFills) {
    if (e && e->isOn) e->AnimateFlexiOut(0.2f);
  }
}

void GameManagerScript::AnimateFlexiEdgesIn(float rotationTime) {
  for (auto& e : edgeFills) {
    if (e && e->isOn) e->AnimateFlexiIn(rotationTime);
  }
}
