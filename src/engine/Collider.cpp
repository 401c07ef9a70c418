// Collider components: their fields and their membership of the query world.
#include "engine/Collider.h"

#include "engine/Physics.h"
#include "engine/World.h"

namespace engine {

Collider::~Collider() {
  if (physics_) physics_->Remove(*this);
}

void Collider::SetCenter(Vec3 c) {
  center_ = c;
  ShapeChanged();
}

void Collider::SetTrigger(bool trigger) {
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::Fields(FieldVisitor& v) {
  Field(v, "center", center_);
  Field(v, "isTrigger", isTrigger_);
  // The visitor may have written the fields (loading, template copies).
  ShapeChanged();
}

void Collider::ShapeChanged() {
  if (physics_) physics_->MarkDirty(*this);
}

void Collider::OnEnable() {
  if (!physics_) {
    World* world = GetWorld();
    if (!world) return;
    world->Service<PhysicsWorld>().Join(*this);
  }
  physics_->SetFilter(*this, true);
}

void Collider::OnDisable() {
  if (physics_) physics_->SetFilter(*this, false);
}

void Collider::OnDestroy() {
  if (physics_) physics_->Remove(*this);
}

void BoxCollider::SetSize(Vec3 s) {
  size_ = s;
  ShapeChanged();
}

void BoxCollider::Fields(FieldVisitor& v) {
  Collider::Fields(v);
  Field(v, "size", size_);
  ShapeChanged();
}

void SphereCollider::SetRadius(float r) {
  radius_ = r;
  ShapeChanged();
}

void SphereCollider::Fields(FieldVisitor& v) {
  Collider::Fields(v);
  Field(v, "radius", radius_);
  ShapeChanged();
}

}  // namespace engine
