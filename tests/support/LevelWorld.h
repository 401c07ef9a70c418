// A world for level-flow tests: a short build list ("logo", "boot", "1a", "1b", "1c",
// "level_select"), stores in a fresh temporary folder, a scene builder that puts a main camera
// and a level controller into every level scene, and an optional boot component that survives
// scene changes (as after a real boot).
#pragma once

#include "engine/Camera.h"
#include "engine/StoreService.h"
#include "engine/World.h"
#include "flow/BootstrapScript.h"
#include "flow/GameManagerScript.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class LevelWorld {
 public:
  static constexpr float kDt = 1.0f / 30.0f;
  static constexpr float kCameraSize = 10.0f;

  // Called on every level controller before its creation calls run (level settings).
  std::function<void(GameManagerScript&)> configure;
  // Called for every level scene after its controller was added to the "Level" node: more of the
  // level (its animator on that node, lights, pieces below it). Nothing has been created yet.
  std::function<void(engine::World&, engine::Scene&, engine::Node& level)> furnish;

  LevelWorld() {
    world.MakeCurrent();
    world.Service<engine::StoreService>().OpenIn(folder.path());
    world.SetBuildList({"logo", "boot", "1a", "1b", "1c", "level_select"});
    world.SetSceneBuilder([this](engine::World& w, engine::Scene& scene, std::string&) {
      // The logo and boot scenes, and the init-root scene the boot loads, hold nothing here.
      if (scene.BuildIndex() < 2 || scene.Name() == "level_select") return true;
      engine::Node* camNode = w.CreateNodeIn(scene, "Main Camera");
      camNode->SetTag(engine::Camera::kMainCameraTag);
      camNode->SetPosition({0, 0, -20});
      auto* cam = camNode->AddComponent<engine::Camera>();
      cam->orthographic = true;
      cam->orthographicSize = kCameraSize;
      engine::Node* level = w.CreateNodeIn(scene, "Level");
      auto* gm = level->AddComponent<GameManagerScript>();
      if (configure) configure(*gm);
      if (furnish) furnish(w, scene, *level);
      return true;
    });
  }

  // The boot component, in the scene of survivors, as a front end leaves it when it starts the
  // game straight in a level: it leaves the level it finds playing.
  void Boot() { world.CreateNodeIn(world.SurvivorScene(), "Boot")->AddComponent<BootstrapScript>()->keepStartScene = true; }

  // Opens a scene at once, as the platform does with the first scene.
  void Open(const std::string& name) {
    std::string error;
    ASSERT_TRUE(world.LoadSceneNow(name, world.BuildIndexOf(name), false, &error)) << error;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }

  std::string ActiveName() const { return world.ActiveScene() ? world.ActiveScene()->Name() : ""; }
  engine::PreferenceStore& Prefs() { return world.Service<engine::StoreService>().Prefs(); }
  GameManagerScript* Controller() const { return world.FindObjectOfType<GameManagerScript>(); }

  TempFolder folder;
  engine::World world;
};

}  // namespace testsupport
