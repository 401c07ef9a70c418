// Node hierarchy, activity and transforms.
#include "engine/Node.h"

#include "engine/Assert.h"
#include "engine/Component.h"
#include "engine/Scene.h"
#include "engine/World.h"

#include <algorithm>

namespace engine {

Node::Node(World* world, std::string name) : world_(world), name_(std::move(name)) {
  if (world_) SetInstanceId(world_->NewObjectId());
}

Node::~Node() {
  // Components go first (they may still look at their node), then children.
  components_.clear();
  children_.clear();
}

Node* Node::Root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RecomputeActiveInHierarchy(true);
}

void Node::RecomputeActiveInHierarchy(bool notify) {
  bool now = activeSelf_ && (parent_ ? parent_->activeInHierarchy_ : true);
  if (now == activeInHierarchy_) return;
  if (notify && world_ && scene_ && scene_->IsLive()) {
    if (now) {
      // Flags first for the whole subtree, then the creation/enable calls.
      activeInHierarchy_ = true;
      for (auto& c : children_) c->RecomputeActiveInHierarchy(false);
      world_->ActivateSubtree(*this);
    } else {
      world_->DeactivateSubtree(*this);
      activeInHierarchy_ = false;
      for (auto& c : children_) c->RecomputeActiveInHierarchy(false);
    }
    return;
  }
  activeInHierarchy_ = now;
  for (auto& c : children_) c->RecomputeActiveInHierarchy(false);
}

void Node::RefreshActiveFlags() {
  activeInHierarchy_ = activeSelf_ && (parent_ ? parent_->activeInHierarchy_ : true);
  for (auto& c : children_) c->RefreshActiveFlags();
}

int Node::SiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

void Node::SetSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  int cur = SiblingIndex();
  if (cur < 0) return;
  auto self = std::move(list[cur]);
  list.erase(list.begin() + cur);
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, std::move(self));
}

std::unique_ptr<Node> Node::DetachFromParent() {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == this) {
      auto self = std::move(*it);
      list.erase(it);
      return self;
    }
  }
  QT_ASSERT(false, "DetachFromParent: the node is not listed under its parent");
  return nullptr;
}

void Node::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& c : children_) c->SetSceneRecursive(scene);
}

bool Node::IsChildOf(const Node* ancestor) const {
  for (const Node* n = this; n; n = n->parent_) {
    if (n == ancestor) return true;
  }
  return false;
}

void Node::SetParent(Node* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  if (!QT_ASSERT(!parent || !parent->IsChildOf(this), "SetParent: the new parent is the node itself or one of its descendants"))
    return;
  Vec3 wp = Position();
  Quat wr = Rotation();
  Vec3 ws = LossyScale();
  bool wasLive = scene_ && scene_->IsLive();
  auto self = DetachFromParent();
  Scene* newScene = parent ? parent->scene_ : scene_;
  if (!parent && wasLive && world_ && world_->ActiveScene() && scene_ != world_->ActiveScene() &&
      scene_ == &world_->SurvivorScene() && !dontDestroyOnLoad_) {
    // Unparenting a survivor's child: it becomes a root of the active scene.
    newScene = world_->ActiveScene();
  }
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(self));
  } else {
    newScene->roots_.push_back(std::move(self));
  }
  SetSceneRecursive(newScene);
  if (keepWorldPose) {
    if (parent) {
      Quat inv = Inverse(parent->Rotation());
      Vec3 ps = parent->LossyScale();
      localPosition_ = parent->InverseTransformPoint(wp);
      localRotation_ = Normalized(inv * wr);
      localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  MarkTransformDirty();
  bool live = newScene && newScene->IsLive();
  RecomputeActiveInHierarchy(live);
}

Node* Node::FindChild(std::string_view name) const {
  for (auto& c : children_) {
    if (c->name_ == name) return c.get();
  }
  return nullptr;
}

Node* Node::Find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty() && cur) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    cur = part.empty() ? cur : cur->FindChild(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Node*>(cur);
}

Node* Node::FindDescendant(std::string_view name) const {
  for (auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (Node* d = c->FindDescendant(name)) return d;
  }
  return nullptr;
}

// --- transforms ---

void Node::AddTransformListener(TransformListener* listener) { transformListeners_.push_back(listener); }

void Node::RemoveTransformListener(TransformListener* listener) {
  std::erase(transformListeners_, listener);
}

void Node::MarkTransformDirty() {
  // A dirty node's descendants are dirty already, and its listeners have heard since its pose
  // was last read.
  if (worldDirty_) return;
  worldDirty_ = true;
  for (TransformListener* l : transformListeners_) l->OnTransformChanged();
  for (auto& c : children_) c->MarkTransformDirty();
}

