// Collider layout cells: the overlap probe and the authoring switch of the cell's mesh.
#include "constraints/ColliderBaseScript.h"

#include "engine/Layers.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "flow/LayersAndTags.h"
#include "presentation/AssetsHolder.h"

void ColliderBaseScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "meshRenderer", meshRenderer);
  engine::Field(v, "isCollision", isCollision);
}

void ColliderBaseScript::Awake() {
  if (engine::MeshRenderer* renderer = Renderer()) renderer->SetEnabled(false);
}

void ColliderBaseScript::CheckCollision() {
  isCollision = false;
  engine::Node* self = GetNode();
  const engine::Vec3 forward = self->Forward();
  const engine::Vec3 origin = self->Position() + forward * kProbeStart;
  // AssetsHolder's own default when the level has none.
  const AssetsHolder* assets = AssetsHolder::Get();
  const int mask = assets ? assets->collidersLayer : engine::LayerMask::Bit(engine::LayerMask::kColliderBase);
  auto& physics = GetWorld()->Service<engine::PhysicsWorld>();
  for (const engine::RaycastHit& hit : physics.RaycastAll(origin, -forward, kProbeLength, mask)) {
    // The probe ends inside the cell's own box, so the cell always meets itself.
    if (hit.node && hit.node != self && hit.node->CompareTag(LayersAndTags::Tag::COLLIDER_BASE)) {
      isCollision = true;
      return;
    }
  }
}

void ColliderBaseScript::ToggleCollider() {
  if (engine::MeshRenderer* renderer = Renderer()) renderer->SetEnabled(!renderer->Enabled());
}

engine::MeshRenderer* ColliderBaseScript::Renderer() {
  if (!meshRenderer) meshRenderer = GetComponent<engine::MeshRenderer>();
  return meshRenderer.Get();
}
