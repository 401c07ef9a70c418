// The frame-rate label: the average of each half second with its level number, frames of zero
// frame time (game-time scale 0) left out, and a label without text switching itself off.
#include "flow/NewHUDFPS.h"

#include "engine/StoreService.h"
#include "engine/render/Text.h"
#include "flow/PrefsConfig.h"
#include "support/LevelWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct FpsLevel : testsupport::LevelWorld {
  NewHUDFPS* fps = nullptr;
  engine::Text* text = nullptr;
  explicit FpsLevel(bool withText = true) {
    world.Service<engine::StoreService>().Settings().SetInt(PrefsConfig::ANDROID_FPS_MIN, 24);
    world.Service<engine::StoreService>().Settings().SetInt(PrefsConfig::ANDROID_FPS_MAX, 61);
    Boot();
    Open("1a");  // build index 2
    engine::Node* label = world.CreateNode("Fps");
    if (withText) {
      text = label->AddComponent<engine::Text>();
      text->text = "authored";
      text->color = engine::Color(1, 0, 0, 1);
    }
    fps = label->AddComponent<NewHUDFPS>();
  }
};

TEST(NewHUDFPS, ShowsEachHalfSecondsAverageWithTheLevelNumber) {
  FpsLevel l;
  EXPECT_EQ(l.fps->minimumFpsOnStartup, 24);
  EXPECT_EQ(l.fps->maximumFpsOnStartup, 61);
  l.Step(10);  // a third of a second
  EXPECT_EQ(l.text->text, "") << "cleared on the first frame, nothing read out yet";
  l.Step(6);  // past half a second
  EXPECT_EQ(l.text->text, "30.00 FPS lvl: 1");
  EXPECT_EQ(l.text->color, engine::Color::White());
  EXPECT_LT(l.fps->frames, 2) << "a new interval began";
}

TEST(NewHUDFPS, FramesAtGameTimeScaleZeroAreLeftOut) {
  FpsLevel l;
  l.Step(5);
  l.world.SetTimeScale(0);
  l.Step(40);  // far more than an interval of real time, none of it counted
  EXPECT_EQ(l.fps->frames, 5);
  EXPECT_EQ(l.text->text, "");
  l.world.SetTimeScale(1);
  l.Step(11);
  EXPECT_EQ(l.text->text, "30.00 FPS lvl: 1") << "an average of counted frames only";
}

TEST(NewHUDFPS, WithoutATextItLogsAndSwitchesItselfOff) {
  FpsLevel l(false);
  l.Step(20);
  const auto& log = l.world.LogLines();
  EXPECT_EQ(std::count(log.begin(), log.end(), NewHUDFPS::kNoTextLogLine), 1);
  EXPECT_FALSE(l.fps->Enabled());
  EXPECT_EQ(l.fps->frames, 0);
}

}  // namespace
