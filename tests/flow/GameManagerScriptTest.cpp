// The level controller: the progress rule, the level change, the start sequence and the boot
// redirect, the development shortcuts, and the success sequence.
#include "flow/GameManagerScript.h"

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/LevelList.h"
#include "engine/Stores.h"
#include "engine/Tween.h"
#include "flow/PrefsConfig.h"
#include "support/LevelWorld.h"

#include <gtest/gtest.h>

#include <optional>

using testsupport::LevelWorld;

namespace {

// Build indices of the test build list.
constexpr int k1a = 2, k1b = 3, k1c = 4;

TEST(GameManagerScriptTest, NextLevelOnlyRaisesTheStoredProgressAndSavesItAtOnce) {
  struct Case {
    const char* level;
    std::optional<int> stored;  // nullopt: the key is missing
    int expected;
  };
  const Case cases[] = {
      {"1a", std::nullopt, k1a - 1},  // missing reads as 0
      {"1a", 0, k1a - 1},
      {"1b", k1b - 1, k1b - 1},       // equal: kept
      {"1a", k1c - 1, k1c - 1},       // replaying an earlier level never lowers it
      {"1c", k1a - 1, k1c - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " stored " + (c.stored ? std::to_string(*c.stored) : "none"));
    LevelWorld lw;
    lw.Boot();
    if (c.stored) lw.Prefs().SetInt(PrefsConfig::LEVEL_PROGRESS, *c.stored);
    lw.Open(c.level);
    lw.Step();
    lw.Controller()->NextLevel();
    EXPECT_EQ(lw.Prefs().GetInt(PrefsConfig::LEVEL_PROGRESS, -1), c.expected);
    // Already on disk: a store opened afresh on the same folder reads it.
    engine::PreferenceStore reopened(lw.folder.path());
    EXPECT_EQ(reopened.GetInt(PrefsConfig::LEVEL_PROGRESS, -1), c.expected);
  }
}

TEST(GameManagerScriptTest, NextLevelStopsTimeAndLoadsTheNextLevelOrTheFirstAfterTheLast) {
  struct Case {
    const char* from;
    const char* to;
  };
  const Case cases[] = {{"1a", "1b"}, {"1b", "1c"}, {"1c", "1a"}};  // after "1c" comes "level_select"
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    LevelWorld lw;
    lw.Boot();
    lw.Open(c.from);
    lw.Step();
    engine::Camera* cam = engine::Camera::Main(lw.world);
    lw.world.Tweens().To([] { return 0.0f; }, [](float) {}, 1.0f, 5.0f, cam);
    lw.Controller()->NextLevel();
    EXPECT_EQ(lw.world.GetTime().timeScale, 0.0f);
    EXPECT_EQ(lw.world.Tweens().ActiveCount(), 0);
    lw.Step();
    EXPECT_EQ(lw.ActiveName(), c.to);
    lw.Step();
    EXPECT_EQ(lw.world.GetTime().timeScale, 1.0f) << "the next level's start restores time";
  }
}

TEST(GameManagerScriptTest, BootedLevelRecordsItselfAsLastLevelAndStarts) {
  LevelWorld lw;
  lw.Boot();
  lw.Prefs().SetInt(PrefsConfig::LAST_LEVEL, k1a);
  lw.Open("1b");
  lw.world.GetTime().timeScale = 0.0f;  // as left by the scene change that opened it
  lw.Step();
  EXPECT_EQ(lw.Prefs().GetInt(PrefsConfig::LAST_LEVEL), k1b);
  EXPECT_EQ(lw.world.GetTime().timeScale, 1.0f);
  EXPECT_EQ(lw.world.Service<engine::Application>().TargetFrameRate(), 30);
  lw.Step(3);
  EXPECT_EQ(lw.ActiveName(), "1b");
}

TEST(GameManagerScriptTest, LevelOpenedWithoutTheBootFlowHandsOverToTheLogoScene) {
  LevelWorld lw;
  lw.Open("1c");
  engine::Camera* cam = engine::Camera::Main(lw.world);
  lw.world.Tweens().To([] { return 0.0f; }, [](float) {}, 1.0f, 5.0f, cam);
  lw.Step();
  EXPECT_EQ(lw.Prefs().GetInt(PrefsConfig::LAST_LEVEL), k1c);
  EXPECT_EQ(lw.world.GetTime().timeScale, 0.0f);
  EXPECT_EQ(lw.world.Tweens().ActiveCount(), 0);
  EXPECT_EQ(lw.ActiveName(), "logo");
  // The rest of the start sequence did not run.
  EXPECT_EQ(lw.world.Service<engine::Application>().TargetFrameRate(), -1);
}

