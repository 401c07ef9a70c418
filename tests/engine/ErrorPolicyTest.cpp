// The engine's error policy: throwing game callbacks are logged and the frame carries on;
// mistakes of the calling code are refused through the assertion handler; time is read-only.
#include "engine/Assert.h"
#include "engine/Collider.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/Routine.h"
#include "engine/Tween.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

using namespace engine;

namespace {
constexpr float kDt = 1.0f / 30.0f;
constexpr int kFrames = 4;

// What the components that do not throw saw; must not depend on whether another one threw.
struct Seen {
  int updates = 0;
  int lates = 0;
  int fixed = 0;
  int ticks = 0;
  friend bool operator==(const Seen&, const Seen&) = default;
};

class Steady : public Component {
  QT_COMPONENT(Steady)
 public:
  Seen seen;
  void Start() override { StartCoroutine(TickCO()); }
  void Update() override { ++seen.updates; }
  void LateUpdate() override { ++seen.lates; }
  void FixedUpdate() override { ++seen.fixed; }
  Routine TickCO() {
    for (;;) {
      co_await NextFrame{};
      ++seen.ticks;
    }
  }
};

// Throws once from the call named in `when`, with that name as the message.
class Thrower : public Component {
  QT_COMPONENT(Thrower)
 public:
  std::string when;
  void Awake() override { Maybe("Awake"); }
  void OnEnable() override { Maybe("OnEnable"); }
  void Start() override {
    if (when == "Routine") StartCoroutine(ThrowCO());
    Maybe("Start");
  }
  void Update() override { Maybe("Update"); }
  void LateUpdate() override { Maybe("LateUpdate"); }
  void FixedUpdate() override { Maybe("FixedUpdate"); }
  void OnDestroy() override { Maybe("OnDestroy"); }
  void OnTriggerEnter(Collider*) override { Maybe("OnTriggerEnter"); }
  void OnTriggerExit(Collider*) override { Maybe("OnTriggerExit"); }
  void OnMouseDown() override { Maybe("OnMouseDown"); }
  void OnApplicationPause(bool) override { Maybe("OnApplicationPause"); }

 private:
  void Maybe(const char* call) {
    if (thrown_ || when != call) return;
    thrown_ = true;
    throw std::runtime_error(call);
  }
  Routine ThrowCO() {
    co_await NextFrame{};
    throw std::runtime_error("Routine");
  }
  bool thrown_ = false;
};

// A world with a steady component before and after the case's set-up, and a steady tween.
struct Run {
  World w;
  Steady* before = nullptr;
  Steady* after = nullptr;
  float value = 0;
  Tween tween;

