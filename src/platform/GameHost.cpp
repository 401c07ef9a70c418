// World setup shared by the front ends.
#include "platform/GameHost.h"

#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/LevelList.h"
#include "engine/Physics.h"
#include "engine/SceneLoader.h"
#include "engine/StoreService.h"
#include "engine/render/UiEvents.h"
#include "engine/render/UiRaycast.h"
#include "flow/BootstrapScript.h"
#include "flow/GameComponents.h"
#include "flow/GameRandom.h"

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {
// The HUD a booted game carries from the boot scene.
constexpr const char* kHudPrefab = "HUD";
}  // namespace

GameHost::GameHost(HostConfig config) : config_(std::move(config)) {
  static std::once_flag registered;
  std::call_once(registered, [] { RegisterGameComponents(); });
  world_.MakeCurrent();
  world_.Service<engine::AssetCatalog>().SetContentRoot(config_.contentRoot.string());
  SetScreenSize(config_.screenWidth, config_.screenHeight);
  auto& stores = world_.Service<engine::StoreService>();
  stores.SetSaveProblemHandler(config_.onSaveProblem);
  stores.OpenIn(config_.dataDir);
  world_.Service<GameRandom>().Seed(config_.seed);

  auto& input = world_.Service<engine::Input>();
  engine::World* w = &world_;
  input.pointerOverUiHook = [w](engine::Vec3 p) {
    auto& screen = w->Service<engine::Screen>();
    return engine::IsPointOverUi(*w, {p.x, p.y},
                                 {static_cast<float>(screen.width), static_cast<float>(screen.height)});
  };
  input.pointerRaycastHook = [w](engine::Vec3 p) -> engine::Node* {
    engine::Camera* cam = engine::Camera::Main(*w);
    if (!cam) return nullptr;
    engine::RaycastHit hit;
    if (!w->Service<engine::PhysicsWorld>().Raycast(cam->ScreenPointToRay(p), hit)) return nullptr;
    return hit.node;
  };
  world_.onPointerEvents = [](engine::World& world) {
    world.Service<engine::UiEvents>().Dispatch();
    engine::DispatchPointerEvents(world);
  };
}

void GameHost::SetScreenSize(int width, int height) {
  config_.screenWidth = width;
  config_.screenHeight = height;
  auto& screen = world_.Service<engine::Screen>();
  screen.width = width;
  screen.height = height;
}

bool GameHost::LoadContent(std::string& error) {
  std::vector<std::string> scenes;
  if (!engine::LoadBuildList(config_.contentRoot / "build.json", scenes, error)) return false;
  world_.SetBuildList(scenes);
  std::vector<engine::LevelListEntry> levels;
  if (!engine::LoadLevelList(config_.contentRoot / "levels.json", levels, error)) return false;
  auto& list = world_.Service<engine::LevelList>();
  for (const auto& entry : levels) {
    if (!list.Contains(entry.name)) continue;
    list.SetLocked(entry.name, entry.locked);
    list.SetCompleted(entry.name, entry.completed);
  }
  world_.SetSceneBuilder(engine::MakeSceneBuilder(config_.contentRoot));
  return true;
}

bool GameHost::CheckSceneArgument(const std::string& scene, std::string& error) const {
  namespace fs = std::filesystem;
  if (world_.BuildIndexOf(scene) >= 0) return true;
  std::error_code ec;
  const fs::file_status given = fs::status(scene, ec);
  if (scene.ends_with(".json")) {
    // Named as a file: it is read as it stands.
    if (fs::is_regular_file(given)) return true;
    error = scene + (fs::is_directory(given)  ? ": is a folder, not a scene file"
                     : fs::exists(given)      ? ": not a regular file"
                                              : ": no such file");
    return false;
  }
  // A name: a scene file in the content's scenes folder, listed in the build or not.
  if (fs::is_regular_file(config_.contentRoot / "scenes" / (scene + ".json"), ec)) return true;
  error = scene + (fs::is_directory(given) ? ": is a folder, not a scene file"
                   : fs::exists(given)     ? ": not a .json scene file"
                                           : ": no such file or scene name");
  return false;
}

bool GameHost::Start(const std::string& scene, std::string& error) {
  if (scene.empty()) return world_.LoadSceneNow(0, false, &error);
  if (!CheckSceneArgument(scene, error)) return false;
  // As a booted game: the boot scene's HUD (when the content has one) and the boot component
  // live on nodes that survive scene changes.
  if (std::error_code ec; std::filesystem::exists(config_.contentRoot / "prefabs" / (std::string(kHudPrefab) + ".json"), ec)) {
    const engine::Node* hud = engine::SceneLoader(config_.contentRoot).LoadPrefab(world_, kHudPrefab, error);
    if (!hud) return false;
    world_.DontDestroyOnLoad(world_.Instantiate(*hud));
  }
  engine::Node* boot = world_.CreateNode("Bootstrap");
  boot->AddComponent<BootstrapScript>();
  world_.DontDestroyOnLoad(boot);
  int index = world_.BuildIndexOf(scene);
  return world_.LoadSceneNow(scene, index, false, &error);
}

bool GameHost::NodeViewportPoint(const std::string& path, engine::Vec2& out) const {
  auto& world = const_cast<engine::World&>(world_);
  engine::Node* node = world.FindByPath(path);
  engine::Camera* cam = engine::Camera::Main(world);
  if (!node || !cam) return false;
  engine::Vec3 v = cam->WorldToViewportPoint(node->Position());
  out = {v.x, v.y};
  return true;
}

std::filesystem::path ExecutableDir(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The kernel's link names the running file itself, whatever the working folder or PATH.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) {
    if (!argv0 || !*argv0) return {};
    exe = fs::weakly_canonical(fs::absolute(argv0, ec), ec);
  }
  return exe.parent_path();
}

std::filesystem::path FindContentRoot(const std::filesystem::path& exeDir, const std::filesystem::path& installed) {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("QUARTERTURN_CONTENT_DIR"); env && *env) return env;
  if (exeDir.empty()) return {};
  const fs::path beside = exeDir / "content";
  const fs::path underPrefix = (exeDir / installed).lexically_normal();
  std::error_code ec;
  if (fs::exists(beside / "build.json", ec)) return beside;
  return underPrefix;
}

}  // namespace platform
