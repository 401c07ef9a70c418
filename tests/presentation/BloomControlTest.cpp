// The bloom control: its tween table on a fixed step, overlapping pulses, the working copy
// written back into the profile, and the level finish swell.
#include "presentation/BloomControl.h"

#include "engine/Camera.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/render/PostProcessProfile.h"
#include "support/LevelWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace engine;

namespace {

// A step that never lands a tween's end on a frame boundary (0.2, 0.3, 1 and 3 s).
constexpr float kDt = 0.035f;

float QuadOut(float t) { return t * (2 - t); }
float CircIn(float t) { return 1 - std::sqrt(1 - t * t); }
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// A camera node with a profile and the bloom control driving it; one frame run, so the control
// has had its first frame.
struct BloomScene {
  World world;
  PostProcessProfile* profile = nullptr;
  BloomControl* bloom = nullptr;

  BloomScene() {
    world.MakeCurrent();
    Node* cam = world.CreateNode("Main Camera");
    profile = cam->AddComponent<PostProcessProfile>();
    profile->bloom.intensity = 0.5f;
    bloom = cam->AddComponent<BloomControl>();
    bloom->ppProfile = profile;
    world.Step(kDt);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
  float Intensity() const { return profile->bloom.intensity; }
};

TEST(BloomControl, FirstFrameSetsTheBaseIntensity) {
  BloomScene s;
  EXPECT_FLOAT_EQ(s.Intensity(), BloomControl::BASE_INTENSITY);
  EXPECT_EQ(s.world.Tweens().ActiveCount(), 0);
}

TEST(BloomControl, BlinkPulsesToEightThenEasesBackFromThere) {
  BloomScene s;
  s.bloom->BlinkBloom();
  const float base = BloomControl::BASE_INTENSITY;
  // The pulse: 0.2 s, quadratic-out, ending in frame 6 (0.21 s).
  for (int k = 1; k <= 5; ++k) {
    s.Step();
    SCOPED_TRACE(k);
    EXPECT_NEAR(s.Intensity(), Lerp(base, 8.0f, QuadOut(k * kDt / 0.2f)), 1e-4f);
  }
  s.Step();
  EXPECT_FLOAT_EQ(s.Intensity(), 8.0f);
  // The way back starts in the next frame, from the copy's 8, over 0.3 s.
  for (int k = 1; k <= 8; ++k) {
    s.Step();
    SCOPED_TRACE(k);
    EXPECT_NEAR(s.Intensity(), Lerp(8.0f, base, QuadOut(k * kDt / 0.3f)), 1e-4f);
  }
  s.Step();
  EXPECT_FLOAT_EQ(s.Intensity(), base);
  EXPECT_EQ(s.world.Tweens().ActiveCount(), 0);
}

TEST(BloomControl, SwellsRiseWithCircularInToTheirTargets) {
  struct Case {
    const char* name;
    std::function<void(BloomControl&)> start;
    float target;
    float duration;
  };
  const Case cases[] = {
      {"BloomLevelOut", [](BloomControl& b) { b.BloomLevelOut(); }, 20.0f, 1.0f},
      {"BloomPlovikOut", [](BloomControl& b) { b.BloomPlovikOut(); }, 10.0f, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BloomScene s;
    c.start(*s.bloom);
    const int last = static_cast<int>(c.duration / kDt);  // the final frame before the end
    for (int k = 1; k <= last; ++k) {
      s.Step();
      if (k == 1 || k == last / 2 || k == last) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(s.Intensity(), Lerp(BloomControl::BASE_INTENSITY, c.target, CircIn(k * kDt / c.duration)),
                    1e-3f);
      }
    }
    s.Step();
    EXPECT_FLOAT_EQ(s.Intensity(), c.target);
    EXPECT_EQ(s.world.Tweens().ActiveCount(), 0);
  }
}

TEST(BloomControl, TwoQuickBlinksBothReturnToTheBase) {
  BloomScene s;
  const float base = BloomControl::BASE_INTENSITY;
  s.bloom->BlinkBloom();
  s.Step(3);
  const float atSecond = s.Intensity();
  s.bloom->BlinkBloom();  // 0.105 s into the first pulse
  EXPECT_EQ(s.world.Tweens().ActiveCount(), 2) << "the first pulse keeps running";
  s.Step();
  EXPECT_GT(s.Intensity(), atSecond) << "the second pulse goes on up from where the glow is";
  EXPECT_LT(s.Intensity(), 8.0f);

  // The first pulse returns by frame 15 (6 + 9); the second one's return, which starts three
  // frames later, has the last word until frame 18.
  float highest = 0, lowest = 100;
  for (int frame = 5; frame <= 15; ++frame) {
    s.Step();
    highest = std::max(highest, s.Intensity());
    lowest = std::min(lowest, s.Intensity());
  }
  EXPECT_LE(highest, 8.0f);
  EXPECT_GT(s.Intensity(), base) << "the second pulse is still on its way back";
  s.Step(3);
  EXPECT_FLOAT_EQ(s.Intensity(), base);
  EXPECT_GE(lowest, base);
  EXPECT_EQ(s.world.Tweens().ActiveCount(), 0);
}

TEST(BloomControl, EachOperationWorksOnAFreshCopyAndWritesItAllBack) {
  BloomScene s;
  // Another part of the game (the battery saver) changes the profile's bloom stage.
  s.profile->bloom.enabled = false;
  s.profile->bloom.threshold = 0.7f;
  s.profile->bloom.tint = Color(0.2f, 0.4f, 0.6f, 1);
  s.bloom->BlinkBloom();
  s.Step(2);
  EXPECT_FALSE(s.profile->bloom.enabled) << "the pulse copied the profile before changing it";
  EXPECT_FLOAT_EQ(s.profile->bloom.threshold, 0.7f);
  EXPECT_EQ(s.profile->bloom.tint, Color(0.2f, 0.4f, 0.6f, 1));
  EXPECT_GT(s.Intensity(), BloomControl::BASE_INTENSITY);

  // UpdateBloomValues stores the whole working copy, not just its intensity.
  s.bloom->bloomSettings.diffusion = 3.0f;
  s.bloom->bloomSettings.softKnee = 0.1f;
  s.bloom->UpdateBloomValues();
  EXPECT_FLOAT_EQ(s.profile->bloom.diffusion, 3.0f);
  EXPECT_FLOAT_EQ(s.profile->bloom.softKnee, 0.1f);
  EXPECT_FLOAT_EQ(s.profile->bloom.intensity, s.bloom->bloomSettings.intensity);
}

// The battery saver switches the bloom stage off while a pulse runs: the pulse goes on writing
// its intensity, and the stage stays off (and back on, the other way round).
TEST(BloomControl, APulseAcrossABatterySaverSwitchLeavesTheStageAsTheSaverSetIt) {
  for (bool enabledAtStart : {true, false}) {
    SCOPED_TRACE(enabledAtStart);
    BloomScene s;
    s.profile->bloom.enabled = enabledAtStart;
    s.bloom->BlinkBloom();
    s.Step(2);
    s.profile->bloom.enabled = !enabledAtStart;
    const float before = s.Intensity();
    s.Step(2);
    EXPECT_NE(s.Intensity(), before) << "the pulse still runs";
    EXPECT_EQ(s.profile->bloom.enabled, !enabledAtStart);
    s.Step(12);  // the way back too
    EXPECT_EQ(s.profile->bloom.enabled, !enabledAtStart);
    EXPECT_FLOAT_EQ(s.Intensity(), BloomControl::BASE_INTENSITY);
  }
}

TEST(BloomControl, LevelFinishSwellsTheMainCamerasBloom) {
  testsupport::LevelWorld lw;
  lw.Boot();
  lw.Open("1a");
  Node* camNode = Camera::Main(lw.world)->GetNode();
  auto* profile = camNode->AddComponent<PostProcessProfile>();
  camNode->AddComponent<BloomControl>()->ppProfile = profile;
  lw.Step();
  ASSERT_FLOAT_EQ(profile->bloom.intensity, BloomControl::BASE_INTENSITY);

  lw.Controller()->PlayLevelFinishAnimation();
  lw.Step(3);
  const float partway = profile->bloom.intensity;
  EXPECT_GT(partway, BloomControl::BASE_INTENSITY);
  EXPECT_LT(partway, 3.0f) << "circular-in starts slowly";
  lw.world.Tweens().KillAll(true);
  EXPECT_FLOAT_EQ(profile->bloom.intensity, 20.0f);
}

}  // namespace