  Thrower* AddThrower(Node* n, const std::string& when) {
    // Switched off while attached, so that Awake and OnEnable see `when`.
    n->SetActive(false);
    auto* t = n->AddComponent<Thrower>();
    t->when = when;
    n->SetActive(true);
    return t;
  }
};

struct ThrowCase {
  const char* name;
  const char* line;  // the one log line expected
  // Builds the case; returns what to do between frames (frame number given, from 1).
  std::function<std::function<void(int)>(Run&)> setUp;
};

std::function<void(int)> Nothing() {
  return [](int) {};
}

std::vector<ThrowCase> ThrowCases() {
  auto component = [](const char* when) {
    return [when](Run& r) {
      r.AddThrower(r.w.CreateNode("thrower"), when);
      return Nothing();
    };
  };
  auto trigger = [](const char* when) {
    return [when](Run& r) {
      Node* a = r.w.CreateNode("trigger");
      a->AddComponent<BoxCollider>()->SetTrigger(true);
      r.AddThrower(a, when);
      Node* b = r.w.CreateNode("visitor");
      b->AddComponent<BoxCollider>();
      // In contact from the first fixed step; apart from the second frame's.
      return std::function<void(int)>([b](int frame) {
        if (frame == 1) b->SetPosition({10, 0, 0});
      });
    };
  };
  return {
      {"Awake", "Thrower.Awake threw: Awake", component("Awake")},
      {"OnEnable", "Thrower.OnEnable threw: OnEnable", component("OnEnable")},
      {"Start", "Thrower.Start threw: Start", component("Start")},
      {"Update", "Thrower.Update threw: Update", component("Update")},
      {"LateUpdate", "Thrower.LateUpdate threw: LateUpdate", component("LateUpdate")},
      {"FixedUpdate", "Thrower.FixedUpdate threw: FixedUpdate", component("FixedUpdate")},
      {"Routine", "Thrower.Routine threw: Routine", component("Routine")},
      {"OnDestroy", "Thrower.OnDestroy threw: OnDestroy",
       [](Run& r) {
         Node* n = r.w.CreateNode("thrower");
         r.AddThrower(n, "OnDestroy");
         return std::function<void(int)>([&r, n](int frame) {
           if (frame == 1) r.w.Destroy(n);
         });
       }},
      {"OnTriggerEnter", "Thrower.OnTriggerEnter threw: OnTriggerEnter", trigger("OnTriggerEnter")},
      {"OnTriggerExit", "Thrower.OnTriggerExit threw: OnTriggerExit", trigger("OnTriggerExit")},
      {"OnMouseDown", "Thrower.OnMouseDown threw: OnMouseDown",
       [](Run& r) {
         Node* n = r.w.CreateNode("button");
         r.AddThrower(n, "OnMouseDown");
         Input& in = r.w.Service<Input>();
         in.pointerRaycastHook = [n](Vec3) { return n; };
         r.w.onPointerEvents = DispatchPointerEvents;
         in.Scripted()->SetPointer(true, {10, 10});
         return Nothing();
       }},
      {"OnApplicationPause", "Thrower.OnApplicationPause threw: OnApplicationPause",
       [](Run& r) {
         r.AddThrower(r.w.CreateNode("thrower"), "OnApplicationPause");
         return std::function<void(int)>([&r](int frame) {
           if (frame == 1) r.w.SendApplicationPause(true);
         });
       }},
      {"tween OnUpdate", "Tween.OnUpdate threw: on update",
       [](Run& r) {
         auto fired = std::make_shared<bool>(false);
         r.w.Tweens().To([] { return 0.0f; }, [](float) {}, 1.0f, 1.0f).OnUpdate([fired] {
           if (*fired) return;
           *fired = true;
           throw std::runtime_error("on update");
         });
         return Nothing();
       }},
      {"tween OnComplete", "Tween.OnComplete threw: on complete",
       [](Run& r) {
         r.w.Tweens().To([] { return 0.0f; }, [](float) {}, 1.0f, kDt).OnComplete([] {
           throw std::runtime_error("on complete");
         });
         return Nothing();
       }},
      {"sequence callback", "Sequence.Callback threw: in the timeline",
       [](Run& r) {
         r.w.Tweens().NewSequence().AppendInterval(kDt).AppendCallback([] {
           throw std::runtime_error("in the timeline");
         });
         return Nothing();
       }},
  };
}

struct Outcome {
  std::vector<std::string> log;
  Seen before, after;
  float value = 0;
  bool tweenActive = false;
  std::uint64_t frames = 0;
};

Outcome Play(const ThrowCase* c) {
  Run r;
  r.w.SetFixedDeltaTime(kDt);  // one fixed step a frame
  r.before = r.w.CreateNode("before")->AddComponent<Steady>();
  r.tween = r.w.Tweens()
                .To([&r] { return r.value; }, [&r](float v) { r.value = v; }, 1.0f, 1.0f)
                .SetEase(Ease::Linear);
  std::function<void(int)> between = c ? c->setUp(r) : Nothing();
  r.after = r.w.CreateNode("after")->AddComponent<Steady>();
  for (int f = 1; f <= kFrames; ++f) {
    r.w.Step(kDt);
    between(f);
  }
  return {r.w.LogLines(), r.before->seen, r.after->seen, r.value, r.tween.IsActive(), r.w.GetTime().frameCount};
}

}  // namespace