void Node::UpdateWorld() const {
  if (!worldDirty_) return;
  if (parent_) {
    parent_->UpdateWorld();
    worldPosition_ = parent_->worldPosition_ + parent_->worldRotation_ * (parent_->worldScale_ * localPosition_);
    worldRotation_ = parent_->worldRotation_ * localRotation_;
    const Vec3& ps = parent_->worldScale_;
    if ((ps.x == ps.y && ps.y == ps.z) || localRotation_ == QuatIdentity()) {
      worldScale_ = ps * localScale_;
    } else {
      // A node turned inside a parent scaled unevenly: each of its axes is stretched by the
      // parent's scale along the direction that axis points in (exact for quarter turns, as
      // the collider cells of a shape plate use them), not by the parent's scale on the same
      // letter. The sign follows the node's own scale.
      Vec3 ws;
      for (int i = 0; i < 3; ++i) {
        Vec3 axis(0);
        axis[i] = 1;
        const float len = glm::length(ps * (localRotation_ * axis)) * std::abs(localScale_[i]);
        ws[i] = localScale_[i] < 0 ? -len : len;
      }
      worldScale_ = ws;
    }
  } else {
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  worldDirty_ = false;
}

void Node::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  MarkTransformDirty();
}
void Node::SetLocalRotation(Quat q) {
  localRotation_ = Normalized(q);
  MarkTransformDirty();
}
void Node::SetLocalScale(Vec3 s) {
  localScale_ = s;
  MarkTransformDirty();
}

Vec3 Node::Position() const {
  UpdateWorld();
  return worldPosition_;
}
Quat Node::Rotation() const {
  UpdateWorld();
  return worldRotation_;
}
Vec3 Node::LossyScale() const {
  UpdateWorld();
  return worldScale_;
}

void Node::SetPosition(Vec3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

void Node::SetRotation(Quat q) { SetLocalRotation(parent_ ? Inverse(parent_->Rotation()) * q : q); }

void Node::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

namespace {
Vec3 SafeDiv(Vec3 v, Vec3 s) {
  return {s.x != 0 ? v.x / s.x : 0, s.y != 0 ? v.y / s.y : 0, s.z != 0 ? v.z / s.z : 0};
}
}  // namespace

Vec3 Node::TransformPoint(Vec3 p) const {
  UpdateWorld();
  return worldPosition_ + worldRotation_ * (worldScale_ * p);
}
Vec3 Node::InverseTransformPoint(Vec3 p) const {
  UpdateWorld();
  return SafeDiv(Inverse(worldRotation_) * (p - worldPosition_), worldScale_);
}
Vec3 Node::TransformDirection(Vec3 d) const { return Rotation() * d; }
Vec3 Node::InverseTransformDirection(Vec3 d) const { return Inverse(Rotation()) * d; }
Vec3 Node::TransformVector(Vec3 v) const {
  UpdateWorld();
  return worldRotation_ * (worldScale_ * v);
}
Vec3 Node::InverseTransformVector(Vec3 v) const {
  UpdateWorld();
  return SafeDiv(Inverse(worldRotation_) * v, worldScale_);
}

void Node::Rotate(Vec3 eulerDeg, bool worldSpace) {
  if (worldSpace) {
    SetRotation(Euler(eulerDeg) * Rotation());
  } else {
    SetLocalRotation(localRotation_ * Euler(eulerDeg));
  }
}

void Node::Rotate(Vec3 axis, float angleDeg, bool worldSpace) {
  if (worldSpace) {
    SetRotation(AngleAxis(angleDeg, axis) * Rotation());
  } else {
    SetLocalRotation(localRotation_ * AngleAxis(angleDeg, axis));
  }
}

void Node::RotateAround(Vec3 point, Vec3 axis, float angleDeg) {
  Quat q = AngleAxis(angleDeg, axis);
  SetPosition(point + q * (Position() - point));
  SetRotation(q * Rotation());
}

void Node::Translate(Vec3 delta, bool worldSpace) {
  SetPosition(Position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Node::LookAt(Vec3 target, Vec3 up) {
  Vec3 f = target - Position();
  if (Normalize(f) == vec3::zero) return;
  SetRotation(LookRotation(f, up));
}

// --- components ---

Component* Node::AttachComponent(std::unique_ptr<Component> c) {
  if (!QT_ASSERT(c && !c->node_, "AttachComponent: no component, or one that is on a node already")) return nullptr;
  Component* raw = c.get();
  raw->node_ = this;
  if (world_) raw->SetInstanceId(world_->NewObjectId());
  components_.push_back(std::move(c));
  if (world_) world_->RegisterComponent(raw);
  return raw;
}

}  // namespace engine
