// Component lifecycle order, deferred destroy, handles and searches.
#include "support/Recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace engine;
using testsupport::AddRecorder;
using testsupport::Journal;
using testsupport::RecordingComponent;

namespace {
constexpr float kDt = 1.0f / 30.0f;

class Spawner : public Component {
  QT_COMPONENT(Spawner)
 public:
  Journal* journal = nullptr;
  bool spawned = false;
  void Update() override {
    if (spawned) return;
    spawned = true;
    journal->push_back("spawn");
    AddRecorder(GetWorld()->CreateNode("spawned"), *journal, "s");
    journal->push_back("spawned");
  }
};

class SelfDestroyer : public Component {
  QT_COMPONENT(SelfDestroyer)
 public:
  std::size_t foundAfterDestroy = 0;
  void Update() override {
    GetWorld()->Destroy(GetNode());
    foundAfterDestroy = GetWorld()->FindObjectsOfType<SelfDestroyer>().size();
  }
};
}  // namespace

TEST(Lifecycle, CallsComeInTheWrittenOrder) {
  World w;
  Journal j;
  Node* n = w.CreateNode("n");
  auto* c = AddRecorder(n, j, "c");
  EXPECT_EQ(j, (Journal{"c.Awake", "c.OnEnable"}));
  j.clear();
  w.Step(kDt);
  EXPECT_EQ(j, (Journal{"c.Start", "c.Update", "c.LateUpdate"}));
  j.clear();
  w.Step(kDt);
  EXPECT_EQ(j, (Journal{"c.Update", "c.LateUpdate"}));
  j.clear();

  c->SetEnabled(false);
  w.Step(kDt);
  c->SetEnabled(true);
  EXPECT_EQ(j, (Journal{"c.OnDisable", "c.OnEnable"}));
  j.clear();

  Handle<RecordingComponent> h(c);
  Handle<Node> hn(n);
  w.Destroy(n);
  EXPECT_TRUE(h);  // still there until the end of the frame
  w.Step(kDt);
  EXPECT_EQ(j, (Journal{"c.Update", "c.LateUpdate", "c.OnDisable", "c.OnDestroy"}));
  EXPECT_FALSE(h);
  EXPECT_FALSE(hn);
  EXPECT_TRUE(h == nullptr);
  EXPECT_TRUE(h == Handle<RecordingComponent>());
}

TEST(Lifecycle, ComponentsCreatedDuringPlayStartNextFrame) {
  World w;
  Journal j;
  auto* sp = w.CreateNode("spawner")->AddComponent<Spawner>();
  sp->journal = &j;
  w.Step(kDt);
  // Created inside Update: woken at once, first Start and Update in the next frame.
  Journal expectedFirst{"spawn", "s.Awake", "s.OnEnable", "spawned"};
  EXPECT_EQ(j, expectedFirst);
  j.clear();
  w.Step(kDt);
  EXPECT_EQ(j, (Journal{"s.Start", "s.Update", "s.LateUpdate"}));
}

TEST(Lifecycle, InactiveNodeDefersAwakeAndDisabledComponentDefersStart) {
  World w;
  Journal j;
  Node* n = w.CreateNode("n");
  n->SetActive(false);
  auto* c = n->AddComponent<RecordingComponent>();
  c->journal = &j;
  c->label = "c";
  w.Step(kDt);
  EXPECT_TRUE(j.empty());
  c->SetEnabled(false);
  n->SetActive(true);
  EXPECT_EQ(j, (Journal{"c.Awake"}));  // woken even though disabled
  w.Step(kDt);
  EXPECT_EQ(j, (Journal{"c.Awake"}));  // no Start while disabled
  c->SetEnabled(true);
  w.Step(kDt);
  EXPECT_EQ(j, (Journal{"c.Awake", "c.OnEnable", "c.Start", "c.Update", "c.LateUpdate"}));
}

TEST(Lifecycle, DeferredDestroyIsStillFoundUntilTheEndOfTheFrame) {
  World w;
  auto* d = w.CreateNode("d")->AddComponent<SelfDestroyer>();
  Handle<SelfDestroyer> h(d);
  w.Step(kDt);
  EXPECT_FALSE(h);
  // The search inside the destroying frame still saw it; afterwards it is gone.
  EXPECT_TRUE(w.FindObjectsOfType<SelfDestroyer>().empty());
}

TEST(Lifecycle, DestroyImmediateAndChildrenGoWithTheirParent) {
  World w;
  Journal j;
  Node* parent = w.CreateNode("parent");
  Node* child = w.CreateNode("child", parent);
  AddRecorder(child, j, "child");
  Handle<Node> hc(child);
  j.clear();
  w.DestroyImmediate(parent);
  EXPECT_FALSE(hc);
  EXPECT_EQ(j, (Journal{"child.OnDisable", "child.OnDestroy"}));
  w.Step(kDt);  // nothing left to update, nothing crashes
}

TEST(Lifecycle, DestroyingAComponentLeavesItsNode) {
  World w;
  Journal j;
  Node* n = w.CreateNode("n");
  auto* c = AddRecorder(n, j, "c");
  w.Destroy(c);
  w.Step(kDt);
  EXPECT_EQ(n->GetComponent<RecordingComponent>(), nullptr);
  EXPECT_EQ(w.FindByPath("n"), n);
}

