// The tutorial fingers in the shipped tutorial level, played through the headless runner's host:
// the first finger's wait and tap loop (timing, fade and tip), the finger falling silent for good
// once its block has been sent back (and not for a lift that drops again), the second finger
// following the revert button (tapping while it is shown, hidden with it) while the first one is
// hidden, and the taps resuming 2 s after the button hid, also when a tap was under way. The
// level's solution plays the whole story and is judged by the state dump.
#include "blocks/KlocekScript.h"
#include "blocks/RevertKlocekButton.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"
#include "scenario/LevelRun.h"
#include "scenario/Scenario.h"
#include "tutorial/FingerTutorial.h"
#include "tutorial/FingerTutorialX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace scenario {
namespace {

constexpr const char* kLevel = "tutorial";
constexpr const char* kRingsWall = "Level/Kostka/Rotator/SideRight";
constexpr int kFrameRate = 30;
constexpr double kFrame = 1.0 / kFrameRate;

// What a finger shows in one frame.
struct Sample {
  double sinceLoad = 0;  // game time since the level was loaded, at the end of the frame
  bool animating = false;
  float alpha = 0;
  float tipAngle = 0;  // local Euler x: 26.671 at rest, 50 at the bottom of a tap
};

// The tutorial level, stepped frame by frame, with a record of both fingers.
struct Tutorial {
  LevelRun run;
  std::vector<Sample> first, second;

  Tutorial() {
    std::string error;
    EXPECT_TRUE(run.Start(kLevel, error)) << error;
  }

  FingerTutorial* Finger() { return Find<FingerTutorial>(); }
  FingerTutorialX* FingerX() { return Find<FingerTutorialX>(); }
  RevertKlocekButton* Button() { return Find<RevertKlocekButton>(); }
  KlocekScript* Rings() { return Finger() ? Finger()->klocek.Get() : nullptr; }

  template <class T>
  T* Find() {
    return run.World().FindObjectOfType<T>();
  }

  template <class F>
  static Sample SampleOf(F* f, double sinceLoad) {
    Sample s;
    s.sinceLoad = sinceLoad;
    if (!f) return s;
    s.animating = f->isAnimating;
    s.alpha = f->spriteRenderer ? f->spriteRenderer->Alpha() : -1.0f;
    s.tipAngle = f->GetNode()->LocalEulerAngles().x;
    return s;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      run.Step();
      const double t = run.World().GetTime().timeSinceLevelLoad;
      first.push_back(SampleOf(Finger(), t));
      second.push_back(SampleOf(FingerX(), t));
    }
  }
  void StepTo(double sinceLoad) {
    while (run.World().GetTime().timeSinceLevelLoad < sinceLoad - 1e-6) Step();
  }

  // A tap (press, one frame, release) on a node, by its dump path.
  void Tap(const std::string& path) {
    const auto at = run.ViewportOf(path);
    ASSERT_TRUE(at) << path;
    run.Pointer(true, *at);
    Step();
    run.Pointer(false, *at);
    Step();
  }
};

// Game times (since the level was loaded) of the frames in which a tap started.
std::vector<double> TapStarts(const std::vector<Sample>& samples) {
  std::vector<double> starts;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i].animating && (i == 0 || !samples[i - 1].animating)) starts.push_back(samples[i].sinceLoad);
  }
  return starts;
}

float MaxAlphaBetween(const std::vector<Sample>& samples, double from, double to) {
  float m = 0;
  for (const Sample& s : samples) {
    if (s.sinceLoad > from && s.sinceLoad <= to) m = std::max(m, s.alpha);
  }
  return m;
}

