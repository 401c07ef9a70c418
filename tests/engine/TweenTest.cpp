// Tween service: eases, timing, loops, punches, rotations, sequences, kill and complete,
// destroyed targets, and the node shortcuts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Tween.h"
#include "engine/TweenNode.h"
#include "engine/World.h"

using namespace engine;

namespace {

using Journal = std::vector<std::string>;

// A tweened object: the values live on an Object so that it can serve as a target.
struct Prop : Object {
  float f = 0;
  Vec3 v{0};
  Quat q{1, 0, 0, 0};
  Color c{1, 1, 1, 1};
};

double TurnBetween(const Quat& a, const Quat& b) {
  const glm::dquat r = glm::conjugate(glm::dquat(a)) * glm::dquat(b);
  const double vec = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  return 2.0 * std::atan2(vec, std::fabs(r.w)) * 180.0 / 3.14159265358979323846;
}

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tw.SetLogSink([this](const std::string& line) { log.push_back(line); });
  }

  TweenCallback Note(std::string what) {
    return [this, what] { journal.push_back(what); };
  }
  Tween FloatTo(Prop& p, float end, float duration) {
    return tw.To([&p] { return p.f; }, [&p](float x) { p.f = x; }, end, duration, &p);
  }
  Tween VecTo(Prop& p, Vec3 end, float duration) {
    return tw.To([&p] { return p.v; }, [&p](Vec3 x) { p.v = x; }, end, duration, &p);
  }
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) tw.Update(dt, dt);
  }

  TweenService tw;
  Journal journal;
  std::vector<std::string> log;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Eases

TEST(TweenEase, ValuesAtQuarterHalfAndThreeQuarters) {
  struct Case {
    Ease ease;
    float s;
    float at25, at50, at75;
  } cases[] = {
      {Ease::Linear, 0, .25f, .5f, .75f},
      {Ease::InQuad, 0, .0625f, .25f, .5625f},
      {Ease::OutQuad, 0, .4375f, .75f, .9375f},
      {Ease::InOutQuad, 0, .125f, .5f, .875f},
      {Ease::InCirc, 0, .031754f, .133975f, .338562f},
      {Ease::OutCirc, 0, .661438f, .866025f, .968246f},
      {Ease::OutQuint, 0, .762695f, .96875f, .999023f},
      {Ease::InSine, 0, .076120f, .292893f, .617317f},
      {Ease::OutSine, 0, .382683f, .707107f, .923880f},
      {Ease::InBack, 2, -.078125f, -.125f, .140625f},
      {Ease::OutBack, 2, .859375f, 1.125f, 1.078125f},
      {Ease::OutBounce, 0, .472656f, .765625f, .972656f},
      {Ease::InOutSine, 0, .146447f, .5f, .853553f},
      {Ease::InCubic, 0, .015625f, .125f, .421875f},
      {Ease::OutCubic, 0, .578125f, .875f, .984375f},
      {Ease::InBounce, 0, .027344f, .234375f, .527344f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EaseName(c.ease));
    EXPECT_NEAR(EvaluateEase(c.ease, .25f, c.s), c.at25, 2e-6f);
    EXPECT_NEAR(EvaluateEase(c.ease, .5f, c.s), c.at50, 2e-6f);
    EXPECT_NEAR(EvaluateEase(c.ease, .75f, c.s), c.at75, 2e-6f);
  }
  EXPECT_NEAR(EvaluateEase(Ease::InBack, .5f, .9f), .0125f, 1e-6f);
}

TEST(TweenEase, EveryEaseStartsAtZeroAndEndsExactlyAtOne) {
  for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
    const Ease e = static_cast<Ease>(i);
    SCOPED_TRACE(EaseName(e));
    EXPECT_EQ(EvaluateEase(e, 0, 1.70158f), 0.0f);
    EXPECT_EQ(EvaluateEase(e, 1, 1.70158f), 1.0f);
    // Continuous into the ends: no curve jumps at t = 0 or 1.
    EXPECT_NEAR(EvaluateEase(e, 1e-6f, 1.70158f), 0.0f, 0.01f);
    EXPECT_NEAR(EvaluateEase(e, 1 - 1e-6f, 1.70158f), 1.0f, 0.01f);
  }
}

