// Timed routines: waits in game time, time scale 0, ownership and nesting.
#include "engine/Routine.h"
#include "engine/World.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
constexpr float kDt = 1.0f / 30.0f;

class Owner : public Component {
  QT_COMPONENT(Owner)
 public:
  std::vector<std::string> log;
  std::uint64_t Frame() const { return GetWorld()->GetTime().frameCount; }

  Routine WaitCO(double seconds) {
    log.push_back("start@" + std::to_string(Frame()));
    co_await WaitSeconds{seconds};
    log.push_back("resumed@" + std::to_string(Frame()));
  }
  Routine KindsCO() {
    co_await NextFrame{};
    log.push_back("next@" + std::to_string(Frame()));
    co_await EndOfFrame{};
    log.push_back("end@" + std::to_string(Frame()));
    co_await WaitFixedStep{};
    log.push_back("fixed@" + std::to_string(Frame()));
  }
  Routine InnerCO() {
    log.push_back("inner-start");
    co_await NextFrame{};
    log.push_back("inner-end");
  }
  Routine OuterCO() {
    log.push_back("outer-start");
    co_await InnerCO();
    log.push_back("outer-end@" + std::to_string(Frame()));
  }
  Routine ForeverCO() {
    for (;;) {
      co_await NextFrame{};
      log.push_back("tick");
    }
  }
  Routine ThrowCO() {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  }
  Routine SecondsZeroCO() {
    co_await WaitSeconds{0};
    log.push_back("resumed@" + std::to_string(Frame()));
  }
  Routine NextFrameCO() {
    co_await NextFrame{};
    log.push_back("resumed@" + std::to_string(Frame()));
  }
  Routine UntilCO() {
    co_await WaitUntil{[] { return true; }};
    log.push_back("resumed@" + std::to_string(Frame()));
  }
  Routine ChildWaitsCO() {
    co_await NextFrameCO();
  }
  Routine ThrowAtOnceCO() {
    throw std::runtime_error("at once");
    co_return;
  }
  Routine ChildThrowsCO() {
    co_await ThrowCO();
    log.push_back("parent carried on");
  }
  Routine CatchesChildCO() {
    try {
      co_await ThrowCO();
    } catch (const std::runtime_error& e) {
      log.push_back(std::string("caught ") + e.what());
    }
  }
};

Owner* MakeOwner(World& w) { return w.CreateNode("owner")->AddComponent<Owner>(); }
}  // namespace

TEST(Routine, WaitSecondsCountsFromTheEndOfTheCallingFrame) {
  World w;
  Owner* o = MakeOwner(w);
  w.Step(kDt);  // frame 1
  o->StartCoroutine(o->WaitCO(0.09));
  for (int i = 0; i < 5; ++i) w.Step(kDt);
  // 0.09 s at 30 fps resumes in the third frame after the calling one.
  EXPECT_EQ(o->log, (std::vector<std::string>{"start@1", "resumed@4"}));

  o->log.clear();
  o->StartCoroutine(o->WaitCO(0));
  w.Step(kDt);
  EXPECT_EQ(o->log, (std::vector<std::string>{"start@6", "resumed@7"}));
}

TEST(Routine, TimeScaleZeroHoldsSecondsButNotFramesOrEndOfFrame) {
  World w;
  Owner* o = MakeOwner(w);
  w.SetTimeScale(0);
  o->StartCoroutine(o->WaitCO(0.01));
  o->StartCoroutine(o->KindsCO());
  o->StartCoroutine(o->WaitCO(0));
  for (int i = 0; i < 10; ++i) w.Step(kDt);
  // Seconds never pass and no fixed step runs; next frame, end of frame and zero waits resume.
  EXPECT_EQ(o->log, (std::vector<std::string>{"start@0", "start@0", "next@1", "resumed@1", "end@1"}));
  w.SetTimeScale(1);
  w.Step(kDt);
  // Fixed steps run before the frame's routines.
  EXPECT_EQ(o->log, (std::vector<std::string>{"start@0", "start@0", "next@1", "resumed@1", "end@1", "fixed@11",
                                              "resumed@11"}));
}

