// The studio logo scene: its frame-rate measurement and the way on to the boot scene.
#include "flow/LogoSceneScript.h"

#include "engine/Application.h"
#include "engine/Node.h"
#include "engine/StoreService.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"
#include "flow/LevelAnimator.h"
#include "flow/PrefsConfig.h"
#include "scenario/Scenario.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// A logo scene built in code, without a level animator (so that nothing loads), stepped by hand.
struct Logo {
  testsupport::TempFolder folder;
  engine::World world;
  LogoSceneScript* script = nullptr;

  Logo() {
    world.MakeCurrent();
    world.Service<engine::StoreService>().OpenIn(folder.path());
    engine::Node* n = world.CreateNode("Letters");
    n->AddComponent<engine::SpriteRenderer>();
    script = n->AddComponent<LogoSceneScript>();
  }
  int Stored(const char* key) { return world.Service<engine::StoreService>().Settings().GetInt(key, -1); }
  void Run(float seconds, float dt) {
    for (float t = 0; t < seconds - 1e-6f; t += dt) world.Step(dt);
  }
};

TEST(LogoSceneScriptTest, StoresTheLowestAndHighestRatesWhenTheHoldEnds) {
  Logo logo;
  EXPECT_EQ(logo.world.Service<engine::Application>().TargetFrameRate(), 60);
  EXPECT_EQ(logo.world.Service<engine::Application>().QualityLevel(), 1);
  // First window at 64 frames a second, with frames of no frame time among them; the second at 20.
  for (int i = 0; i < 32; ++i) {
    logo.world.Step(1.0f / 64.0f);
    if (i % 8 == 0) logo.world.Step(0.0f);
  }
  logo.Run(0.5f, 1.0f / 20.0f);
  EXPECT_EQ(logo.Stored(PrefsConfig::ANDROID_FPS_MAX), -1) << "nothing stored before the hold ends";
  logo.Run(0.375f, 1.0f / 40.0f);
  logo.Run(0.05f, 1.0f / 40.0f);
  // 0.2 s fade-in and 1.2 s hold: stored at 1.4 s.
  EXPECT_EQ(logo.Stored(PrefsConfig::ANDROID_FPS_MAX), 64);
  EXPECT_EQ(logo.Stored(PrefsConfig::ANDROID_FPS_MIN), 20);
}

TEST(LogoSceneScriptTest, ImplausiblyShortFramesAreNoMaximumAndNoWindowStoresTheStartValues) {
  {
    Logo logo;
    // A window of frames 0.0625 ms long (16000 a second), then windows at 50.
    for (int i = 0; i < 8000; ++i) logo.world.Step(1.0f / 16000.0f);
    logo.Run(0.96f, 1.0f / 50.0f);
    EXPECT_EQ(logo.Stored(PrefsConfig::ANDROID_FPS_MAX), 50);
    EXPECT_EQ(logo.Stored(PrefsConfig::ANDROID_FPS_MIN), 50);
  }
  {
    // The hold ends before a half-second window completes.
    Logo logo;
    logo.script->updateInterval = 5.0f;
    logo.Run(1.5f, 1.0f / 30.0f);
    EXPECT_EQ(logo.Stored(PrefsConfig::ANDROID_FPS_MAX), 0);
    EXPECT_EQ(logo.Stored(PrefsConfig::ANDROID_FPS_MIN), 99999);
  }
}

TEST(LogoSceneScriptTest, TheLogoSceneGoesOnToTheBootScene) {
  scenario::ScenarioOptions o;
  o.scene = "logo";
  o.seconds = 1.3;
  const scenario::ScenarioResult during = scenario::RunScenario(o);
  ASSERT_EQ(during.exitCode, 0) << during.err;
  EXPECT_EQ(during.dump.ActiveScene(), "logo");

  // The hold ends at 1.4 s; the finish waits 0.6 s for the lights and 0.8 s more for their fade.
  o.seconds = 3.0;
  const scenario::ScenarioResult after = scenario::RunScenario(o);
  ASSERT_EQ(after.exitCode, 0) << after.err;
  // The boot scene's component survives and has gone on to the first level.
  EXPECT_NE(after.dump.Fields("Boot", "BootstrapScript"), nullptr) << "booted through the boot scene";
  EXPECT_EQ(after.dump.ActiveScene(), "1a");
  EXPECT_EQ(after.dump.ActiveBuildIndex(), 2);
  const auto& settings = after.dump.Json().at("settings");
  // The runner's step is 1/30 s: the measured rate is 30 frames a second, give or take rounding.
  for (const char* key : {PrefsConfig::ANDROID_FPS_MAX, PrefsConfig::ANDROID_FPS_MIN}) {
    ASSERT_TRUE(settings.contains(key)) << key;
    EXPECT_GE(settings.at(key).get<int>(), 29) << key;
    EXPECT_LE(settings.at(key).get<int>(), 30) << key;
  }
}

}  // namespace
