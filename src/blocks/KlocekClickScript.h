// A press target of a block: relays the touch dispatcher's press and release to its block. Lives
// on a node of the block with a box collider; the node is tagged "KlocekClick" when created, by
// which the dispatcher recognises block targets.
#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"
#include "input/ITouchable.h"

namespace engine {
class BoxCollider;
}
class KlocekScript;

class KlocekClickScript : public engine::Component, public ITouchable {
  QT_COMPONENT(KlocekClickScript)
 public:
  // The block this target belongs to (when created).
  engine::Handle<KlocekScript> klocekParent;
  // The box collider on this node (when created).
  engine::Handle<engine::BoxCollider> collider;
  // False for a target on an edge piece of the block: such a target is never switched off.
  bool canDisableCollider = true;

  void Fields(engine::FieldVisitor& v) override;
  // Finds the block and the collider, and tags the node "KlocekClick".
  void Awake() override;

  // ITouchable. Both are ignored while the level animates, while the touch lock is on for a block
  // that is not in the staging area, and while the block lifts or drops. A press grabs a block
  // that is neither on a side nor moving to one; on a pillar block standing on a side it only
  // marks a drag, and its release lifts or drops the blocks of that side.
  void OnClickDown() override;
  void OnClickUp() override;
  engine::Node* GetTransform() override { return GetNode(); }

  // Switches the collider, unless canDisableCollider is false. (Hides Component::SetEnabled: the
  // component itself stays enabled.)
  void SetEnabled(bool state);

  // Waits one fixed step, then clears the dispatcher's dragging flag.
  engine::Routine CooldownDraggingKlocekByPillar();

 private:
  // The ignore rules shared by the press and the release.
  bool IgnoresTouch() const;
};