TEST(Routine, NestedRoutineResumesItsParent) {
  World w;
  Owner* o = MakeOwner(w);
  o->StartCoroutine(o->OuterCO());
  EXPECT_EQ(o->log, (std::vector<std::string>{"outer-start", "inner-start"}));
  w.Step(kDt);
  EXPECT_EQ(o->log, (std::vector<std::string>{"outer-start", "inner-start", "inner-end", "outer-end@1"}));
  EXPECT_EQ(w.Routines().RunningCount(), 0u);
}

TEST(Routine, EndsWithItsOwnerOrItsNodeButNotWithDisable) {
  World w;
  Owner* o = MakeOwner(w);
  o->StartCoroutine(o->ForeverCO());
  w.Step(kDt);
  o->SetEnabled(false);  // disabling only the component keeps its routines
  w.Step(kDt);
  EXPECT_EQ(o->log.size(), 2u);
  o->SetEnabled(true);
  o->GetNode()->SetActive(false);  // switching the node off ends them for good
  o->GetNode()->SetActive(true);
  w.Step(kDt);
  EXPECT_EQ(o->log.size(), 2u);
  EXPECT_EQ(w.Routines().RunningCount(), 0u);

  o->StartCoroutine(o->ForeverCO());
  o->StopAllCoroutines();
  w.Step(kDt);
  EXPECT_EQ(o->log.size(), 2u);

  o->StartCoroutine(o->ForeverCO());
  w.Destroy(o->GetNode());
  w.Step(kDt);  // ticks once during its last frame
  w.Step(kDt);
  EXPECT_EQ(w.Routines().RunningCount(), 0u);
}

TEST(Routine, AnExceptionEndsOnlyThatRoutine) {
  World w;
  Owner* o = MakeOwner(w);
  o->StartCoroutine(o->ThrowCO());
  o->StartCoroutine(o->ForeverCO());
  w.Step(kDt);
  w.Step(kDt);
  EXPECT_EQ(w.Routines().RunningCount(), 1u);
  EXPECT_EQ(w.LogLines(), (std::vector<std::string>{"Owner.Routine threw: boom"}));
}

TEST(Routine, WaitsCountInTheWorldThatRunsThemWhicheverWorldIsCurrent) {
  struct Case {
    const char* name;
    Routine (Owner::*make)();
  };
  const Case cases[] = {
      {"next frame", &Owner::NextFrameCO},
      {"zero seconds", &Owner::SecondsZeroCO},
      {"wait until", &Owner::UntilCO},
      {"nested child", &Owner::ChildWaitsCO},
  };
  for (const Case& c : cases) {
    World busy;
    for (int i = 0; i < 48; ++i) busy.Step(kDt);
    World quiet;
    Owner* o = MakeOwner(quiet);
    quiet.Step(kDt);
    busy.MakeCurrent();  // another world's frame count must not matter
    o->StartCoroutine((o->*c.make)());
    quiet.Step(kDt);
    EXPECT_EQ(o->log, (std::vector<std::string>{"resumed@2"})) << c.name;
  }
}

TEST(Routine, AThrowIsLoggedToTheRunningWorldAndEndsThatRoutineOnly) {
  World other;
  World w;
  Owner* o = MakeOwner(w);
  o->StartCoroutine(o->ChildThrowsCO());
  o->StartCoroutine(o->CatchesChildCO());
  o->StartCoroutine(o->ForeverCO());
  other.MakeCurrent();
  o->StartCoroutine(o->ThrowAtOnceCO());  // throws before its first wait, outside any frame
  w.Step(kDt);
  w.Step(kDt);
  // The child's exception ends its parent too (it is not caught there), once, in w's log.
  EXPECT_EQ(w.LogLines(), (std::vector<std::string>{"Owner.Routine threw: at once", "Owner.Routine threw: boom"}));
  EXPECT_TRUE(other.LogLines().empty());
  EXPECT_EQ(o->log, (std::vector<std::string>{"caught boom", "tick", "tick"}));
  EXPECT_EQ(w.Routines().RunningCount(), 1u);
}
