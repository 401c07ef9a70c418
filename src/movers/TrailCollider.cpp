// Trail corner trigger: tracks side-target contacts and switches the corner's streak.
#include "movers/TrailCollider.h"

#include "engine/Collider.h"
#include "engine/Node.h"
#include "flow/LayersAndTags.h"
#include "movers/TrailCornerRender.h"

namespace {
bool IsSideTarget(engine::Collider* other) {
  return other && other->GetNode()->CompareTag(LayersAndTags::Tag::SIDE_TARGET_COLLIDER);
}
}  // namespace

void TrailCollider::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "trailCornerParent", trailCornerParent);
  engine::Field(v, "isFront", isFront);
  engine::Field(v, "secondCollider", secondCollider);
  engine::Field(v, "isCollision", isCollision);
}

void TrailCollider::Start() { FindPartners(); }

void TrailCollider::FindPartners() {
  engine::Node* parent = GetNode()->Parent();
  if (!parent) return;
  trailCornerParent = parent->GetComponent<TrailCornerRender>();
  secondCollider = nullptr;
  for (TrailCollider* c : parent->GetComponentsInChildren<TrailCollider>()) {
    if (c->isFront != isFront) {
      secondCollider = c;
      break;
    }
  }
}

void TrailCollider::OnTriggerEnter(engine::Collider* other) {
  if (!IsSideTarget(other)) return;
  // Contacts come at fixed steps, which may run before this component's first frame.
  if (!trailCornerParent) FindPartners();
  isCollision = true;
  if (isFront) {
    if (TrailCornerRender* corner = trailCornerParent.Get()) corner->TurnTrailRenderer(true);
  }
}

void TrailCollider::OnTriggerExit(engine::Collider* other) {
  if (!IsSideTarget(other)) return;
  if (!trailCornerParent) FindPartners();
  isCollision = false;
  if (isFront) return;
  TrailCollider* second = secondCollider.Get();
  if (second && second->isCollision) return;
  if (TrailCornerRender* corner = trailCornerParent.Get()) corner->TurnTrailRenderer(false);
}
