// The world a game lives in: loaded scenes, time, the frame loop and the engine services.
// The game reaches every engine service through its world (Component::GetWorld, or
// World::Current() for the static Get() accessors of once-per-scene components).
#pragma once

#include "engine/Component.h"
#include "engine/HookList.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"

#include <functional>
#include <memory>
#include <typeindex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TweenService;

enum class ApplicationEvent { Pause, Resume, FocusGained, FocusLost, Quit };

// An engine service living in the world (physics queries, input, audio, stores ...). Services
// are created on first use with World& and destroyed after every scene, in reverse order.
class WorldService {
 public:
  virtual ~WorldService() = default;
  // Inside every fixed step, after the components' FixedUpdate.
  virtual void OnFixedStep() {}
  // At the start of every frame, before input is sampled by the game.
  virtual void OnFrameStart() {}
  // Pause, resume, focus and quit, after every component has heard of them.
  virtual void OnApplicationEvent(ApplicationEvent) {}
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world whose frame is running (or the one most recently made current).
  static World* Current();
  void MakeCurrent();

  // The world's time, read-only: the frame loop publishes it, the setters below change it.
  const Time& GetTime() const { return time_; }
  // Multiplies game time from the next frame on (0 freezes it). Finite and not negative.
  void SetTimeScale(float scale);
  // The fixed step (seconds, positive) and the limit on one frame's real time (positive).
  void SetFixedDeltaTime(float seconds);
  void SetMaximumDeltaTime(float seconds);
  // Settings the front end honours (Time::targetFrameRate, Time::qualityLevel).
  void SetTargetFrameRate(int fps);
  void SetQualityLevel(int level);
  TweenService& Tweens() { return *tweens_; }
  RoutineScheduler& Routines() { return routines_; }

  // The world's service of type S (derived from WorldService, constructible from World&),
  // created on first use.
  template <class S>
  S& Service() {
    for (auto& [type, svc] : services_) {
      if (type == std::type_index(typeid(S))) return static_cast<S&>(*svc);
    }
    auto svc = std::make_unique<S>(*this);
    S& ref = *svc;
    services_.emplace_back(std::type_index(typeid(S)), std::move(svc));
    return ref;
  }
  // The service if it exists already, else nullptr.
  template <class S>
  S* FindService() const {
    for (auto& [type, svc] : services_) {
      if (type == std::type_index(typeid(S))) return static_cast<S*>(svc.get());
    }
    return nullptr;
  }
  // Installs a given implementation (for example a recording audio backend) as S.
  template <class S>
  S& InstallService(std::unique_ptr<S> svc) {
    for (auto& [type, existing] : services_) {
      if (type == std::type_index(typeid(S))) {
        existing = std::move(svc);
        return static_cast<S&>(*existing);
      }
    }
    S& ref = *svc;
    services_.emplace_back(std::type_index(typeid(S)), std::move(svc));
    return ref;
  }

  // --- nodes ---
  // A new active node: under `parent` when given, else a root of the active scene.
  Node* CreateNode(std::string name, Node* parent = nullptr);
  // A new root node in `scene` (live or holder).
  Node* CreateNodeIn(Scene& scene, std::string name);
  // Copies a node tree with its components. References inside the tree are remapped to the
  // copies; references outside stay. The copy is placed under `parent` (or as a root of the
  // active scene) keeping the template's world pose when worldPoseFromTemplate, and is live.
  Node* Instantiate(const Node& original, Node* parent = nullptr, bool worldPoseFromTemplate = false);
  Node* Instantiate(const Node& original, Vec3 position, Quat rotation, Node* parent = nullptr);
  // Deferred destroy of a node (with its subtree) or a component: done at the end of the frame.
  void Destroy(Object* object);
  void Destroy(Object* object, double delaySeconds);
  // Destroys at once. Not legal while a call of the component (for a node: of any component in
  // its tree) is running: refused (see Assert.h); Destroy is the way from inside a call.
  void DestroyImmediate(Object* object);
  // Marks a root node (or the root of a node) to survive single scene loads.
  void DontDestroyOnLoad(Node* node) { sceneManager_.DontDestroyOnLoad(node); }