TEST(ErrorPolicy, AThrowingGameCallbackIsLoggedAndEverythingElseCarriesOn) {
  const Outcome calm = Play(nullptr);
  ASSERT_TRUE(calm.log.empty());
  ASSERT_EQ(calm.before.updates, kFrames);
  ASSERT_GT(calm.before.fixed, 0);
  ASSERT_GT(calm.before.ticks, 0);
  for (const ThrowCase& c : ThrowCases()) {
    SCOPED_TRACE(c.name);
    Outcome o;
    try {
      o = Play(&c);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "escaped the frame: " << e.what();
      continue;
    }
    EXPECT_EQ(o.log, std::vector<std::string>{c.line});
    EXPECT_EQ(o.frames, static_cast<std::uint64_t>(kFrames));
    EXPECT_EQ(o.before, calm.before);
    EXPECT_EQ(o.after, calm.after);
    EXPECT_FLOAT_EQ(o.value, calm.value);  // the tween service kept running the other tween
    EXPECT_TRUE(o.tweenActive);
  }
}

namespace {
// Runs `call` from inside its own Update (or from its routine), once.
class SelfCaller : public Component {
  QT_COMPONENT(SelfCaller)
 public:
  std::function<void(SelfCaller&)> call;
  bool inRoutine = false;
  void Start() override {
    if (inRoutine) StartCoroutine(CallCO());
  }
  void Update() override {
    if (!inRoutine) Once();
  }

 private:
  void Once() {
    if (!call) return;
    auto fn = std::move(call);
    call = nullptr;
    fn(*this);
  }
  Routine CallCO() {
    co_await NextFrame{};
    Once();
  }
};

struct Refusal {
  const char* name;
  const char* message;  // the start of the failed check's message
  // Makes the illegal call and returns true when everything is as it was before it.
  std::function<bool(World&)> attempt;
};

std::vector<Refusal> Refusals() {
  auto fromUpdate = [](World& w, std::function<void(SelfCaller&)> call, bool inRoutine = false) {
    auto* c = w.CreateNode("caller")->AddComponent<SelfCaller>();
    c->call = std::move(call);
    c->inRoutine = inRoutine;
    Handle<SelfCaller> h(c);
    w.Step(kDt);
    w.Step(kDt);
    return h;
  };
  return {
      {"parent onto a descendant", "SetParent",
       [](World& w) {
         Node* a = w.CreateNode("a");
         Node* b = w.CreateNode("b", a);
         Node* c = w.CreateNode("c", b);
         a->SetParent(c);
         return a->Parent() == nullptr && c->Parent() == b && b->Parent() == a;
       }},
      {"parent onto itself", "SetParent",
       [](World& w) {
         Node* a = w.CreateNode("a");
         a->SetParent(a);
         return a->Parent() == nullptr && a->ChildCount() == 0;
       }},
      {"destroying a component at once from its own Update", "DestroyImmediate",
       [&](World& w) {
         auto h = fromUpdate(w, [](SelfCaller& self) { self.GetWorld()->DestroyImmediate(&self); });
         return static_cast<bool>(h);
       }},
      {"destroying its node at once from its own Update", "DestroyImmediate",
       [&](World& w) {
         auto h = fromUpdate(w, [](SelfCaller& self) { self.GetWorld()->DestroyImmediate(self.GetNode()); });
         return static_cast<bool>(h);
       }},
      {"destroying an ancestor at once from a child's Update", "DestroyImmediate",
       [](World& w) {
         Node* top = w.CreateNode("top");
         auto* c = w.CreateNode("child", top)->AddComponent<SelfCaller>();
         c->call = [top](SelfCaller& self) { self.GetWorld()->DestroyImmediate(top); };
         Handle<Node> h(top);
         w.Step(kDt);
         return static_cast<bool>(h) && top->ChildCount() == 1;
       }},
      {"destroying its owner at once from a routine", "DestroyImmediate",
       [&](World& w) {
         auto h = fromUpdate(
             w, [](SelfCaller& self) { self.GetWorld()->DestroyImmediate(&self); }, true);
         return static_cast<bool>(h);
       }},
      {"stepping the world from inside its frame", "World::Step",
       [&](World& w) {
         fromUpdate(w, [](SelfCaller& self) { self.GetWorld()->Step(kDt); });
         return w.GetTime().frameCount == 2;
       }},
      {"a single scene load at once from a component it destroys", "LoadSceneNow",
       [&](World& w) {
         w.SetBuildList({"other"});
         w.SetSceneBuilder([](World&, Scene&, std::string&) { return true; });
         bool loaded = true;
         auto h = fromUpdate(w, [&loaded](SelfCaller& self) { loaded = self.GetWorld()->LoadSceneNow(0, false); });
         return static_cast<bool>(h) && !loaded;
       }},
      {"a routine on an inactive node", "StartCoroutine",
       [](World& w) {
         auto* c = w.CreateNode("off")->AddComponent<SelfCaller>();
         c->GetNode()->SetActive(false);
         bool ran = false;
         auto body = [&ran]() -> Routine {
           ran = true;
           co_return;
         };
         c->StartCoroutine(body());
         return !ran && w.Routines().RunningCount() == 0;
       }},
      {"a tween update from inside a tween callback", "TweenService::Update",
       [](World& w) {
         float x = 0;
         TweenService& tw = w.Tweens();
         tw.To([&x] { return x; }, [&x](float v) { x = v; }, 1.0f, 1.0f).SetEase(Ease::Linear).OnUpdate([&tw] {
           tw.Update(0.5f, 0.5f);
         });
         tw.Update(0.25f, 0.25f);
         return x == 0.25f;
       }},
      {"a negative time scale", "SetTimeScale",
       [](World& w) {
         w.SetTimeScale(-1);
         return w.GetTime().timeScale == 1.0f;
       }},
      {"attaching no component", "AttachComponent",
       [](World& w) {
         Node* n = w.CreateNode("n");
         return n->AttachComponent(nullptr) == nullptr && n->Components().empty();
       }},
  };
}
}  // namespace

