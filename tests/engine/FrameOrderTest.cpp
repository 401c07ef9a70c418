// The frame order, pinned with a recording component, and a replay determinism check.
#include "engine/Routine.h"
#include "engine/Tween.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

using Journal = std::vector<std::string>;

class Phases : public Component {
  QT_COMPONENT(Phases)
 public:
  Journal* j = nullptr;
  Node* victim = nullptr;
  void FixedUpdate() override { j->push_back("fixed"); }
  void Start() override { j->push_back("start"); }
  void Update() override {
    j->push_back("update");
    if (victim) {
      GetWorld()->Destroy(victim);
      victim = nullptr;
    }
  }
  void LateUpdate() override { j->push_back("late"); }
  Routine NextFrameCO() {
    co_await NextFrame{};
    j->push_back("routine");
    co_await EndOfFrame{};
    j->push_back("end-of-frame");
  }
};

class DestroyNoter : public Component {
  QT_COMPONENT(DestroyNoter)
 public:
  Journal* j = nullptr;
  void OnDestroy() override { j->push_back("destroy"); }
};

}  // namespace

TEST(FrameOrder, PhasesRunInTheWrittenOrder) {
  World w;
  Journal j;
  w.SetFixedDeltaTime(1.0f / 30.0f);
  w.onSampleInput = [&](World&) { j.push_back("input"); };
  w.onPointerEvents = [&](World&) { j.push_back("pointer"); };
  w.onRender = [&](World&) { j.push_back("render"); };
  w.SetBuildList({"next"});
  w.SetSceneBuilder([&](World& world, Scene& scene, std::string&) {
    world.CreateNodeIn(scene, "loaded");
    j.push_back("scene-change");
    return true;
  });

  auto* p = w.CreateNode("p")->AddComponent<Phases>();
  p->j = &j;
  Node* victim = w.CreateNode("victim");
  victim->AddComponent<DestroyNoter>()->j = &j;
  float value = 0;
  w.Tweens().To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 10.0f).OnUpdate([&] {
    if (j.empty() || j.back() != "tween") j.push_back("tween");
  });
  w.Step(1.0f / 30.0f);  // first frame: Start comes before the first Update
  j.clear();

  p->victim = victim;
  w.DontDestroyOnLoad(p->GetNode());
  p->StartCoroutine(p->NextFrameCO());
  w.LoadScene(0);
  w.Step(1.0f / 30.0f);
  EXPECT_EQ(j, (Journal{"input", "fixed", "pointer", "update", "tween", "routine", "late", "destroy",
                        "scene-change", "render", "end-of-frame"}));
}

TEST(FrameOrder, StartRunsBeforeTheFirstUpdateOnly) {
  World w;
  Journal j;
  auto* p = w.CreateNode("p")->AddComponent<Phases>();
  p->j = &j;
  w.SetFixedDeltaTime(1.0f);  // no fixed step in these frames
  w.Step(1.0f / 30.0f);
  w.Step(1.0f / 30.0f);
  EXPECT_EQ(j, (Journal{"start", "update", "late", "update", "late"}));
}