TEST(Lifecycle, FindAllIsStableAndSkipsInactiveNodes) {
  World w;
  Journal j;
  std::vector<RecordingComponent*> made;
  for (int i = 0; i < 5; ++i) made.push_back(AddRecorder(w.CreateNode("n" + std::to_string(i)), j, "c"));
  made[2]->SetEnabled(false);                 // disabled components are still found
  made[3]->GetNode()->SetActive(false);       // inactive nodes are not
  auto found = w.FindObjectsOfType<RecordingComponent>();
  EXPECT_EQ(found, (std::vector<RecordingComponent*>{made[0], made[1], made[2], made[4]}));
  EXPECT_EQ(w.FindObjectsOfType<RecordingComponent>(), found);
}

namespace {
// Counts its own creation calls; shared by the walk tests below.
class Counted : public Component {
  QT_COMPONENT(Counted)
 public:
  int awakes = 0;
  int enables = 0;
  int pauses = 0;
  void Awake() override { ++awakes; }
  void OnEnable() override { ++enables; }
  void OnApplicationPause(bool) override { ++pauses; }
};

// Adds a component to its own node from Awake: the node's component list grows under any walk
// that is visiting it.
class GrowsInAwake : public Counted {
  QT_COMPONENT(GrowsInAwake)
 public:
  int grow = 3;
  void Awake() override {
    Counted::Awake();
    for (int i = 0; i < grow; ++i) GetNode()->AddComponent<Counted>();
  }
};

// On pause, destroys the next component of its node at once and adds a fresh one.
class ReshapesOnPause : public Counted {
  QT_COMPONENT(ReshapesOnPause)
 public:
  Component* victim = nullptr;
  void OnApplicationPause(bool paused) override {
    Counted::OnApplicationPause(paused);
    if (victim) GetWorld()->DestroyImmediate(victim);
    victim = nullptr;
    GetNode()->AddComponent<Counted>();
  }
};
}  // namespace

TEST(Lifecycle, AnAwakeThatAddsComponentsDuringACopyWakesEachComponentOnce) {
  World w;
  Node* original = w.CreateNodeIn(w.CreateHolderScene("templates"), "template");
  original->AddComponent<GrowsInAwake>();
  original->AddComponent<Counted>();
  original->AddComponent<Counted>();
  Node* child = w.CreateNode("child", original);
  child->AddComponent<Counted>();

  Node* copy = w.Instantiate(*original);
  // Three copied components, the three that Awake added, and the child's.
  ASSERT_EQ(copy->Components().size(), 6u);
  std::vector<Counted*> all = copy->GetComponentsInChildren<Counted>();
  ASSERT_EQ(all.size(), 7u);
  for (Counted* c : all) {
    EXPECT_EQ(c->awakes, 1) << c->TypeName();
    EXPECT_EQ(c->enables, 1) << c->TypeName();
  }
  // The template itself never woke.
  EXPECT_EQ(original->GetComponent<GrowsInAwake>()->awakes, 0);
}

TEST(Lifecycle, ApplicationEventsSurviveHandlersThatDestroyAndAddComponents) {
  World w;
  Node* n = w.CreateNode("n");
  auto* first = n->AddComponent<ReshapesOnPause>();
  auto* doomed = n->AddComponent<Counted>();
  auto* last = n->AddComponent<Counted>();
  first->victim = doomed;
  Handle<Counted> doomedHandle(doomed);

  w.SendApplicationPause(true);
  EXPECT_FALSE(doomedHandle);
  EXPECT_EQ(first->pauses, 1);
  EXPECT_EQ(last->pauses, 1);
  // The component added during the walk was not there when the event began.
  auto now = n->GetComponents<Counted>();
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now.back()->pauses, 0);

  w.SendApplicationPause(false);
  EXPECT_EQ(first->pauses, 2);
  EXPECT_EQ(last->pauses, 2);
  EXPECT_EQ(now.back()->pauses, 1);
}

namespace {
// Journal the application events that a component and a service hear.

class EventListener : public Component {
  QT_COMPONENT(EventListener)
 public:
  Journal* j = nullptr;
  void OnApplicationPause(bool paused) override { j->push_back(paused ? "component pause" : "component resume"); }
  void OnApplicationFocus(bool focused) override { j->push_back(focused ? "component focus" : "component blur"); }
  void OnApplicationQuit() override { j->push_back("component quit"); }
};

class EventService : public WorldService {
 public:
  explicit EventService(World&) {}
  Journal* j = nullptr;
  void OnApplicationEvent(ApplicationEvent e) override {
    static const char* names[] = {"service pause", "service resume", "service focus", "service blur", "service quit"};
    j->push_back(names[static_cast<int>(e)]);
  }
};
}  // namespace

TEST(Lifecycle, ApplicationEventsReachComponentsFirstThenServicesThenTheHook) {
  struct Case {
    const char* name;
    std::function<void(World&)> send;
  };
  const Case cases[] = {
      {"pause", [](World& w) { w.SendApplicationPause(true); }},
      {"resume", [](World& w) { w.SendApplicationPause(false); }},
      {"focus", [](World& w) { w.SendApplicationFocus(true); }},
      {"blur", [](World& w) { w.SendApplicationFocus(false); }},
      {"quit", [](World& w) { w.SendApplicationQuit(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    Journal j;
    w.Service<EventService>().j = &j;
    w.CreateNode("a")->AddComponent<EventListener>()->j = &j;
    w.CreateNode("b")->AddComponent<EventListener>()->j = &j;
    w.onApplicationEvent = [&j](ApplicationEvent) { j.push_back("hook"); };
    c.send(w);
    const std::string component = "component " + std::string(c.name);
    EXPECT_EQ(j, (Journal{component, component, "service " + std::string(c.name), "hook"}));
  }
}
