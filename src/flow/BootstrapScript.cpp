// The boot component: level locks from the stored progress, the init-root load, the level to play.
#include "flow/BootstrapScript.h"

#include "engine/CachedInstance.h"
#include "engine/Input.h"
#include "engine/LevelList.h"
#include "engine/StoreService.h"
#include "engine/World.h"
#include "flow/LoadLevelInitScript.h"
#include "flow/OstrelPersister.h"
#include "flow/PrefsConfig.h"
#include "ui/UIScript.h"

#include <algorithm>

namespace {

constexpr const char* kInitRootName = "InitRoot";

int ActiveBuildIndex(engine::World& world) {
  engine::Scene* scene = world.ActiveScene();
  return scene ? scene->BuildIndex() : -1;
}

engine::Node* FindNodeNamed(engine::World& world, std::string_view name) {
  for (engine::Scene* scene : world.Scenes().LoadedScenes()) {
    for (const auto& root : scene->Roots()) {
      if (root->Name() == name) return root.get();
      if (engine::Node* n = root->FindDescendant(name)) return n;
    }
  }
  return nullptr;
}

}  // namespace

engine::Handle<BootstrapScript> BootstrapScript::instance;

void BootstrapScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "allLevelNames", allLevelNames);
}

BootstrapScript* BootstrapScript::Get() { return engine::CachedInstance(instance); }

void BootstrapScript::Awake() {
  engine::World& world = *GetWorld();
  // One boot per run. The boot component a front end left in a scene it started gives way to
  // the boot scene's own when that scene is reached (a run started in the logo scene); any
  // other second boot component goes away with its node.
  for (BootstrapScript* other : world.FindObjectsOfType<BootstrapScript>(true)) {
    if (other == this) continue;
    if (!other->keepStartScene) {
      world.Destroy(GetNode());
      return;
    }
    world.Destroy(other->GetNode());
  }
  instance = this;
  // The HUD must exist before the boot component: its menu button (and the staging switch
  // button) stay hidden until the level to play is chosen.
  if (UIScript* ui = UIScript::Get()) ui->HideMenuButton();
}

void BootstrapScript::Start() {
  RebuildLevelLocks();
  // Only one touch is tracked from here on.
  GetWorld()->Service<engine::Input>().multiTouchEnabled = false;
  StartCoroutine(LoadInitRoot());
  GetWorld()->DontDestroyOnLoad(GetNode());
}

void BootstrapScript::RebuildLevelLocks() {
  engine::World& world = *GetWorld();
  // A stored progress below 0 (a damaged or hand-edited store) counts as none, so the first
  // level still opens.
  const int p = std::max(0, world.Service<engine::StoreService>().Prefs().GetInt(PrefsConfig::LEVEL_PROGRESS, 0));
  engine::LevelList& list = world.Service<engine::LevelList>();
  allLevelNames = list.AllLevelNames();
  const int n = static_cast<int>(allLevelNames.size());
  for (int i = 0; i < n; ++i) {
    list.SetLocked(i, true);
    list.SetCompleted(i, false);
  }
  // Entry k is build index k: 1 .. p + 1 are behind the player, p + 2 is the next level to play.
  // A progress that reaches past the list (levels removed since it was stored) writes only the
  // entries that exist.
  for (int i = 1; i <= p + 1 && i < n; ++i) {
    list.SetLocked(i, false);
    list.SetCompleted(i, true);
  }
  if (p + 2 < n) {
    list.SetLocked(p + 2, false);
    list.SetCompleted(p + 2, false);
  }
}

void BootstrapScript::StartLoadInitRoot() { StartCoroutine(LoadInitRoot()); }

engine::Routine BootstrapScript::LoadInitRoot() {
  engine::World& world = *GetWorld();
  const int initRootIndex = world.SceneCountInBuildSettings() - 1;
  // A build list without an init-root scene (only a boot scene, or none) has no menu to load.
  if (initRootIndex <= kBootBuildIndex) co_return;
  std::shared_ptr<engine::AsyncOperation> load = world.LoadSceneAsyncAdditive(initRootIndex);
  while (!load->isDone) co_await engine::EndOfFrame{};
  if (load->failed) co_return;

  if (engine::Node* root = FindNodeNamed(world, kInitRootName)) {
    engine::Vec3 p = root->LocalPosition();
    root->SetLocalPosition({p.x, p.y, kInitRootZ});
  }
  if (LoadLevelInitScript* menu = LoadLevelInitScript::Get()) menu->HideMenu(true);
  StartNextLevel();
}

int BootstrapScript::TargetLevel(int lastLevel, int activeIndex, int sceneCount) {
  // Only a level can be resumed: not the logo, a second boot, the init-root (menu) scene, or a
  // scene that is not in the build list.
  const bool playable = lastLevel > kBootBuildIndex && lastLevel < sceneCount - 1;
  return playable ? lastLevel : activeIndex + 1;
}

void BootstrapScript::StartNextLevel() {
  engine::World& world = *GetWorld();
  const int lastLevel = world.Service<engine::StoreService>().Prefs().GetInt(PrefsConfig::LAST_LEVEL, 0);
  const int target = TargetLevel(lastLevel, ActiveBuildIndex(world), world.SceneCountInBuildSettings());
  if (UIScript* ui = UIScript::Get()) ui->ShowMenuButton();

  // A front end that started the game in a scene has that scene playing already.
  if (keepStartScene) return;
  // The publisher edition always starts at the level after its splash, whatever was stored.
  if (OstrelPersister::Get()) {
    world.LoadScene(OstrelPersister::kSplashBuildIndex + 1);
    return;
  }
  world.LoadScene(target);
}
