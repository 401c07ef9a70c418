// One of the two trigger colliders of a trail corner (front or back, level data). Only side
// targets (nodes tagged "SideTargetCollider") count: the front trigger entering one switches the
// corner's streak on; the back trigger leaving one switches it off unless the front one is still
// inside a side target.
//
// The node needs a trigger collider; contacts are reported at the fixed steps.
#pragma once

#include "engine/Component.h"

class TrailCornerRender;

class TrailCollider : public engine::Component {
  QT_COMPONENT(TrailCollider)
 public:
  // The corner on the parent node, found on the first frame.
  engine::Handle<TrailCornerRender> trailCornerParent;
  // Level setting: this is the corner's front trigger.
  bool isFront = false;
  // The corner's other trigger (first among the parent's descendants with the other isFront).
  engine::Handle<TrailCollider> secondCollider;
  // The trigger is inside a side target.
  bool isCollision = false;

  void Fields(engine::FieldVisitor& v) override;
  void Start() override;
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;

 private:
  void FindPartners();
};
