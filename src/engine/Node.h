// Scene node: name, hierarchy, active flags, tag, layer, transform, and its components.
//
// Ownership: a scene owns its root nodes, a node owns its children and its components.
// Everything else refers to nodes through Handle<Node>.
#pragma once

#include "engine/Math.h"
#include "engine/Object.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;
class Scene;
class World;

// Told when a node's world pose may have changed (its own transform or an ancestor's). A
// listener hears once per change after the node's world pose was last read, which is enough for
// caches that read the pose when they refresh.
class TransformListener {
 public:
  virtual void OnTransformChanged() = 0;

 protected:
  ~TransformListener() = default;
};

class Node final : public Object {
 public:
  static constexpr const char* kTypeName = "Node";

  ~Node() override;

  // --- identity ---
  const std::string& Name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }
  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  World* GetWorld() const { return world_; }
  Scene* GetScene() const { return scene_; }

  // --- activity ---
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  // Switching a node off stops the timed routines of every component below it.
  void SetActive(bool active);

  // --- hierarchy ---
  Node* Parent() const { return parent_; }
  Node* Root();
  std::size_t ChildCount() const { return children_.size(); }
  Node* Child(std::size_t i) const { return children_[i].get(); }
  const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  // Moves this node under `parent` (nullptr: a root of the current scene). With keepWorldPose
  // the world position, rotation and scale stay and the local ones are recomputed. A parent
  // that is this node or one of its descendants is not legal (refused, see Assert.h).
  void SetParent(Node* parent, bool keepWorldPose = true);
  bool IsChildOf(const Node* ancestor) const;
  // Direct child by name (first match), or nullptr.
  Node* FindChild(std::string_view name) const;
  // Descendant by a '/'-separated path of child names ("Sides/Left"), or nullptr.
  Node* Find(std::string_view path) const;
  // First descendant (depth-first, this node excluded) with the name, or nullptr.
  Node* FindDescendant(std::string_view name) const;

  // --- local transform ---
  Vec3 LocalPosition() const { return localPosition_; }
  Quat LocalRotation() const { return localRotation_; }
  Vec3 LocalScale() const { return localScale_; }
  Vec3 LocalEulerAngles() const { return ToEuler(localRotation_); }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Euler(e)); }

  // --- world transform ---
  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 LossyScale() const;
  Vec3 EulerAngles() const { return ToEuler(Rotation()); }
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEulerAngles(Vec3 e) { SetRotation(Euler(e)); }
  void SetPositionAndRotation(Vec3 p, Quat q);
  // Listeners are not owned; one must be removed before it is destroyed.
  void AddTransformListener(TransformListener* listener);
  void RemoveTransformListener(TransformListener* listener);

  Vec3 Right() const { return Rotation() * vec3::right; }
  Vec3 Up() const { return Rotation() * vec3::up; }
  Vec3 Forward() const { return Rotation() * vec3::forward; }

  // Local to world and back. Point: rotate, scale, translate. Direction: rotate only.
  // Vector: rotate and scale.
  Vec3 TransformPoint(Vec3 p) const;
  Vec3 InverseTransformPoint(Vec3 p) const;
  Vec3 TransformDirection(Vec3 d) const;
  Vec3 InverseTransformDirection(Vec3 d) const;
  Vec3 TransformVector(Vec3 v) const;
  Vec3 InverseTransformVector(Vec3 v) const;

  // local <- local * Euler(e) (about the node's own axes), or world <- Euler(e) * world.
  void Rotate(Vec3 eulerDeg, bool worldSpace = false);
  void Rotate(Vec3 axis, float angleDeg, bool worldSpace);
  void RotateAround(Vec3 point, Vec3 axis, float angleDeg);
  void Translate(Vec3 delta, bool worldSpace = false);
  void LookAt(Vec3 target, Vec3 up = vec3::up);

  // --- components ---
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
  }
  // Takes ownership and runs the creation calls when the node is live and active. The
  // component must be fresh (on no node yet); otherwise the call is refused (nullptr).
  Component* AttachComponent(std::unique_ptr<Component> c);
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // On this node only (destroyed-pending components are still found, as until the end of frame).
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_) {
      if (auto* p = dynamic_cast<T*>(c.get())) return p;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_) {
      if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
    }
    return out;
  }
  // The node itself first, then its descendants depth-first in child order. Inactive
  // descendants (and this node when inactive) are skipped unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    ForEachInTree(includeInactive, [&](const Node& n) {
      if (!found) found = n.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    ForEachInTree(includeInactive, [&](const Node& n) {
      for (auto& c : n.components_) {
        if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
      }
      return true;
    });
    return out;
  }
  // The node itself, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_) {
      if (T* p = n->GetComponent<T>()) return p;
    }
    return nullptr;
  }

  // Walks the subtree depth-first, parents first; `fn` returns false to stop.
  template <class Fn>
  bool ForEachInTree(bool includeInactive, Fn&& fn) const {
    if (!includeInactive && !activeInHierarchy_) return true;
    if (!fn(*this)) return false;
    for (auto& child : children_) {
      if (!child->ForEachInTree(includeInactive, fn)) return false;
    }
    return true;
  }

  // Survives single scene loads (root nodes only; a child's root is moved instead).
  bool DontDestroyOnLoad() const { return dontDestroyOnLoad_; }

 private:
  friend class World;
  friend class SceneManager;
  friend class Scene;
  friend class Component;
  Node(World* world, std::string name);

  void MarkTransformDirty();
  void UpdateWorld() const;
  void RecomputeActiveInHierarchy(bool notify);
  // Recomputes activeInHierarchy for the whole subtree without any calls.
  void RefreshActiveFlags();
  void SetSceneRecursive(Scene* scene);
  std::unique_ptr<Node> DetachFromParent();

  World* world_ = nullptr;
  Scene* scene_ = nullptr;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool dontDestroyOnLoad_ = false;

  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};

  // World pose, recomputed on demand. A dirty node implies dirty descendants.
  std::vector<TransformListener*> transformListeners_;
  mutable bool worldDirty_ = true;
  mutable Vec3 worldPosition_{0, 0, 0};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable Vec3 worldScale_{1, 1, 1};
};

}  // namespace engine