TEST(FingerTutorialScenario, TheFirstFingerWaitsSevenSecondsThenTapsEvery4Point1Seconds) {
  Tutorial t;
  t.StepTo(7.0 + 3 * 4.1 + 0.5);
  const std::vector<double> starts = TapStarts(t.first);
  ASSERT_EQ(starts.size(), 4u);
  // The first tap starts in the first frame that ends at 7 s or later.
  EXPECT_GE(starts[0], 7.0 - 1e-6);
  EXPECT_LT(starts[0], 7.0 + kFrame);
  EXPECT_FLOAT_EQ(MaxAlphaBetween(t.first, 0, starts[0] - 1e-6), 0.0f) << "unseen before the first tap";
  // Each tap lasts 0.15 + 0.3 + 0.5 + 0.15 + 3 s; the next starts in the frame after it ended.
  for (std::size_t i = 1; i < starts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(starts[i] - starts[i - 1], 4.1 - 1e-4);
    EXPECT_LE(starts[i] - starts[i - 1], 4.1 + kFrame + 1e-4);
  }

  // One tap, frame by frame (tap time: the tap has advanced one step in the frame it started): the
  // sprite fades in over 0.15 s (sine-in), the finger tips to 50 degrees at 0.45 s and back to
  // rest by 0.95 s, fades out by 1.1 s and stays unseen to the end of its 4.1 s.
  struct Phase {
    double from, to;  // tap time, seconds
    float minAlpha, maxAlpha;
    float minAngle, maxAngle;
  };
  const Phase phases[] = {
      {0.15, 0.45, 1.0f, 1.0f, 26.6f, 50.01f},   // shown, tipping forward
      {0.97, 1.07, 0.0f, 1.0f, 26.6f, 26.75f},   // back at rest, fading out
      {1.13, 4.09, 0.0f, 0.0f, 26.6f, 26.75f},   // the pause: unseen, at rest
  };
  const double start = starts[1];
  auto tapTime = [&](const Sample& s) { return s.sinceLoad - start + kFrame; };
  for (const Phase& p : phases) {
    SCOPED_TRACE("from " + std::to_string(p.from) + " s into the tap");
    int seen = 0;
    for (const Sample& s : t.first) {
      const double in = tapTime(s);
      if (in < p.from - 1e-4 || in > p.to) continue;
      ++seen;
      EXPECT_GE(s.alpha, p.minAlpha - 1e-5f) << in;
      EXPECT_LE(s.alpha, p.maxAlpha + 1e-5f) << in;
      EXPECT_GE(s.tipAngle, p.minAngle) << in;
      EXPECT_LE(s.tipAngle, p.maxAngle) << in;
    }
    EXPECT_GT(seen, 0);
  }
  float deepest = 0;
  double deepestAt = 0;
  bool sampledFade = false;
  for (const Sample& s : t.first) {
    const double in = tapTime(s);
    if (in < 0 || in > 4.1) continue;
    if (s.tipAngle > deepest) deepest = s.tipAngle, deepestAt = in;
    // Sine-in: two thirds of the way into the fade the alpha is 1 - cos(pi/3).
    if (std::fabs(in - 0.1) < 1e-4) {
      sampledFade = true;
      EXPECT_NEAR(s.alpha, 0.5f, 0.01f);
    }
  }
  EXPECT_TRUE(sampledFade);
  EXPECT_GT(deepest, 49.9f);
  EXPECT_NEAR(deepestAt, 0.45, kFrame);
  EXPECT_FALSE(t.Finger()->wasKlocekTakenOut);
}

