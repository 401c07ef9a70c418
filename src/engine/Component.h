// Base of every behaviour attached to a node, with the engine's lifecycle calls.
//
// Lifecycle (see docs/architecture.md for the whole frame):
//   Awake      once, when the component comes into being on an active node of a live scene
//              (for a scene load: for every object of the scene before any Start);
//              deferred to the first activation when the node is inactive.
//   OnEnable   after Awake and on every re-enable (node switched on, or enabled = true).
//   Start      once, before the component's first Update, only while enabled.
//   Update / LateUpdate / FixedUpdate  every frame (fixed step) while enabled and active.
//   OnDisable  when disabled or its node switched off; OnDestroy when destroyed.
#pragma once

#include "engine/FieldVisitor.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class Collider;
class Component;
class Routine;
class World;

// Inside every concrete component class: gives it its type name for files, dumps and the
// registry, and tells the frame loop which per-frame calls (and whether Start) the type
// overrides (itself or through a base), so that components that do nothing in a phase are not
// visited there.
#define QT_COMPONENT(Type)                                                         \
 public:                                                                           \
  static constexpr const char* kTypeName = #Type;                                  \
  const char* TypeName() const override { return kTypeName; }                      \
  std::unique_ptr<::engine::Component> NewSame() const override { return std::make_unique<Type>(); } \
  unsigned FrameHooks() const override {                                           \
    return ::engine::detail::FrameHooksOf<decltype(&Type::FixedUpdate), decltype(&Type::Update), \
                                          decltype(&Type::LateUpdate), decltype(&Type::Start)>(); \
  }                                                                                \
                                                                                   \
 private:

// The per-frame calls and Start, as bits of Component::FrameHooks().
enum FrameHook : unsigned {
  kHookFixedUpdate = 1u << 0,
  kHookUpdate = 1u << 1,
  kHookLateUpdate = 1u << 2,
  kHookStart = 1u << 3,
  kAllFrameHooks = kHookFixedUpdate | kHookUpdate | kHookLateUpdate | kHookStart,
};

namespace detail {
// `&T::Update` has the type of a pointer to a member of the class that declares the function
// found, so a type that overrides none of them sees Component's own.
template <class Fixed, class Update, class Late, class Start>
constexpr unsigned FrameHooksOf() {
  using Own = void (Component::*)();
  return (std::is_same_v<Fixed, Own> ? 0u : unsigned{kHookFixedUpdate}) |
         (std::is_same_v<Update, Own> ? 0u : unsigned{kHookUpdate}) |
         (std::is_same_v<Late, Own> ? 0u : unsigned{kHookLateUpdate}) |
         (std::is_same_v<Start, Own> ? 0u : unsigned{kHookStart});
}
}  // namespace detail

class Component : public Object {
 public:
  ~Component() override;

  virtual const char* TypeName() const = 0;
  // A fresh component of the same type (template copies then copy the fields across).
  virtual std::unique_ptr<Component> NewSame() const = 0;
  // Declares every serialised field (see FieldVisitor.h). The default declares none.
  virtual void Fields(FieldVisitor& v);
  // The per-frame calls the type overrides (FrameHook bits). QT_COMPONENT answers it; a class
  // without the macro is taken to override all of them.
  virtual unsigned FrameHooks() const { return kAllFrameHooks; }

  Node* GetNode() const { return node_; }
  Node* transform() const { return node_; }  // the node carries the transform
  World* GetWorld() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  // Enabled and on a node active in the hierarchy.
  bool IsActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const {
    return node_->GetComponent<T>();
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return node_->GetComponentInChildren<T>(includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    return node_->GetComponentInParent<T>();
  }

  // Timed routines owned by this component (see Routine.h). A routine runs synchronously up
  // to its first wait; it ends when this component is destroyed or its node switched off.
  // Not legal on a node inactive in the hierarchy (refused, see Assert.h).
  void StartCoroutine(Routine routine);
  void StopAllCoroutines();

  // True while one of this component's calls from the engine (a lifecycle call, an event, one
  // of its routines) is running: it cannot be destroyed immediately meanwhile.
  bool InEngineCall() const { return callDepth_ != 0; }
  // Marks one such call for its lifetime (GuardedComponentCall in GuardedCall.h uses it).
  class CallScope {
   public:
    explicit CallScope(Component& c) : c_(c) { ++c_.callDepth_; }
    ~CallScope() { --c_.callDepth_; }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

   private:
    Component& c_;
  };

  // --- lifecycle calls, overridden by behaviours ---
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // The primary pointer went down over a collider on this node (nearest hit of the main camera).
  virtual void OnMouseDown() {}
  // Trigger contacts, once per fixed step (`other` is the collider touching this node's trigger).
  virtual void OnTriggerEnter(Collider* /*other*/) {}
  virtual void OnTriggerExit(Collider* /*other*/) {}
  // Application events: pause(true/false), focus(true/false), quit.
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}

 protected:
  Component() = default;

 private:
  friend class Node;
  friend class World;
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
  bool registered_ = false;
  std::uint32_t callDepth_ = 0;  // engine calls of this component under way
  unsigned hooks_ = 0;              // FrameHooks(), read once when registered
  std::uint64_t registrySeq_ = 0;   // creation number in the world while registered (from 1)
};

}  // namespace engine