TEST(ErrorPolicy, MistakesOfTheCallingCodeAreReportedAndRefused) {
  for (const Refusal& r : Refusals()) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> failed;
    ScopedAssertHandler handler([&](AssertSite& site) { failed.emplace_back(site.message); });
    World w;
    EXPECT_TRUE(r.attempt(w));
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].rfind(r.message, 0), 0u) << failed[0];
    EXPECT_TRUE(w.LogLines().empty());
  }
}

TEST(ErrorPolicy, TheDefaultHandlerStopsDebugBuildsAndReportsEachSiteOnceInRelease) {
  auto cycle = [] {
    World w;
    Node* a = w.CreateNode("a");
    Node* b = w.CreateNode("b", a);
    for (int i = 0; i < 3; ++i) a->SetParent(b);
    return a->Parent() == nullptr;
  };
#ifdef NDEBUG
  testing::internal::CaptureStderr();
  EXPECT_TRUE(cycle());
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("SetParent"), std::string::npos) << out;
  EXPECT_EQ(out.find("SetParent"), out.rfind("SetParent")) << "reported once: " << out;
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(cycle(), "SetParent");
#endif
}

namespace {
class Slower : public Component {
  QT_COMPONENT(Slower)
 public:
  std::vector<float>* deltas = nullptr;
  void Update() override {
    deltas->push_back(GetWorld()->GetTime().deltaTime);
    GetWorld()->SetTimeScale(0.5f);
  }
};
}  // namespace

TEST(ErrorPolicy, ComponentsReadTimeAndTheScaleChangesThroughOneCallFromTheNextFrame) {
  static_assert(std::is_same_v<decltype(std::declval<World&>().GetTime()), const Time&>,
                "the world's time is read-only outside the frame loop");
  World w;
  std::vector<float> deltas;
  w.CreateNode("n")->AddComponent<Slower>()->deltas = &deltas;
  w.Step(0.1f);
  w.Step(0.1f);
  w.Step(1.0f);  // clamped to the maximum frame time first
  ASSERT_EQ(deltas.size(), 3u);
  EXPECT_FLOAT_EQ(deltas[0], 0.1f);
  EXPECT_FLOAT_EQ(deltas[1], 0.05f);
  EXPECT_FLOAT_EQ(deltas[2], 0.5f / 3.0f);
}