TEST(GameManagerScriptTest, DevelopmentShortcutsWorkOnlyInTrailerLevels) {
  struct Case {
    engine::Key key;
    bool trailer;
    const char* expectedScene;
    bool reloaded;  // the level controller was replaced
  };
  const Case cases[] = {
      {engine::Key::R, false, "1b", false}, {engine::Key::R, true, "1b", true},
      {engine::Key::N, false, "1b", false}, {engine::Key::N, true, "1c", true},
      {engine::Key::P, false, "1b", false}, {engine::Key::P, true, "1a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::KeyName(c.key)) + (c.trailer ? " trailer" : " normal"));
    LevelWorld lw;
    lw.configure = [&](GameManagerScript& gm) { gm.isTrailer2 = c.trailer; };
    lw.Boot();
    lw.Open("1b");
    lw.Step();
    engine::Handle<GameManagerScript> before(lw.Controller());
    lw.world.Service<engine::Input>().Scripted()->PressKey(c.key);
    lw.Step(2);
    EXPECT_EQ(lw.ActiveName(), c.expectedScene);
    EXPECT_EQ(!before, c.reloaded);
    EXPECT_EQ(lw.Prefs().HasKey(PrefsConfig::LEVEL_PROGRESS), c.key == engine::Key::N && c.trailer);
  }
}

TEST(GameManagerScriptTest, EmptyLevelIsSolvedOnceAndFinishesIntoTheNextLevel) {
  LevelWorld lw;
  lw.Boot();
  lw.Open("1a");
  lw.Step();
  auto& list = lw.world.Service<engine::LevelList>();
  list.SetLocked("1b", true);
  GameManagerScript* gm = lw.Controller();
  engine::Camera* cam = engine::Camera::Main(lw.world);

  gm->CheckLevelFinished();
  EXPECT_TRUE(gm->isLevelSolved);
  EXPECT_FALSE(list.IsLocked("1b"));
  EXPECT_TRUE(list.IsCompleted("1a"));

  // A completion that arrives after the level was solved changes nothing.
  list.SetLocked("1b", true);
  list.SetCompleted("1a", false);
  gm->CheckLevelFinished();
  EXPECT_TRUE(list.IsLocked("1b"));
  EXPECT_FALSE(list.IsCompleted("1a"));
  EXPECT_EQ(lw.world.Tweens().ActiveCount(), 1) << "one camera zoom";

  // The zoom heads for 0.9 of the camera size, easing in.
  lw.Step(6);
  const float partway = cam->orthographicSize;
  EXPECT_LT(partway, LevelWorld::kCameraSize);
  EXPECT_GT(partway, LevelWorld::kCameraSize * 0.97f) << "circular-in starts slowly";

  // Half a second after the finish began, the next level opens.
  int frames = 6;
  while (lw.ActiveName() == "1a" && frames < 30) {
    lw.Step();
    ++frames;
  }
  EXPECT_EQ(lw.ActiveName(), "1b");
  EXPECT_GE(frames, 15);
  EXPECT_LE(frames, 17);
  EXPECT_EQ(lw.Prefs().GetInt(PrefsConfig::LEVEL_PROGRESS), k1a - 1);
}

TEST(GameManagerScriptTest, FinishZoomEndsAtNineTenthsOfTheCameraSize) {
  LevelWorld lw;
  lw.Boot();
  lw.Open("1a");
  lw.Step();
  lw.Controller()->PlayLevelFinishAnimation();
  lw.Step(2);
  lw.world.Tweens().KillAll(true);
  EXPECT_FLOAT_EQ(engine::Camera::Main(lw.world)->orthographicSize, LevelWorld::kCameraSize * 0.9f);
}

TEST(GameManagerScriptTest, FinishKeyLeavesTheLevelListAloneButStillStoresProgress) {
  LevelWorld lw;
  lw.Boot();
  lw.Open("1b");
  lw.Step();
  auto& list = lw.world.Service<engine::LevelList>();
  list.SetLocked("1c", true);
  lw.Controller()->PlayLevelFinishAnimation();
  lw.Step(20);
  EXPECT_EQ(lw.ActiveName(), "1c");
  EXPECT_TRUE(list.IsLocked("1c"));
  EXPECT_FALSE(list.IsCompleted("1b"));
  EXPECT_EQ(lw.Prefs().GetInt(PrefsConfig::LEVEL_PROGRESS), k1b - 1);
}

}  // namespace
