// Box and sphere colliders: the shapes ray casts and trigger contacts see at their node's pose.
//
// A collider takes part in the query world (PhysicsWorld) while it is enabled and its node is
// active in the hierarchy. It joins the query world the first time it is enabled, keeps its
// place in the hit order while switched off, and leaves for good when destroyed.
//
// World shape (recomputed whenever the node's world pose or the collider's fields change):
//   box     an oriented box centred at node.TransformPoint(center), along the node's axes,
//           with half-extents |size / 2 * lossyScale|;
//   sphere  a sphere centred at node.TransformPoint(center) with radius
//           |radius| * max(|lossyScale.x|, |lossyScale.y|, |lossyScale.z|).
#pragma once

#include "engine/Component.h"

namespace engine {

class PhysicsWorld;

class Collider : public Component, private TransformListener {
 public:
  static constexpr const char* kTypeName = "Collider";
  enum class Shape { Box, Sphere };

  ~Collider() override;

  virtual Shape GetShape() const = 0;

  // Centre in the node's local space.
  Vec3 Center() const { return center_; }
  void SetCenter(Vec3 c);
  // A trigger is hit by ray casts like any collider and reports contacts (PhysicsWorld).
  bool IsTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);

  // "center", "isTrigger"; the shapes add "size" or "radius".
  void Fields(FieldVisitor& v) override;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  Collider() = default;
  // Tells the query world that the shape must be recomputed before the next query.
  void ShapeChanged();
  void OnTransformChanged() override { ShapeChanged(); }

 private:
  friend class PhysicsWorld;
  Vec3 center_{0, 0, 0};
  bool isTrigger_ = false;
  PhysicsWorld* physics_ = nullptr;  // set while the collider belongs to a query world
  int slot_ = -1;                    // its entry there
};

class BoxCollider final : public Collider {
  QT_COMPONENT(BoxCollider)
 public:
  BoxCollider() = default;
  Shape GetShape() const override { return Shape::Box; }
  // Edge lengths in the node's local space (before the lossy scale).
  Vec3 Size() const { return size_; }
  void SetSize(Vec3 s);
  void Fields(FieldVisitor& v) override;

 private:
  Vec3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
  QT_COMPONENT(SphereCollider)
 public:
  SphereCollider() = default;
  Shape GetShape() const override { return Shape::Sphere; }
  // Radius in the node's local space (before the lossy scale).
  float Radius() const { return radius_; }
  void SetRadius(float r);
  void Fields(FieldVisitor& v) override;

 private:
  float radius_ = 0.5f;
};

}  // namespace engine