TEST(TweenEase, BackCurvesDipAndPeakByTheOvershoot) {
  struct Case {
    float s;
    float depth;  // back-in minimum (negative) at tMin; back-out peaks at 1 - depth at 1 - tMin
    float tMin;
  } cases[] = {{1.70158f, -.1000f, .42f}, {2, -.1317f, .444f}, {.9f, -.0299f, .316f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("s = " + std::to_string(c.s));
    float lo = 1, loT = 0, hi = 0, hiT = 0;
    for (int i = 0; i <= 10000; ++i) {
      const float t = static_cast<float>(i) / 10000;
      const float in = EvaluateEase(Ease::InBack, t, c.s);
      const float out = EvaluateEase(Ease::OutBack, t, c.s);
      if (in < lo) lo = in, loT = t;
      if (out > hi) hi = out, hiT = t;
    }
    EXPECT_NEAR(lo, c.depth, 1e-4f);
    EXPECT_NEAR(loT, c.tMin, 0.005f);
    EXPECT_NEAR(hi, 1 - c.depth, 1e-4f);
    EXPECT_NEAR(hiT, 1 - c.tMin, 0.005f);
  }
}

TEST_F(TweenTest, BackOvershootIsCopiedWhenTheTweenIsCreated) {
  Prop a, b, c, d;
  tw.SetBackOvershoot(2);
  FloatTo(a, 1, 1).SetEase(Ease::OutBack).SetDelay(1);
  Tween tb = FloatTo(b, 1, 1).SetDelay(1);
  Tween tc = FloatTo(c, 1, 1).SetDelay(1);
  Frames(1, 0.5f);
  tw.SetBackOvershoot(0.9f);
  tb.SetEase(Ease::OutBack);        // keeps the copy made at creation
  tc.SetEase(Ease::OutBack, 0.9f);  // an explicit overshoot replaces it
  FloatTo(d, 1, 1).SetEase(Ease::OutBack).SetDelay(0.5f);
  Frames(2, 0.5f);  // 0.5 s past every delay
  EXPECT_NEAR(a.f, 1.125f, 1e-5f);
  EXPECT_NEAR(b.f, 1.125f, 1e-5f);
  EXPECT_NEAR(c.f, 0.9875f, 1e-5f);
  EXPECT_NEAR(d.f, 0.9875f, 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// Timing

TEST_F(TweenTest, FloatTweenAtSixtyFramesPerSecond) {
  Prop p;
  FloatTo(p, 10, 1).SetEase(Ease::Linear);
  Frames(30);
  EXPECT_NEAR(p.f, 5.0f, 1e-3f);

  // With a delay the start value is read only when the delay has passed.
  Prop d;
  d.f = 100;
  Tween t = FloatTo(d, 10, 1).SetEase(Ease::Linear).SetDelay(0.5f).OnStart(Note("start"));
  Frames(29);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(d.f, 100);
  d.f = 0;  // the value the tween will start from
  Frames(4);
  EXPECT_EQ(journal, Journal{"start"});
  EXPECT_NEAR(d.f, 0.5f, 1e-3f);
  EXPECT_TRUE(t.IsActive());
}

TEST_F(TweenTest, CallbacksRunInOrderWithinOneUpdate) {
  Prop p;
  FloatTo(p, 1, 0.1f)
      .SetLoops(2)
      .OnStart(Note("start"))
      .OnUpdate([&] { journal.push_back("update " + std::to_string(static_cast<int>(p.f * 100 + 0.5f))); })
      .OnStepComplete(Note("step"))
      .OnComplete(Note("complete"))
      .OnKill(Note("kill"))
      .SetEase(Ease::Linear);
  tw.Update(0.05f, 0.05f);
  tw.Update(0.06f, 0.06f);  // the first loop ends; the second starts 0.01 in
  tw.Update(0.2f, 0.2f);    // the last loop ends
  EXPECT_EQ(journal,
            (Journal{"start", "update 50", "update 10", "step", "update 100", "step", "complete", "kill"}));
  EXPECT_EQ(tw.ActiveCount(), 0);
}

TEST_F(TweenTest, TinyStepsZeroDurationAndCreationDuringUpdate) {
  Prop zero, delayed, unscaled;
  zero.f = 3;
  Tween z = FloatTo(zero, 7, 0).OnComplete(Note("zero done"));
  FloatTo(delayed, 1, 1).SetDelay(0.1f).OnStart(Note("delay over"));
  FloatTo(unscaled, 1, 1).SetEase(Ease::Linear).SetUpdate(true);
  EXPECT_EQ(zero.f, 3);  // not synchronously

  // Scale 0: nothing moves, delays do not run, the zero-duration tween waits.
  for (int i = 0; i < 10; ++i) tw.Update(0, 0.05f);
  tw.Update(5e-7f, 0.05f);
  EXPECT_EQ(zero.f, 3);
  EXPECT_TRUE(journal.empty());
  EXPECT_NEAR(unscaled.f, 0.55f, 1e-5f);  // unscaled time still runs

  // A tween created from a callback advances first in the next update.
  Prop later;
  z.OnComplete([&] {
    journal.push_back("zero done");
    FloatTo(later, 1, 1).SetEase(Ease::Linear).OnStart(Note("later start"));
  });
  tw.Update(0.05f, 0.05f);
  EXPECT_EQ(zero.f, 7);
  EXPECT_EQ(journal, Journal{"zero done"});
  EXPECT_EQ(later.f, 0);
  tw.Update(0.15f, 0.15f);
  EXPECT_EQ(journal, (Journal{"zero done", "delay over", "later start"}));
  EXPECT_NEAR(later.f, 0.15f, 1e-6f);
  EXPECT_FALSE(z.IsActive());
}

TEST_F(TweenTest, TweensUpdateInCreationOrderSoTheLaterWriterWins) {
  Prop p;
  FloatTo(p, 10, 1).SetEase(Ease::Linear);
  FloatTo(p, -10, 1).SetEase(Ease::Linear);
  Frames(1, 0.25f);
  // The second read the first one's value (2.5) at its start-up, then wrote last.
  EXPECT_NEAR(p.f, 2.5f - 12.5f * 0.25f, 1e-6f);
}

TEST_F(TweenTest, ColourTweensGoPerChannelAndFadesTouchOnlyAlpha) {
  Prop p, f;
  p.c = {0, 1, 0.5f, 1};
  f.c = {0.2f, 0.4f, 0.6f, 1};
  tw.To([&p] { return p.c; }, [&p](Color c) { p.c = c; }, Color(1, 0, 0.5f, 0), 1).SetEase(Ease::Linear);
  tw.ToAlpha([&f] { return f.c; }, [&f](Color c) { f.c = c; }, 0, 1).SetEase(Ease::Linear);
  Frames(1, 0.25f);
  f.c.r = 0.9f;  // someone else changes the colour: the fade keeps it
  Frames(1, 0.25f);
  EXPECT_NEAR(p.c.r, 0.5f, 1e-6f);
  EXPECT_NEAR(p.c.g, 0.5f, 1e-6f);
  EXPECT_NEAR(p.c.b, 0.5f, 1e-6f);
  EXPECT_NEAR(p.c.a, 0.5f, 1e-6f);
  EXPECT_EQ(f.c, Color(0.9f, 0.4f, 0.6f, 0.5f));
}

TEST_F(TweenTest, DelayAndLoopsAreFixedOnceTheTweenRan) {
  Prop p;
  Tween t = FloatTo(p, 1, 1).SetEase(Ease::Linear);
  Frames(1, 0.25f);
  t.SetDelay(5).SetLoops(3);
  Frames(3, 0.25f);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(p.f, 1);
}

// ---------------------------------------------------------------------------------------------
// Loops

TEST_F(TweenTest, RestartLoopsCarryLeftoverTimeAndInfiniteLoopsNeverComplete) {
  Prop inf, three;
  int steps = 0;
  Tween ti = FloatTo(inf, 1, 1)
                 .SetEase(Ease::Linear)
                 .SetLoops(-1)
                 .OnStepComplete([&] { ++steps; })
                 .OnComplete(Note("inf complete"));
  Tween t3 = FloatTo(three, 1, 1).SetEase(Ease::Linear).SetLoops(3).OnComplete(Note("three complete"));
  Frames(5, 0.25f);  // t = 1.25
  EXPECT_NEAR(inf.f, 0.25f, 1e-6f);
  EXPECT_NEAR(three.f, 0.25f, 1e-6f);
  EXPECT_EQ(steps, 1);
  tw.Update(1.9f, 1.9f);  // t = 3.15: the three loops ended at 3
  EXPECT_EQ(three.f, 1);
  EXPECT_FALSE(t3.IsActive());
  EXPECT_NEAR(inf.f, 0.15f, 1e-5f);
  EXPECT_EQ(steps, 3);
  Frames(400, 0.25f);
  EXPECT_TRUE(ti.IsActive());
  EXPECT_EQ(journal, Journal{"three complete"});
}

// ---------------------------------------------------------------------------------------------
// Punches

TEST_F(TweenTest, PunchSamplesWithVibratoZero) {
  struct Sample {
    float t, value;
  };
  struct Case {
    const char* use;
    float s0, punch, duration, elasticity;
    std::vector<Sample> samples;
  } cases[] = {
      {"loop pulse",
       .7f,
       .07f,
       2,
       1,
       {{1 / 3.f, .7525f}, {2 / 3.f, .77f}, {1, .739375f}, {4 / 3.f, .7175f}, {2, .7f}}},
      {"blink", 0, 3, .4f, 0, {{.4f / 6, 2.25f}, {.4f / 3, 3}, {.2f, 1.6875f}, {.8f / 3, .75f}, {.4f, 0}}},
      {"fade in", 1, .2f, .3f, 1, {{.05f, 1.15f}, {.1f, 1.2f}, {.2f, 1.05f}, {.3f, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.use);
    Prop p;
    p.v = {c.s0, 5, 0};
    // A back ease is set on purpose: the punch replaces it with quadratic-out per segment.
    Tween t = tw.Punch([&p] { return p.v; }, [&p](Vec3 x) { p.v = x; }, {c.punch, 0, 0}, c.duration, 0,
                       c.elasticity, &p)
                  .SetEase(Ease::OutBack);
    EXPECT_NEAR(t.Duration(), c.duration, 1e-6f);
    float now = 0;
    for (const Sample& s : c.samples) {
      tw.Update(s.t - now, s.t - now);
      now = s.t;
      EXPECT_NEAR(p.v.x, s.value, 2e-5f) << "at t = " << s.t;
      EXPECT_EQ(p.v.y, 5);
    }
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(p.v.x, c.s0);
  }
}

TEST_F(TweenTest, PunchTargetsDecayAndAlternateWithElasticity) {
  // Default vibrato 10 over 1 s: ten segments, segment i lasting 2(i+1)/110 s.
  const float full[] = {1, -.9f, .8f, -.7f, .6f, -.5f, .4f, -.3f, .2f, 0};
  for (float elasticity : {1.0f, 0.0f}) {
    SCOPED_TRACE("elasticity " + std::to_string(elasticity));
    Prop p;
    p.v = {2, 0, 0};
    tw.Punch([&p] { return p.v; }, [&p](Vec3 x) { p.v = x; }, {0, 0, 1}, 1, 10, elasticity);
    float now = 0;
    for (int i = 0; i < 10; ++i) {
      const float end = static_cast<float>((i + 1) * (i + 2)) / 110;
      tw.Update(end - now, end - now);
      now = end;
      const float expected = (i % 2 == 1) ? full[i] * elasticity : full[i];
      EXPECT_NEAR(p.v.z, expected, 1e-4f) << "end of segment " << i;
      EXPECT_EQ(p.v.x, 2);
    }
  }
  // Duration 0 makes no tween.
  Prop q;
  EXPECT_FALSE(tw.Punch([&q] { return q.v; }, [&q](Vec3 x) { q.v = x; }, {1, 0, 0}, 0).IsActive());
}

TEST_F(TweenTest, SwayPunchRepeatsFromItsFirstStartValue) {
  Prop p, still;
  p.v = {4, 2, 0};
  still.v = {1, 1, 1};
  const Vec3 punch = p.v * 0.1f;
  tw.Punch([&p] { return p.v; }, [&p](Vec3 x) { p.v = x; }, punch, 6, 0, 0).SetLoops(-1);
  tw.Punch([&still] { return still.v; }, [&still](Vec3 x) { still.v = x; }, Vec3(0), 6, 0, 0).SetLoops(-1);
  const struct {
    float t;
    Vec3 expected;
  } samples[] = {
      {2, {4.4f, 2.2f, 0}}, {6, {4, 2, 0}}, {8, {4.4f, 2.2f, 0}}, {12, {4, 2, 0}}, {14, {4.4f, 2.2f, 0}}};
  float now = 0;
  for (const auto& s : samples) {
    while (now < s.t - 1e-4f) {
      tw.Update(0.25f, 0.25f);
      now += 0.25f;
    }
    EXPECT_NEAR(p.v.x, s.expected.x, 1e-4f) << "at t = " << s.t;
    EXPECT_NEAR(p.v.y, s.expected.y, 1e-4f) << "at t = " << s.t;
    EXPECT_EQ(still.v, Vec3(1));
  }
}

// ---------------------------------------------------------------------------------------------
// Rotations

TEST_F(TweenTest, FastEulerTweensTurnEachComponentTheShortWayFromTheReadBack) {
  struct Case {
    Vec3 start, target;
    float t;
    Vec3 expected;  // Euler angles at progress t (linear)
  } cases[] = {
      {{0, 350, 0}, {0, 10, 0}, .25f, {0, 355, 0}},           // delta +20
      {{0, 10, 0}, {0, 350, 0}, .25f, {0, 5, 0}},             // delta -20
      {{10, 20, 30}, {280, 290, 300}, .5f, {-35, -25, -15}},  // +270 each: -90 each, backwards
      {{0, 100, 0}, {0, 370, 0}, .5f, {0, 55, 0}},            // targets above 360 are taken mod 360
      {{0, 10, 0}, {0, -30, 0}, .5f, {0, -10, 0}},            // negative targets are kept
      {{0, 0, 0}, {90, 90, 0}, .5f, {45, 45, 0}},             // per component, not a slerp
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("target (" + std::to_string(c.target.x) + ", " + std::to_string(c.target.y) + ", " +
                 std::to_string(c.target.z) + ")");
    Prop p;
    p.q = Euler(c.start);
    tw.ToRotation([&p] { return p.q; }, [&p](Quat q) { p.q = q; }, c.target, 1, RotateMode::Fast, &p)
        .SetEase(Ease::Linear);
    tw.Update(c.t, c.t);
    EXPECT_LT(TurnBetween(p.q, Euler(c.expected)), 1e-3);
    tw.KillAll();
  }
}

TEST_F(TweenTest, AxisAddRotationsAndQuaternionSlerp) {
  // Adding +90 about x to E(0,90,0): about the node's own axes forward ends at -y; about the
  // parent's axes at +x.
  const Quat q = Euler(0, 90, 0);
  struct Case {
    RotateMode mode;
    Vec3 forwardAtEnd;
  } cases[] = {{RotateMode::LocalAxisAdd, {0, -1, 0}}, {RotateMode::WorldAxisAdd, {1, 0, 0}}};
  for (const Case& c : cases) {
    Prop p;
    p.q = q;
    tw.ToRotation([&p] { return p.q; }, [&p](Quat r) { p.q = r; }, {90, 0, 0}, 1, c.mode)
        .SetEase(Ease::Linear);
    tw.Update(0.5f, 0.5f);
    EXPECT_LT(
        TurnBetween(p.q, c.mode == RotateMode::LocalAxisAdd ? q * Euler(45, 0, 0) : Euler(45, 0, 0) * q),
        1e-3);
    tw.Update(0.5f, 0.5f);
    const Vec3 f = p.q * vec3::forward;
    EXPECT_NEAR(glm::length(f - c.forwardAtEnd), 0, 1e-5f);
  }

  // Quaternion target: slerp with quad out; identity -> AA(90, up) shows AA(67.5, up) halfway.
  Prop p;
  tw.To([&p] { return p.q; }, [&p](Quat r) { p.q = r; }, AngleAxis(90, vec3::up), 1);
  tw.Update(0.5f, 0.5f);
  EXPECT_LT(TurnBetween(p.q, AngleAxis(67.5f, vec3::up)), 1e-3);
  // A back-in slerp holds at its start while the ease is below 0.
  Prop b;
  tw.To([&b] { return b.q; }, [&b](Quat r) { b.q = r; }, AngleAxis(90, vec3::up), 1).SetEase(Ease::InBack);
  tw.Update(0.25f, 0.25f);
  EXPECT_LT(TurnBetween(b.q, QuatIdentity()), 1e-6);
  tw.Update(0.65f, 0.65f);
  EXPECT_LT(TurnBetween(b.q, AngleAxis(90 * EvaluateEase(Ease::InBack, .9f), vec3::up)), 1e-3);
}

// ---------------------------------------------------------------------------------------------
// Sequences

TEST_F(TweenTest, MoveSequenceLegsAndHalfMoveCallback) {
  Prop b;
  b.v = {0, 0, 0};
  const Vec3 a{0, 2, 0}, c{4, 2, 0};
  Sequence s = tw.NewSequence(&b);
  s.Append(VecTo(b, a, 0.2f).OnComplete(Note("leg 1 complete")))
      .AppendCallback(Note("half move"))
      .Append(VecTo(b, c, 0.4f).OnStart(Note("leg 2 start")))
      .OnComplete(Note("sequence complete"));
  EXPECT_EQ(tw.ActiveCount(), 1);  // the legs left the top-level list
  EXPECT_NEAR(s.Duration(), 0.6f, 1e-6f);

  tw.Update(0.1f, 0.1f);
  EXPECT_NEAR(b.v.y, 0.75f * a.y, 1e-5f);
  tw.Update(0.09f, 0.09f);
  EXPECT_TRUE(journal.empty());
  tw.Update(0.02f, 0.02f);  // crosses 0.2
  EXPECT_EQ(journal, (Journal{"leg 1 complete", "half move", "leg 2 start"}));
  // Leg 2 started from where leg 1 ended, 0.01 s in.
  EXPECT_NEAR(b.v.x, c.x * EvaluateEase(Ease::OutQuad, 0.01f / 0.4f), 1e-4f);
  EXPECT_NEAR(b.v.y, 2, 1e-5f);
  tw.Update(0.38f, 0.38f);  // 0.59
  EXPECT_EQ(journal.size(), 3u);
  tw.Update(0.02f, 0.02f);
  EXPECT_EQ(journal.back(), "sequence complete");
  EXPECT_EQ(b.v, c);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, SequenceTimelinePlacement) {
  // Insertion-order ties, join, insert, intervals, a callback at 0 and a prepended delay.
  Prop p, q;
  Sequence s = tw.NewSequence();
  s.AppendCallback(Note("cb first"))
      .Append(FloatTo(p, 1, 0.5f).SetEase(Ease::Linear).OnStart(Note("p start")))
      .Join(FloatTo(q, 1, 0.25f).SetEase(Ease::Linear).SetDelay(0.25f).OnStart(Note("q start")))
      .AppendInterval(0.5f)
      .AppendCallback(Note("cb end"))
      .InsertCallback(0.75f, Note("cb 0.75"))
      .Insert(0.5f, FloatTo(q, 5, 0.5f).OnStart(Note("q2 start")))
      .SetDelay(0.5f)  // prepends 0.5 s: everything above moves later
      .InsertCallback(0, Note("cb 0"))
      .OnStart(Note("seq start"));
  EXPECT_NEAR(s.Duration(), 1.5f, 1e-6f);

  tw.Update(0.25f, 0.25f);
  EXPECT_EQ(journal, (Journal{"seq start", "cb 0"}));
  EXPECT_EQ(p.f, 0);
  tw.Update(0.5f, 0.5f);  // 0.75: p is 0.25 in; q starts (its delay put it at 0.5 + 0.25)
  EXPECT_EQ(journal, (Journal{"seq start", "cb 0", "cb first", "p start", "q start"}));
  EXPECT_NEAR(p.f, 0.5f, 1e-5f);
  EXPECT_EQ(q.f, 0);
  tw.Update(0.5f, 0.5f);  // 1.25: p and q done; the second q leg took over at 1.0 from q's end
  EXPECT_EQ(journal, (Journal{"seq start", "cb 0", "cb first", "p start", "q start", "q2 start", "cb 0.75"}));
  EXPECT_EQ(p.f, 1);
  EXPECT_NEAR(q.f, 1 + 4 * EvaluateEase(Ease::OutQuad, 0.5f), 1e-5f);
  tw.Update(0.5f, 0.5f);
  EXPECT_EQ(journal.back(), "cb end");
  EXPECT_FALSE(s.IsActive());

  // Once running, a sequence takes no more items.
  Sequence r = tw.NewSequence().AppendInterval(1).OnComplete(Note("r complete"));
  tw.Update(0.1f, 0.1f);
  Prop late;
  Tween lt = FloatTo(late, 1, 0.1f);
  r.Append(lt);
  EXPECT_FALSE(log.empty());
  tw.Update(0.2f, 0.2f);
  EXPECT_EQ(late.f, 1);  // it ran on its own

  // An ease on a sequence remaps its whole timeline.
  Prop e;
  tw.NewSequence().Append(FloatTo(e, 1, 1).SetEase(Ease::Linear)).SetEase(Ease::InQuad);
  tw.Update(0.5f, 0.5f);
  EXPECT_NEAR(e.f, 0.25f, 1e-6f);
}

TEST_F(TweenTest, SequenceLoopsRewindTheLegsToTheirFirstStartValues) {
  Prop p;
  p.f = 1;
  int callbacks = 0;
  Sequence s = tw.NewSequence();
  s.Append(FloatTo(p, 3, 1).SetEase(Ease::Linear))
      .Append(FloatTo(p, 5, 1).SetEase(Ease::Linear))
      .AppendCallback([&] { ++callbacks; })
      .SetLoops(2)
      .OnComplete(Note("complete"));
  tw.Update(1.5f, 1.5f);
  EXPECT_NEAR(p.f, 4, 1e-5f);
  tw.Update(1.0f, 1.0f);  // 2.5: second loop, 0.5 in: the first leg restarts from 1
  EXPECT_NEAR(p.f, 2, 1e-5f);
  EXPECT_EQ(callbacks, 1);
  tw.Update(1.0f, 1.0f);  // 3.5
  EXPECT_NEAR(p.f, 4, 1e-5f);
  tw.Update(1.0f, 1.0f);
  EXPECT_EQ(p.f, 5);
  EXPECT_EQ(callbacks, 2);
  EXPECT_EQ(journal, Journal{"complete"});
  EXPECT_FALSE(s.IsActive());
}

// ---------------------------------------------------------------------------------------------
// Kill and complete

TEST_F(TweenTest, KillStopsWhereItIsAndKillWithCompleteJumpsToTheEnd) {
  struct Case {
    const char* name;
    bool complete;
    float delay;
    int loops;
    float expected;  // value after the kill
    Journal calls;
  } cases[] = {
      {"kill", false, 0, 1, 5, {"kill"}},
      {"kill, complete", true, 0, 1, 10, {"complete", "kill"}},
      {"kill, complete, in delay", true, 1, 1, 10, {"get", "complete", "kill"}},
      {"kill, complete, infinite loops", true, 0, -1, 5, {"kill"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    Prop p;
    Tween t = tw.To(
                    [&] {
                      journal.push_back("get");
                      return p.f;
                    },
                    [&p](float x) { p.f = x; }, 10, 1)
                  .SetEase(Ease::Linear)
                  .SetDelay(c.delay)
                  .SetLoops(c.loops)
                  .OnComplete(Note("complete"))
                  .OnKill(Note("kill"));
    tw.Update(0.5f, 0.5f);
    if (c.delay == 0) {
      EXPECT_EQ(p.f, 5);
      journal.clear();
    }
    t.Kill(c.complete);  // callbacks fire inside the call
    EXPECT_EQ(journal, c.calls);
    EXPECT_EQ(p.f, c.expected);
    EXPECT_FALSE(t.IsActive());
    t.Kill(true);  // a dead handle does nothing
    tw.Update(0.5f, 0.5f);
    EXPECT_EQ(journal, c.calls);
    EXPECT_EQ(p.f, c.expected);
  }
}

TEST_F(TweenTest, KillWithCompleteFromInsideCallbacks) {
  Prop pivot, block, other;
  // 1. A tween's on-complete kills its own target, completing: removed, no second on-complete.
  FloatTo(pivot, 1, 0.1f)
      .OnComplete([&] {
        journal.push_back("pivot complete");
        EXPECT_EQ(tw.Kill(&pivot, true), 1);  // removed, without a second on-complete
        EXPECT_EQ(tw.Kill(&pivot, false), 0);
      })
      .OnKill(Note("pivot kill"));
  // 2. Another callback kills the block with complete while its lift runs: the lift's
  //    on-complete runs nested inside, before Kill returns, and the lift is skipped afterwards.
  FloatTo(other, 1, 0.1f).OnComplete([&] {
    journal.push_back("other complete: kill block");
    EXPECT_EQ(tw.Kill(&block, true), 1);
    journal.push_back("kill returned");
    block.f = -1;  // would be overwritten if the lift still ran this update
  });
  FloatTo(block, 1, 1).OnComplete(Note("lift complete")).OnUpdate(Note("lift update"));
  tw.Update(0.2f, 0.2f);
  EXPECT_EQ(journal, (Journal{"pivot complete", "pivot kill", "other complete: kill block", "lift update",
                              "lift complete", "kill returned"}));
  EXPECT_EQ(block.f, -1);
  EXPECT_EQ(tw.ActiveCount(), 0);

  // 4. A tween killed earlier in the same update loop does not apply a value.
  journal.clear();
  Prop x, y;
  Tween ty;
  FloatTo(x, 1, 1).OnUpdate([&] { ty.Kill(); });
  ty = FloatTo(y, 1, 1).OnUpdate(Note("y update"));
  tw.Update(0.2f, 0.2f);
  EXPECT_EQ(y.f, 0);
  EXPECT_TRUE(journal.empty());
}

TEST_F(TweenTest, CompletingASequenceCompletesItsLegsButSkipsTimelineCallbacks) {
  Prop b, other;
  b.v = {1, 1, 1};
  Sequence s = tw.NewSequence(&b);
  s.Append(VecTo(b, {2, 2, 2}, 0.2f).OnComplete(Note("leg 1 complete")))
      .AppendCallback(Note("half move"))
      .Append(VecTo(b, {3, 3, 3}, 0.4f).OnComplete(Note("leg 2 complete")))
      .OnComplete(Note("sequence complete"))
      .OnKill(Note("sequence kill"));
  // A nested tween's target is ignored by kill-by-target; the sequence's own target counts.
  Sequence untargeted = tw.NewSequence().Append(VecTo(other, {5, 5, 5}, 1)).OnKill(Note("untargeted kill"));
  tw.Update(0.1f, 0.1f);
  EXPECT_EQ(tw.Kill(&other), 0);
  EXPECT_EQ(tw.Kill(&b, true), 1);
  EXPECT_EQ(journal, (Journal{"leg 1 complete", "leg 2 complete", "sequence complete", "sequence kill"}));
  EXPECT_EQ(b.v, Vec3(3));
  EXPECT_TRUE(untargeted.IsActive());
  // Killing a nested tween directly is ignored.
  Prop n;
  Tween leg = VecTo(n, {1, 1, 1}, 1);
  Sequence holder = tw.NewSequence().Append(leg);
  leg.Kill(true);
  EXPECT_TRUE(leg.IsActive());
  EXPECT_TRUE(holder.IsActive());
  EXPECT_EQ(n.v, Vec3(0));
}

TEST_F(TweenTest, KillAllFromInsideACallbackStopsTheRestOfTheUpdate) {
  Prop a, b, c, fresh;
  FloatTo(a, 1, 0.1f)
      .OnComplete([&] {
        journal.push_back("a complete");
        tw.KillAll();
        FloatTo(fresh, 1, 1).SetEase(Ease::Linear).OnStart(Note("fresh start"));
      })
      .OnKill(Note("a kill"));
  FloatTo(b, 1, 0.1f).OnComplete(Note("b complete")).OnKill(Note("b kill"));
  Sequence s = tw.NewSequence().AppendCallback(Note("timeline")).OnKill(Note("seq kill"));
  s.Append(FloatTo(c, 1, 1));
  tw.Update(0.2f, 0.2f);
  EXPECT_EQ(journal, (Journal{"a complete", "a kill", "b kill", "seq kill"}));
  EXPECT_EQ(b.f, 0);
  EXPECT_EQ(c.f, 0);
  EXPECT_EQ(fresh.f, 0);
  EXPECT_EQ(tw.ActiveCount(), 1);
  tw.Update(0.2f, 0.2f);
  EXPECT_EQ(journal.back(), "fresh start");
  EXPECT_NEAR(fresh.f, 0.2f, 1e-6f);
}

// ---------------------------------------------------------------------------------------------
// Destroyed targets

TEST_F(TweenTest, DestroyedTargetEndsTheTweenQuietly) {
  for (bool safe : {true, false}) {
    SCOPED_TRACE(safe ? "safe mode on" : "safe mode off");
    tw.SetSafeMode(safe);
    log.clear();
    journal.clear();
    auto p = std::make_unique<Prop>();
    Prop* raw = p.get();
    // The setter would touch freed memory if it ran after the destroy.
    tw.To([raw] { return raw->f; }, [raw](float x) { raw->f = x; }, 1, 1, raw)
        .OnComplete(Note("complete"))
        .OnKill(Note("kill"));
    tw.Update(0.5f, 0.5f);
    p.reset();
    tw.Update(0.5f, 0.5f);
    EXPECT_EQ(journal, Journal{"kill"});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].find("safe mode is off") != std::string::npos, !safe);
    EXPECT_EQ(tw.ActiveCount(), 0);
  }
  // A getter that throws ends its tween the same way.
  log.clear();
  Tween t = tw.To([]() -> float { throw std::runtime_error("gone"); }, [](float) {}, 1, 1);
  tw.Update(0.1f, 0.1f);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(TweenTest, DestroyedTargetInsideASequence) {
  // The nested tween leaves; the sequence carries on with its other items.
  auto gone = std::make_unique<Prop>();
  Prop stays;
  Prop* raw = gone.get();
  Sequence s = tw.NewSequence();
  s.Append(
       tw.To([raw] { return raw->f; }, [raw](float x) { raw->f = x; }, 1, 1, raw).OnKill(Note("leg kill")))
      .Join(FloatTo(stays, 1, 1).SetEase(Ease::Linear))
      .AppendCallback(Note("end callback"))
      .OnComplete(Note("complete"));
  tw.Update(0.25f, 0.25f);
  gone.reset();
  tw.Update(0.25f, 0.25f);
  EXPECT_EQ(journal, Journal{"leg kill"});
  EXPECT_NEAR(stays.f, 0.5f, 1e-6f);
  tw.Update(0.5f, 0.5f);
  EXPECT_EQ(journal, (Journal{"leg kill", "end callback", "complete"}));

  // The only item of a sequence without callbacks: the sequence ends too.
  journal.clear();
  gone = std::make_unique<Prop>();
  raw = gone.get();
  Sequence lone =
      tw.NewSequence().Append(tw.To([raw] { return raw->f; }, [raw](float x) { raw->f = x; }, 1, 1, raw));
  tw.Update(0.25f, 0.25f);
  gone.reset();
  tw.Update(0.25f, 0.25f);
  EXPECT_FALSE(lone.IsActive());

  // A sequence whose own target died ends quietly: no later timeline callback runs.
  auto owner = std::make_unique<Prop>();
  Prop leg;
  Sequence owned = tw.NewSequence(owner.get())
                       .Append(FloatTo(leg, 1, 0.5f))
                       .AppendCallback(Note("owned callback"))
                       .OnKill(Note("owned kill"));
  tw.Update(0.25f, 0.25f);
  owner.reset();
  tw.Update(0.5f, 0.5f);
  EXPECT_EQ(journal, Journal{"owned kill"});
  EXPECT_FALSE(owned.IsActive());
}

// ---------------------------------------------------------------------------------------------
// Node shortcuts

TEST(TweenNode, ShortcutsTargetTheirNodeAndEndWithIt) {
  World w;
  TweenService& tw = w.Tweens();
  std::vector<std::string> log;
  tw.SetLogSink([&](const std::string& line) { log.push_back(line); });
  Node* parent = w.CreateNode("parent");
  parent->SetPosition({10, 0, 0});
  Node* n = w.CreateNode("n", parent);
  n->SetLocalPosition({1, 2, 3});

  TweenPositionX(tw, n, 20, 1).SetEase(Ease::Linear);  // world x only: y and z are re-read
  TweenLocalScale(tw, n, 3, 1).SetEase(Ease::Linear);
  TweenLocalRotation(tw, n, {0, 90, 0}, 1).SetEase(Ease::Linear);
  tw.Update(0.5f, 0.5f);
  n->SetLocalPosition({n->LocalPosition().x, 7, 3});
  EXPECT_NEAR(n->Position().x, 15.5f, 1e-4f);
  EXPECT_NEAR(n->LocalScale().y, 2, 1e-5f);
  EXPECT_NEAR(n->LocalEulerAngles().y, 45, 1e-3f);
  tw.Update(0.25f, 0.25f);
  EXPECT_NEAR(n->Position().x, 17.75f, 1e-4f);
  EXPECT_NEAR(n->LocalPosition().y, 7, 1e-5f);

  EXPECT_EQ(tw.CountForTarget(n), 3);
  EXPECT_EQ(tw.Kill(n, true), 3);
  EXPECT_NEAR(n->Position().x, 20, 1e-4f);
  EXPECT_EQ(n->LocalScale(), Vec3(3));

  Tween punch = PunchLocalScale(tw, n, {1, 1, 1}, 1, 0, 0);
  w.DestroyImmediate(n);
  tw.Update(0.1f, 0.1f);
  EXPECT_FALSE(punch.IsActive());
  EXPECT_EQ(log.size(), 1u);
  EXPECT_FALSE(TweenLocalScale(tw, nullptr, 1, 1).IsActive());
}

TEST(TweenNode, ASequenceBuiltOnANodeTargetsThatNodeAndEndsWithIt) {
  struct Case {
    const char* name;
    std::function<void(World&, Node*)> end;
  };
  const Case cases[] = {
      {"node destroyed", [](World& w, Node* n) { w.DestroyImmediate(n); }},
      {"node's tweens killed", [](World& w, Node* n) { w.Tweens().Kill(n); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    TweenService& tw = w.Tweens();
    Node* owner = w.CreateNode("owner");
    Node* mover = w.CreateNode("mover");  // the leg moves another node
    int completes = 0;
    Sequence s = NodeSequence(tw, owner)
                     .Append(TweenLocalPositionX(tw, mover, 10, 1).SetEase(Ease::Linear))
                     .OnComplete([&completes] { ++completes; });
    tw.Update(0.25f, 0.25f);
    EXPECT_EQ(tw.CountForTarget(owner), 1);
    c.end(w, owner);
    tw.Update(0.25f, 0.25f);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FLOAT_EQ(mover->LocalPosition().x, 2.5f);
    EXPECT_EQ(completes, 0);
  }
}
