// The world: nodes, lifecycle calls, deferred destruction, the frame loop and application events.
#include "engine/World.h"

#include "engine/Assert.h"
#include "engine/GuardedCall.h"
#include "engine/NodePath.h"
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace engine {

namespace {
thread_local World* g_current = nullptr;

}  // namespace

World::World() : tweens_(std::make_unique<TweenService>()), routines_(*this), sceneManager_(*this) {
  tweens_->SetLogSink([this](const std::string& line) { Log(line); });
  MakeCurrent();
}

World::~World() {
  World* previous = g_current;
  g_current = this;
  routines_.StopEverything();
  tweens_->KillAll(false);
  sceneManager_.DropAll();
  // Services last (colliders leave the query world as their scenes go), newest first.
  while (!services_.empty()) services_.pop_back();
  g_current = previous == this ? nullptr : previous;
}

World* World::Current() { return g_current; }

void World::SetTimeScale(float scale) {
  if (!QT_ASSERT(std::isfinite(scale) && scale >= 0, "SetTimeScale: the scale must be finite and not negative")) return;
  time_.timeScale = scale;
}

void World::SetFixedDeltaTime(float seconds) {
  if (!QT_ASSERT(std::isfinite(seconds) && seconds > 0, "SetFixedDeltaTime: the step must be finite and positive"))
    return;
  time_.fixedDeltaTime = seconds;
}

void World::SetMaximumDeltaTime(float seconds) {
  if (!QT_ASSERT(std::isfinite(seconds) && seconds > 0, "SetMaximumDeltaTime: the limit must be finite and positive"))
    return;
  time_.maximumDeltaTime = seconds;
}

void World::SetTargetFrameRate(int fps) { time_.targetFrameRate = fps; }
void World::SetQualityLevel(int level) { time_.qualityLevel = level; }
void World::MakeCurrent() { g_current = this; }

// --- nodes ---

Node* World::CreateNodeIn(Scene& scene, std::string name) {
  auto node = std::unique_ptr<Node>(new Node(this, std::move(name)));
  Node* raw = node.get();
  raw->scene_ = &scene;
  scene.roots_.push_back(std::move(node));
  return raw;
}

Node* World::CreateNode(std::string name, Node* parent) {
  if (parent) {
    auto node = std::unique_ptr<Node>(new Node(this, std::move(name)));
    Node* raw = node.get();
    raw->parent_ = parent;
    raw->scene_ = parent->scene_;
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
    parent->children_.push_back(std::move(node));
    return raw;
  }
  return CreateNodeIn(sceneManager_.EnsureActiveScene(), std::move(name));
}

void World::Destroy(Object* object) {
  if (!object || object->IsDestroyPending()) return;
  object->MarkDestroyPending();
  if (auto* n = dynamic_cast<Node*>(object)) {
    n->ForEachInTree(true, [](const Node& d) {
      const_cast<Node&>(d).MarkDestroyPending();
      for (auto& c : d.components_) c->MarkDestroyPending();
      return true;
    });
  }
  pendingDestroy_.push_back(object->Life());
}

void World::Destroy(Object* object, double delaySeconds) {
  if (!object) return;
  if (delaySeconds <= 0) {
    Destroy(object);
    return;
  }
  timedDestroy_.push_back({object->Life(), time_.time + delaySeconds});
}

void World::DestroyImmediate(Object* object) {
  if (!object) return;
  if (auto* c = dynamic_cast<Component*>(object)) {
    if (!QT_ASSERT(!c->InEngineCall(), "DestroyImmediate: the component's own call is running; use Destroy")) return;
  } else if (auto* n = dynamic_cast<Node*>(object)) {
    if (!QT_ASSERT(!AnyInEngineCall(*n), "DestroyImmediate: a call of a component in the node's tree is running; use Destroy"))
      return;
  }
  DestroyNow(object);
}

Node* World::FindWithTag(std::string_view tag) const {
  Node* found = nullptr;
  ForEachLoadedNodeUntil(false, [&](const Node& n) {
    if (n.CompareTag(tag)) found = const_cast<Node*>(&n);
    return found == nullptr;
  });
  return found;
}

std::vector<Node*> World::FindAllWithTag(std::string_view tag) const {
  std::vector<Node*> out;
  ForEachLoadedNode(false, [&](const Node& n) {
    if (n.CompareTag(tag)) out.push_back(const_cast<Node*>(&n));
  });
  return out;
}

Node* World::FindByPath(std::string_view path) const {
  for (Scene* s : LoadedScenes()) {
    std::string_view rest = path;
    auto slash = rest.find('/');
    Node* cur = NthNamed(s->Roots(), rest.substr(0, slash));
    while (cur && slash != std::string_view::npos) {
      rest.remove_prefix(slash + 1);
      slash = rest.find('/');
      cur = NthNamed(cur->Children(), rest.substr(0, slash));
    }
    if (cur) return cur;
  }
  return nullptr;
}

// --- lifecycle ---

void World::RegisterComponent(Component* c) {
  Node* n = c->node_;
  if (!n || !n->scene_ || !n->scene_->IsLive() || c->registered_) return;
  c->registered_ = true;
  c->registrySeq_ = nextRegistrySeq_++;
  c->hooks_ = c->FrameHooks();
  if (n->activeInHierarchy_) {
    CallAwakeIfNeeded(*c);
    if (c->enabled_ && c->node_ && !c->IsDestroyPending()) CallEnable(*c);
  }
}

void World::CallAwakeIfNeeded(Component& c) {
  if (c.awoken_) return;
  c.awoken_ = true;
  GuardedComponentCall(*this, c, "Awake", [&] { c.Awake(); });
}

// The phase lists follow enabledCalled_ (enabled on an active node, OnEnable seen): they change
// before the call, so a component that switches itself off in its OnEnable leaves them again.
void World::CallEnable(Component& c) {
  if (c.enabledCalled_) return;
  c.enabledCalled_ = true;
  JoinHookLists(c);
  GuardedComponentCall(*this, c, "OnEnable", [&] { c.OnEnable(); });
}

void World::CallDisable(Component& c) {
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  LeaveHookLists(c);
  GuardedComponentCall(*this, c, "OnDisable", [&] { c.OnDisable(); });
}

void World::JoinHookLists(Component& c) {
  if (!c.registered_) return;
  const std::uint64_t seq = c.registrySeq_;
  // A component with neither Start nor a per-frame call has nothing to wait for: its Start
  // would do nothing and nothing waits for it (layout cells, switched on and off around every
  // placement check without a frame between, would otherwise join and leave every time).
  if (!c.started_ && (c.hooks_ & kAllFrameHooks)) startList_.Add(&c, seq);
  if (c.hooks_ & kHookFixedUpdate) fixedList_.Add(&c, seq);
  if (c.hooks_ & kHookUpdate) updateList_.Add(&c, seq);
  if (c.hooks_ & kHookLateUpdate) lateList_.Add(&c, seq);
}

void World::LeaveHookLists(Component& c) {
  if (!c.registered_) return;
  const std::uint64_t seq = c.registrySeq_;
  // Only the lists it can be on: a started component left the start list when it started.
  if (!c.started_ && (c.hooks_ & kAllFrameHooks)) startList_.Remove(seq);
  if (c.hooks_ & kHookFixedUpdate) fixedList_.Remove(seq);
  if (c.hooks_ & kHookUpdate) updateList_.Remove(seq);
  if (c.hooks_ & kHookLateUpdate) lateList_.Remove(seq);
}

namespace {
// Handles to the components of a subtree, taken before any call runs: the calls may change the
// tree, and a handle reads as empty once its component is gone.
std::vector<Handle<Component>> ComponentsBelow(const Node& node, bool includeInactive) {
  const std::vector<Component*> found = node.GetComponentsInChildren<Component>(includeInactive);
  std::vector<Handle<Component>> list;
  list.reserve(found.size());
  for (Component* c : found) list.emplace_back(c);
  return list;
}
}  // namespace

void World::ActivateSubtree(Node& node) {
  for (auto& h : ComponentsBelow(node, false)) {
    Component* c = h.Get();
    if (!c || !c->node_->activeInHierarchy_) continue;
    if (!c->registered_) {
      RegisterComponent(c);
      continue;
    }
    CallAwakeIfNeeded(*c);
    if (c->enabled_) CallEnable(*c);
  }
}

void World::DeactivateSubtree(Node& node) {
  for (auto& h : ComponentsBelow(node, false)) {
    Component* c = h.Get();
    if (!c) continue;
    routines_.StopAll(c);  // switching a node off ends its routines for good
    CallDisable(*c);
  }
}

void World::ComponentEnabledChanged(Component& c) {
  if (!c.registered_ || !c.node_->activeInHierarchy_) return;
  if (c.enabled_) {
    CallAwakeIfNeeded(c);
    CallEnable(c);
  } else {
    CallDisable(c);
  }
}

void World::DestroyNodeTree(Node& node) {
  // Calls first for the whole subtree, while everything still exists.
  node.ForEachInTree(true, [](const Node& n) {
    const_cast<Node&>(n).MarkDestroyPending();
    return true;
  });
  for (auto& h : ComponentsBelow(node, true)) {
    Component* c = h.Get();
    if (!c) continue;
    c->MarkDestroyPending();
    routines_.StopAll(c);
    if (c->node_->activeInHierarchy_) CallDisable(*c);
    if (c->awoken_) GuardedComponentCall(*this, *c, "OnDestroy", [&] { c->OnDestroy(); });
  }
  for (Component* c : node.GetComponentsInChildren<Component>(true)) Unregister(*c);
  if (node.scene_ || node.parent_) {
    auto owned = node.DetachFromParent();
    owned.reset();
  }
}

void World::DestroyNow(Object* object) {
  if (auto* n = dynamic_cast<Node*>(object)) {
    DestroyNodeTree(*n);
    return;
  }
  auto* c = dynamic_cast<Component*>(object);
  if (!c) return;
  c->MarkDestroyPending();
  routines_.StopAll(c);
  if (c->node_ && c->node_->activeInHierarchy_) CallDisable(*c);
  if (c->awoken_) GuardedComponentCall(*this, *c, "OnDestroy", [&] { c->OnDestroy(); });
  Unregister(*c);
  auto& list = c->node_->components_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == c) {
      list.erase(it);
      break;
    }
  }
}