namespace {
// A small simulation whose outcome depends on frame order, time, tweens and routines.
class Walker : public Component {
  QT_COMPONENT(Walker)
 public:
  std::uint64_t seed = 1;
  Routine HopCO() {
    for (int i = 0; i < 20; ++i) {
      co_await WaitSeconds{0.07 + 0.01 * static_cast<double>(seed % 5)};
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      Vec3 target = GetNode()->LocalPosition() + Vec3(static_cast<float>(seed % 7) * 0.1f, 0, 0.2f);
      Node* n = GetNode();
      GetWorld()->Tweens().To([n] { return n->LocalPosition(); }, [n](Vec3 v) { n->SetLocalPosition(v); }, target,
                              0.2f, n);
    }
  }
  void Start() override { StartCoroutine(HopCO()); }
  void Update() override { GetNode()->Rotate({0, 90.0f * GetWorld()->GetTime().deltaTime, 0}); }
};

std::vector<float> RunWalkers() {
  World w;
  for (int i = 0; i < 5; ++i) w.CreateNode("walker")->AddComponent<Walker>()->seed = static_cast<std::uint64_t>(i + 1);
  for (int f = 0; f < 90; ++f) w.Step(1.0f / 30.0f);
  std::vector<float> out;
  for (auto* c : w.FindObjectsOfType<Walker>()) {
    Vec3 p = c->GetNode()->Position();
    Quat q = c->GetNode()->Rotation();
    out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  return out;
}
}  // namespace

TEST(FrameOrder, AFixedStepReplaysBitForBit) {
  auto a = RunWalkers();
  auto b = RunWalkers();
  ASSERT_EQ(a.size(), 35u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a[0], 0.0f);  // the walkers did move
}

TEST(FrameOrder, TheFrameTimeIsClampedToAThirdOfASecond) {
  const float third = 1.0f / 3.0f;
  struct Case {
    float realDt;
    float expected;
  };
  const Case cases[] = {{0.1f, 0.1f}, {third, third}, {0.5f, third}, {10.0f, third}, {-1.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.realDt);
    World w;
    float value = 0;
    w.Tweens().To([&] { return value; }, [&](float v) { value = v; }, 10.0f, 10.0f).SetEase(Ease::Linear);
    w.Step(c.realDt);
    EXPECT_FLOAT_EQ(w.GetTime().unscaledDeltaTime, c.expected);
    EXPECT_FLOAT_EQ(w.GetTime().deltaTime, c.expected);
    EXPECT_FLOAT_EQ(static_cast<float>(w.GetTime().time), c.expected);
    EXPECT_FLOAT_EQ(value, c.expected);  // the tweens advance by the clamped step too
  }
}

namespace {
constexpr float kDt = 1.0f / 30.0f;

// Journals its per-frame calls; an action may run from its Update once.
class Ticker : public Component {
  QT_COMPONENT(Ticker)
 public:
  Journal* j = nullptr;
  std::string label;
  int starts = 0;
  std::function<void()> onUpdate;
  void Start() override { ++starts; }
  void Update() override {
    j->push_back(label);
    if (auto fn = std::exchange(onUpdate, nullptr)) fn();
  }
};

// Only a first-frame call: never visited by the per-frame phases, still started once.
class StartsOnly : public Component {
  QT_COMPONENT(StartsOnly)
 public:
  int starts = 0;
  void Start() override { ++starts; }
};

// Per-frame calls that come from a base, or are declared private.
class LateBase : public Component {
  QT_COMPONENT(LateBase)
 public:
  Journal* j = nullptr;
  void LateUpdate() override { j->push_back("late"); }
};
class LateHeir : public LateBase {
  QT_COMPONENT(LateHeir)
};
class PrivateFixed : public Component {
  QT_COMPONENT(PrivateFixed)
 public:
  Journal* j = nullptr;

 private:
  void FixedUpdate() override { j->push_back("fixed"); }
};
}  // namespace

TEST(FrameOrder, EachPhaseCallsItsComponentsInCreationOrderAsTheyComeAndGo) {
  World w;
  Journal j;
  std::vector<Ticker*> t;
  for (int i = 0; i < 5; ++i) {
    w.CreateNode("filler")->AddComponent<StartsOnly>();
    auto* k = w.CreateNode("t" + std::to_string(i))->AddComponent<Ticker>();
    k->j = &j;
    k->label = "t" + std::to_string(i);
    t.push_back(k);
  }
  w.Step(kDt);
  EXPECT_EQ(j, (Journal{"t0", "t1", "t2", "t3", "t4"}));

  j.clear();
  t[0]->SetEnabled(false);
  t[2]->SetEnabled(false);
  w.Step(kDt);
  EXPECT_EQ(j, (Journal{"t1", "t3", "t4"}));

  j.clear();
  t[1]->onUpdate = [&] {
    t[0]->SetEnabled(true);  // before the walk's place: from the next frame
    t[2]->SetEnabled(true);  // after it: in this frame, in its place
    t[3]->SetEnabled(false);
    w.DestroyImmediate(t[4]);
  };
  w.Step(kDt);
  EXPECT_EQ(j, (Journal{"t1", "t2"}));

  j.clear();
  t[3]->SetEnabled(true);
  w.Step(kDt);
  EXPECT_EQ(j, (Journal{"t0", "t1", "t2", "t3"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t[i]->starts, 1) << i;
}

TEST(FrameOrder, StartRunsOnceForComponentsWithoutPerFrameCalls) {
  World w;
  auto* early = w.CreateNode("early")->AddComponent<StartsOnly>();
  auto* late = w.CreateNode("late")->AddComponent<StartsOnly>();
  late->SetEnabled(false);
  w.Step(kDt);
  w.Step(kDt);
  EXPECT_EQ(early->starts, 1);
  EXPECT_EQ(late->starts, 0);  // not while disabled
  late->SetEnabled(true);
  late->SetEnabled(false);
  late->SetEnabled(true);
  w.Step(kDt);
  w.Step(kDt);
  EXPECT_EQ(late->starts, 1);
}

TEST(FrameOrder, PerFrameCallsInheritedOrPrivateAreStillCalled) {
  World w;
  Journal j;
  w.SetFixedDeltaTime(kDt);
  w.CreateNode("heir")->AddComponent<LateHeir>()->j = &j;
  w.CreateNode("private")->AddComponent<PrivateFixed>()->j = &j;
  w.Step(kDt);  // the first fixed step comes before the first Start
  w.Step(kDt);
  EXPECT_EQ(j, (Journal{"late", "fixed", "late"}));
}
