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
  w.GetTime().timeScale = 0;
  o->StartCoroutine(o->WaitCO(0.01));
  o->StartCoroutine(o->KindsCO());
  o->StartCoroutine(o->WaitCO(0));
  for (int i = 0; i < 10; ++i) w.Step(kDt);
  // Seconds never pass and no fixed step runs; next frame, end of frame and zero waits resume.
  EXPECT_EQ(o->log, (std::vector<std::string>{"start@0", "start@0", "next@1", "resumed@1", "end@1"}));
  w.GetTime().timeScale = 1;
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
  ASSERT_FALSE(w.LogLines().empty());
  EXPECT_NE(w.LogLines().front().find("exception"), std::string::npos);
}