void World::Unregister(Component& c) {
  if (!c.registered_) return;
  LeaveHookLists(c);
  c.registered_ = false;
}

void World::FlushDestroys() {
  // Destroy calls made by OnDestroy are carried out in the same flush.
  while (!pendingDestroy_.empty()) {
    auto batch = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto& life : batch) {
      if (life->object) DestroyNow(life->object);
    }
  }
}

void World::CompactHookLists() {
  startList_.Compact();
  fixedList_.Compact();
  updateList_.Compact();
  lateList_.Compact();
}

// --- the frame ---

void World::RunStartPhase(std::uint64_t limit) {
  startList_.Walk(limit, [this](Component& c) {
    c.started_ = true;
    startList_.Remove(c.registrySeq_);
    GuardedComponentCall(*this, c, "Start", [&] { c.Start(); });
  });
}

void World::RunHook(HookList& list, const char* call, void (Component::*hook)()) {
  // Listed means enabled on an active node; the first per-frame call waits for Start.
  list.Walk(nextRegistrySeq_, [&](Component& c) {
    if (c.started_) GuardedComponentCall(*this, c, call, [&] { (c.*hook)(); });
  });
  list.Compact();
}

void World::Step(float unscaledDt) {
  if (!QT_ASSERT(!inFrame_, "World::Step: called from inside a frame of the same world")) return;
  MakeCurrent();
  inFrame_ = true;
  if (!(unscaledDt > 0)) unscaledDt = 0;  // negative or NaN
  if (unscaledDt > time_.maximumDeltaTime) unscaledDt = time_.maximumDeltaTime;
  ++time_.frameCount;
  time_.unscaledDeltaTime = unscaledDt;
  time_.deltaTime = unscaledDt * time_.timeScale;
  time_.time += time_.deltaTime;
  time_.unscaledTime += unscaledDt;
  time_.timeSinceLevelLoad += time_.deltaTime;

  // 1. Input.
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->OnFrameStart();
  if (onSampleInput) onSampleInput(*this);

  // 2. Fixed steps (none while the time scale is 0).
  if (time_.deltaTime > 0 && time_.fixedDeltaTime > 0) {
    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    while (fixedAccumulator_ + 1e-7 >= time_.fixedDeltaTime && steps < 8) {
      fixedAccumulator_ -= time_.fixedDeltaTime;
      ++steps;
      time_.inFixedStep = true;
      time_.fixedTime += time_.fixedDeltaTime;
      RunHook(fixedList_, "FixedUpdate", &Component::FixedUpdate);
      for (std::size_t s = 0; s < services_.size(); ++s) services_[s].second->OnFixedStep();
      if (onFixedStep) onFixedStep(*this);
      time_.inFixedStep = false;
      routines_.ResumeFixed();
    }
    if (steps == 8) fixedAccumulator_ = 0;  // far behind: drop the rest rather than spiral
  }

  // 3. Pointer events on colliders.
  if (onPointerEvents) onPointerEvents(*this);

  // 4. First-frame calls, then per-frame calls, for the components that existed at the start.
  const std::uint64_t existing = nextRegistrySeq_;
  RunStartPhase(existing);
  updateList_.Walk(existing, [this](Component& c) {
    if (c.started_) GuardedComponentCall(*this, c, "Update", [&] { c.Update(); });
  });
  updateList_.Compact();

  // 5. Tweens, 6. timed routines.
  tweens_->Update(time_.deltaTime, time_.unscaledDeltaTime);
  routines_.ResumeFrame();

  // 7. Late per-frame calls.
  RunHook(lateList_, "LateUpdate", &Component::LateUpdate);

  // 8. End of frame: deferred destroys, scene changes.
  RunEndOfFrame();

  // 9. Drawing, 10. end-of-frame waits.
  if (onRender) onRender(*this);
  routines_.ResumeEndOfFrame();
  inFrame_ = false;
}