// Only a block that has left its side silences the finger: lifted and dropped again before 7 s it
// still taps (the button's show and hide leave the finger enabled); sent back by the revert button
// it never does, and it stays silent once its block is on a side again.
TEST(FingerTutorialScenario, TheFirstFingerFallsSilentForGoodOnceItsBlockHasLeftItsSide) {
  struct Case {
    const char* what;
    bool revert;
  };
  for (const Case c : {Case{"lifted and dropped", false}, Case{"sent back", true}}) {
    SCOPED_TRACE(c.what);
    Tutorial t;
    t.StepTo(2.0);  // past the level start, which takes touches away
    t.Tap(kRingsWall);
    t.StepTo(3.0);
    ASSERT_TRUE(t.Button()->IsVisible());
    if (c.revert) {
      t.Tap("RevertKlocekButton");
    } else {
      t.Tap(kRingsWall);
    }
    t.StepTo(4.0);
    ASSERT_FALSE(t.Button()->IsVisible());
    EXPECT_EQ(t.Rings()->isOnSide, !c.revert);
    EXPECT_EQ(t.Finger()->wasKlocekTakenOut, c.revert);
    EXPECT_FALSE(t.Finger()->isDisabled) << "shown and hidden once: enabled again";
    if (c.revert) {
      // The rings go back onto the free side of the right wall: on a side again, still silent.
      t.StepTo(4.5);
      const auto from = t.run.ViewportOf("Staging/Rings/Klocek_1/Click");
      const auto to = t.run.ViewportOf(kRingsWall);
      ASSERT_TRUE(from && to);
      t.run.Pointer(true, *from);
      t.Step(2);
      for (int i = 1; i <= 10; ++i) {
        t.run.Pointer(true, *from + (*to + engine::Vec2{0, -30.0f / 720.0f} - *from) * (i / 10.0f));
        t.Step();
      }
      t.run.Pointer(false, *to + engine::Vec2{0, -30.0f / 720.0f});
      t.StepTo(6.0);
      ASSERT_TRUE(t.Rings()->isOnSide) << "landed again";
    }
    t.StepTo(12.0);
    EXPECT_EQ(TapStarts(t.first).size(), c.revert ? 0u : 2u);
    EXPECT_EQ(MaxAlphaBetween(t.first, 0, 12.0) > 0.99f, !c.revert);
  }
}

// While the revert button is shown the first finger is hidden and the second taps it: 0.5 s after
// the show, and again 2 s after each tap ends. When the button hides the second finger fades out
// within 0.2 s and starts no tap, and the first finger taps again 2 s after the hide, although its
// tap under way at the show was cut short only to the eye and ended in the background.
TEST(FingerTutorialScenario, TheSecondFingerFollowsTheRevertButtonWhileTheFirstWaits) {
  Tutorial t;
  t.StepTo(7.2);  // the first finger is 0.2 s into its first tap
  ASSERT_TRUE(t.Finger()->isAnimating);
  t.Tap(kRingsWall);
  const double shown = t.run.World().GetTime().timeSinceLevelLoad - kFrame;
  ASSERT_TRUE(t.Button()->IsVisible());
  EXPECT_TRUE(t.Finger()->isDisabled);
  EXPECT_FALSE(t.FingerX()->isDisabled);
  EXPECT_TRUE(t.FingerX()->isAnimating) << "the show starts a tap";
  EXPECT_TRUE(t.FingerX()->cooldown);

  // Through the second finger's first tap and into its second: the button stays shown.
  t.StepTo(shown + 0.5 + 4.1 + 2.0 + 0.8);
  ASSERT_TRUE(t.Button()->IsVisible());
  // The second finger: unseen for the 0.5 s delay, then a tap; the next one 0.5 + 4.1 + 2 s later.
  EXPECT_LT(MaxAlphaBetween(t.second, 0, shown + 0.5 - 1e-3), 1e-4f);
  EXPECT_NEAR(MaxAlphaBetween(t.second, shown + 0.5, shown + 1.0), 1.0f, 1e-5f);
  const std::vector<double> starts = TapStarts(t.second);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_GE(starts[1] - starts[0], 0.5 + 4.1 + 2.0 - kFrame - 1e-4);
  EXPECT_LE(starts[1] - starts[0], 0.5 + 4.1 + 2.0 + 2 * kFrame + 1e-4);
  EXPECT_LT(MaxAlphaBetween(t.second, starts[1] - 2.0, starts[1] + 0.5 - 1e-3), 1e-4f) << "the pause";
  ASSERT_GT(t.FingerX()->spriteRenderer->Alpha(), 0.99f) << "0.3 s into the second tap's shown part";

  // Hide the button now.
  t.Tap(kRingsWall);
  const double hidden = t.run.World().GetTime().timeSinceLevelLoad - kFrame;
  ASSERT_FALSE(t.Button()->IsVisible());
  // The first finger stayed unseen (faded within 0.2 s) all the while the button was shown.
  EXPECT_LT(MaxAlphaBetween(t.first, shown + 0.25, hidden), 1e-4f);
  EXPECT_TRUE(t.FingerX()->isDisabled);
  EXPECT_FALSE(t.Finger()->isDisabled);
  EXPECT_TRUE(t.Finger()->cooldown);
  t.StepTo(hidden + 10.0);
  EXPECT_LT(MaxAlphaBetween(t.second, hidden + 0.25, hidden + 10.0), 1e-4f) << "hidden with the button";
  EXPECT_EQ(TapStarts(t.second).size(), 2u) << "no tap while the button is hidden";
  // The first finger's taps resume in the first frame after its 2 s cooldown.
  const std::vector<double> firstStarts = TapStarts(t.first);
  ASSERT_GE(firstStarts.size(), 2u);
  EXPECT_GE(firstStarts[1], hidden + 2.0 - 1e-4);
  EXPECT_LE(firstStarts[1], hidden + 2.0 + 2 * kFrame);
  EXPECT_NEAR(MaxAlphaBetween(t.first, firstStarts[1], firstStarts[1] + 0.5), 1.0f, 1e-5f);
}