  // Every component of type T on an active node of the loaded scenes, enabled or not, in a
  // stable order (scene load order, then tree order).
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    ForEachLoadedNode(includeInactive, [&](const Node& n) {
      for (auto& c : n.Components()) {
        if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
      }
    });
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    T* found = nullptr;
    ForEachLoadedNodeUntil(includeInactive, [&](const Node& n) {
      found = n.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  // First active node with this tag, or nullptr.
  Node* FindWithTag(std::string_view tag) const;
  std::vector<Node*> FindAllWithTag(std::string_view tag) const;
  // A node by dump path ("Level/Kostka/Sides/Side#2") in any loaded scene.
  Node* FindByPath(std::string_view path) const;

  // --- scenes (forwarded to Scenes(); see SceneManager.h) ---
  SceneManager& Scenes() { return sceneManager_; }
  const SceneManager& Scenes() const { return sceneManager_; }
  void SetBuildList(std::vector<std::string> sceneNames) { sceneManager_.SetBuildList(std::move(sceneNames)); }
  const std::vector<std::string>& BuildList() const { return sceneManager_.BuildList(); }
  int SceneCountInBuildSettings() const { return sceneManager_.SceneCountInBuildSettings(); }
  int BuildIndexOf(std::string_view name) const { return sceneManager_.BuildIndexOf(name); }
  void SetSceneBuilder(SceneBuilder builder) { sceneManager_.SetSceneBuilder(std::move(builder)); }
  void LoadScene(int buildIndex) { sceneManager_.LoadScene(buildIndex); }
  void LoadScene(std::string_view name) { sceneManager_.LoadScene(name); }
  std::shared_ptr<AsyncOperation> LoadSceneAsyncAdditive(int buildIndex) {
    return sceneManager_.LoadSceneAsyncAdditive(buildIndex);
  }
  std::shared_ptr<AsyncOperation> LoadSceneAsyncAdditive(std::string_view name) {
    return sceneManager_.LoadSceneAsyncAdditive(name);
  }
  bool LoadSceneNow(int buildIndex, bool additive, std::string* error = nullptr) {
    return sceneManager_.LoadSceneNow(buildIndex, additive, error);
  }
  bool LoadSceneNow(std::string_view name, int buildIndex, bool additive, std::string* error = nullptr) {
    return sceneManager_.LoadSceneNow(name, buildIndex, additive, error);
  }
  Scene* ActiveScene() const { return sceneManager_.ActiveScene(); }
  void SetActiveScene(Scene* scene) { sceneManager_.SetActiveScene(scene); }
  std::vector<Scene*> LoadedScenes() const { return sceneManager_.LoadedScenes(); }
  Scene& SurvivorScene() { return sceneManager_.SurvivorScene(); }
  Scene& CreateHolderScene(std::string name) { return sceneManager_.CreateHolderScene(std::move(name)); }

  // --- the frame ---
  // Hooks the front end sets: input sampling at the start of the frame, the physics/trigger
  // step inside each fixed step, pointer-on-collider dispatch, and drawing.
  std::function<void(World&)> onSampleInput;
  std::function<void(World&)> onFixedStep;
  std::function<void(World&)> onPointerEvents;
  std::function<void(World&)> onRender;
  // Runs one frame of `unscaledDt` real seconds (clamped to maximumDeltaTime). Not legal from
  // inside a frame of this world (refused).
  void Step(float unscaledDt);

  // Application events, delivered between frames: first to every awoken component on an
  // active node (in find-all order), then to the services (WorldService::OnApplicationEvent, in
  // creation order; the preference store saves there), then to onApplicationEvent.
  void SendApplicationPause(bool paused);
  void SendApplicationFocus(bool focused);
  void SendApplicationQuit();
  std::function<void(ApplicationEvent)> onApplicationEvent;

  // --- log ---
  // The game's plain log lines, in order.
  void Log(std::string line);
  const std::vector<std::string>& LogLines() const { return log_; }
  std::function<void(const std::string&)> onLog;

  // --- internal, for Node/Component ---
  // The next object id of this world (see Object::InstanceId).
  std::uint64_t NewObjectId() { return nextObjectId_++; }
  void RegisterComponent(Component* c);
  void ActivateSubtree(Node& node);
  void DeactivateSubtree(Node& node);
  void ComponentEnabledChanged(Component& c);

 private:
  friend class SceneManager;
  template <class Fn>
  void ForEachLoadedNode(bool includeInactive, Fn&& fn) const {
    ForEachLoadedNodeUntil(includeInactive, [&](const Node& n) {
      fn(n);
      return true;
    });
  }
  template <class Fn>
  void ForEachLoadedNodeUntil(bool includeInactive, Fn&& fn) const {
    for (Scene* s : LoadedScenes()) {
      for (auto& root : s->Roots()) {
        if (!root->ForEachInTree(includeInactive, fn)) return;
      }
    }
  }

  void RunStartPhase(std::uint64_t limit);
  void RunHook(HookList& list, const char* call, void (Component::*hook)());
  void JoinHookLists(Component& c);
  void LeaveHookLists(Component& c);
  void RunEndOfFrame();
  void FlushDestroys();
  void DestroyNow(Object* object);
  void DestroyNodeTree(Node& node);
  void CallAwakeIfNeeded(Component& c);
  void CallEnable(Component& c);
  void CallDisable(Component& c);
  void CompactHookLists();
  void Unregister(Component& c);
  void NotifyServices(ApplicationEvent e);
  std::vector<Handle<Component>> AwokenComponents() const;

  Time time_;
  std::vector<std::pair<std::type_index, std::unique_ptr<WorldService>>> services_;
  std::unique_ptr<TweenService> tweens_;
  RoutineScheduler routines_;
  SceneManager sceneManager_;

  // The components each phase calls, in creation order: those waiting for Start (enabled on an
  // active node, not started), and per hook those enabled on an active node whose type
  // overrides it. Numbers in creation order; a phase calls those numbered below the next
  // number when it begins.
  HookList startList_;
  HookList fixedList_;
  HookList updateList_;
  HookList lateList_;
  std::uint64_t nextRegistrySeq_ = 1;
  std::vector<std::shared_ptr<detail::ObjectLife>> pendingDestroy_;
  struct TimedDestroy {
    std::shared_ptr<detail::ObjectLife> target;
    double at;
  };
  std::vector<TimedDestroy> timedDestroy_;
  bool inFrame_ = false;
  double fixedAccumulator_ = 0.0;
  std::vector<std::string> log_;
  std::uint64_t nextObjectId_ = 1;
};

}  // namespace engine