void World::RunEndOfFrame() {
  if (!timedDestroy_.empty()) {
    for (auto& t : timedDestroy_) {
      if (t.target->object && t.at <= time_.time) Destroy(t.target->object);
    }
    std::erase_if(timedDestroy_, [&](const TimedDestroy& t) { return !t.target->object || t.at <= time_.time; });
  }
  FlushDestroys();
  sceneManager_.ApplyPendingLoads();
  FlushDestroys();
  CompactHookLists();
}

std::vector<Handle<Component>> World::AwokenComponents() const {
  // Handles, taken before any call runs: a handler may destroy or add components.
  std::vector<Handle<Component>> list;
  for (Component* c : FindObjectsOfType<Component>()) {
    if (c->awoken_) list.emplace_back(c);
  }
  return list;
}

// Components hear first, so that what they write (the stores) is in place when the services
// (the preference store saves) hear of the event.
void World::SendApplicationPause(bool paused) {
  for (auto& h : AwokenComponents()) {
    if (Component* c = h.Get()) GuardedComponentCall(*this, *c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
  }
  NotifyServices(paused ? ApplicationEvent::Pause : ApplicationEvent::Resume);
}

void World::SendApplicationFocus(bool focused) {
  for (auto& h : AwokenComponents()) {
    if (Component* c = h.Get()) GuardedComponentCall(*this, *c, "OnApplicationFocus", [&] { c->OnApplicationFocus(focused); });
  }
  NotifyServices(focused ? ApplicationEvent::FocusGained : ApplicationEvent::FocusLost);
}

void World::SendApplicationQuit() {
  for (auto& h : AwokenComponents()) {
    if (Component* c = h.Get()) GuardedComponentCall(*this, *c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
  }
  NotifyServices(ApplicationEvent::Quit);
}

void World::NotifyServices(ApplicationEvent e) {
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->OnApplicationEvent(e);
  if (onApplicationEvent) onApplicationEvent(e);
}

void World::Log(std::string line) {
  if (onLog) onLog(line);
  log_.push_back(std::move(line));
}

}  // namespace engine