// A show during the second finger's cooldown still starts one tap: the tap does not look at the
// cooldown, only the per-frame start does.
TEST(FingerTutorialScenario, AShowDuringTheSecondFingersCooldownStillStartsATap) {
  Tutorial t;
  t.StepTo(1.0);
  t.FingerX()->cooldown = true;
  t.FingerX()->SetVisible();
  EXPECT_TRUE(t.FingerX()->isAnimating);
  t.StepTo(1.0 + 0.5 + 0.3);
  EXPECT_NEAR(t.FingerX()->spriteRenderer->Alpha(), 1.0f, 1e-5f);
}

// The solution tells the whole story: the rings tapped out of the square hole and sent back by the
// button, a turn, the square in the square hole and the rings in a circle hole; the level is solved.
TEST(FingerTutorialScenario, TheSolutionTakesTheRingsBackAndSolvesTheLevel) {
  const json solution = json::parse(std::ifstream(ContentRoot() / "solutions" / "tutorial.json"));
  // The solution's times count from the start of the run, as the runner's do.
  auto replay = [&](double secondsAfterLastMove) {
    ScenarioOptions o;
    o.scene = kLevel;
    o.events = solution.at("events");
    o.afterLevelStart = false;
    o.seconds = solution.at("events").back().at("at").get<double>() + secondsAfterLastMove;
    return RunScenario(o);
  };
  const ScenarioResult before = replay(1.4);
  ASSERT_EQ(before.exitCode, 0) << before.err;
  const Dump& d = before.dump;
  const json& finger = *d.Fields("TutorialFinger", "FingerTutorial");
  EXPECT_TRUE(finger.at("wasKlocekTakenOut").get<bool>());
  EXPECT_FALSE(finger.at("isDisabled").get<bool>());
  EXPECT_TRUE(d.Fields("TutorialFingerX", "FingerTutorialX")->at("isDisabled").get<bool>());
  int placed = 0;
  for (const json* n : d.NodesWith("KlocekScript")) placed += Dump::ComponentFields(*n, "KlocekScript")->at("isOnSide").get<bool>();
  EXPECT_EQ(placed, 2);

  // Solved, the level hands over to the next one of the build list; just before the level-select
  // root, that is the first level.
  const json scenes = json::parse(std::ifstream(ContentRoot() / "build.json")).at("scenes");
  std::string next = scenes.at(2).get<std::string>();
  for (std::size_t i = 0; i + 1 < scenes.size(); ++i) {
    if (scenes[i] == kLevel && scenes[i + 1] != "level_select") next = scenes[i + 1].get<std::string>();
  }
  const ScenarioResult after = replay(5.0);
  ASSERT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(after.dump.ActiveScene(), next) << "solved: the level hands over to the next";
}

}  // namespace
}  // namespace scenario
