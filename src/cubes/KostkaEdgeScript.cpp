// Edge pieces of blocks: the same-seam test that refuses a block move.
#include "cubes/KostkaEdgeScript.h"

#include "constraints/PillarScript.h"
#include "engine/Collider.h"
#include "engine/Layers.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "flow/LayersAndTags.h"

namespace {
// The seam test: a short ray across the piece, starting this far out along its x axis and
// running back twice as far.
constexpr float kSeamProbeOffset = 0.25f;
}  // namespace

void KostkaEdgeScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "edgeType", edgeType);
  engine::Field(v, "isRounded", isRounded);
  engine::Field(v, "isCollision", isCollision);
  engine::Field(v, "wasCheckedForDuplicates", wasCheckedForDuplicates);
  engine::Field(v, "isPillar", isPillar);
  engine::Field(v, "neverCollide", neverCollide);
}

void KostkaEdgeScript::Awake() {
  engine::Node* self = GetNode();
  self->SetTag(LayersAndTags::Tag::KOSTKA_EDGE);
  self->SetLayer(engine::LayerMask::NameToLayer(LayersAndTags::Layer::COLLIDER_BASE));
  // A pillar's edge never takes part in the seam test.
  engine::Node* parent = self->Parent();
  engine::Node* grandparent = parent ? parent->Parent() : nullptr;
  if (grandparent && grandparent->GetComponent<PillarScript>()) {
    isPillar = true;
    if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
  }
}

void KostkaEdgeScript::CheckCollision() {
  isCollision = false;
  if (neverCollide) return;
  engine::Node* self = GetNode();
  const engine::Vec3 x = self->Right();
  const engine::Vec3 origin = self->Position() + x * kSeamProbeOffset;
  auto& physics = GetWorld()->Service<engine::PhysicsWorld>();
  for (const engine::RaycastHit& hit : physics.RaycastAll(origin, -x, 2 * kSeamProbeOffset)) {
    if (hit.node && hit.node != self && hit.node->CompareTag(LayersAndTags::Tag::KOSTKA_EDGE)) {
      isCollision = true;
      return;
    }
  }
}
