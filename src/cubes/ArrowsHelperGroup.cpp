// The rotation-arrows group: measuring the cube structure around it, showing and hiding its arrows.
#include "cubes/ArrowsHelperGroup.h"

#include "cubes/ArrowHelperScript.h"
#include "cubes/ArrowSpriteHelper.h"
#include "cubes/SideScript.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "flow/LayersAndTags.h"

namespace {
// How long the group lives on after it is hidden: long enough for the arrows' and sprites'
// out-animations.
constexpr float kDestroyDelay = 0.25f;
// Reach of the extent rays.
constexpr float kEdgeRayLength = 100;
}  // namespace

void ArrowsHelperGroup::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "arrows", arrows);
  engine::Field(v, "spriteHelpers", spriteHelpers);
  engine::Field(v, "originalClickedSide", originalClickedSide);
}

void ArrowsHelperGroup::CollectParts() {
  if (collected_) return;
  collected_ = true;
  arrows.clear();
  for (ArrowHelperScript* a : GetNode()->GetComponentsInChildren<ArrowHelperScript>()) arrows.emplace_back(a);
  spriteHelpers.clear();
  for (ArrowSpriteHelper* s : GetNode()->GetComponentsInChildren<ArrowSpriteHelper>()) spriteHelpers.emplace_back(s);
}

void ArrowsHelperGroup::ShowArrows(bool state, float scaleRatio) {
  CollectParts();
  const DirectionDistances extents = state ? FindEdges() : DirectionDistances{};
  for (auto& arrow : arrows) {
    if (arrow) arrow->ShowArrow(state, scaleRatio, extents);
  }
  if (state) return;
  for (auto& sprite : spriteHelpers) {
    if (sprite) sprite->ShowArrow(false);
  }
  if (destroyScheduled_) return;
  destroyScheduled_ = true;
  StartCoroutine(DestroyAfterCO(kDestroyDelay));
}

engine::Routine ArrowsHelperGroup::DestroyAfterCO(float seconds) {
  co_await engine::WaitSeconds{seconds};
  GetWorld()->Destroy(GetNode());
}

DirectionDistances ArrowsHelperGroup::FindEdges() {
  engine::Node* self = GetNode();
  const engine::Vec3 forward = self->Forward();
  const engine::Vec3 up = self->Up();
  DirectionDistances out;
  for (engine::Vec3 dir : {forward, -forward, up, -up}) out.emplace_back(dir, LookForEdgeInDirection(dir));
  return out;
}

float ArrowsHelperGroup::LookForEdgeInDirection(engine::Vec3 dir) {
  engine::Node* self = GetNode();
  // From just inside the pressed side's cube, so the ray crosses whatever lies beside it.
  const engine::Vec3 origin = self->Position() - self->Right();
  auto& physics = GetWorld()->Service<engine::PhysicsWorld>();
  float farthest = 0;
  for (const engine::RaycastHit& hit : physics.RaycastAll(origin, dir, kEdgeRayLength)) {
    if (hit.node && hit.node->CompareTag(LayersAndTags::Tag::INNER_CUBE) && hit.distance > farthest) {
      farthest = hit.distance;
    }
  }
  return farthest;
}
