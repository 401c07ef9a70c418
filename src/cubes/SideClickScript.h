// The press target of a cube side: receives the touch dispatcher's press and release and passes
// them to its side. Lives on a child node of the side with a box collider and the tag "Side".
#pragma once

#include "engine/Component.h"
#include "input/ITouchable.h"

namespace engine {
class BoxCollider;
}
class SideScript;

class SideClickScript : public engine::Component, public ITouchable {
  QT_COMPONENT(SideClickScript)
 public:
  // The nearest side on this node or above it (taken when created).
  engine::Handle<SideScript> sideParent;
  // The box collider on this node (taken when created).
  engine::Handle<engine::BoxCollider> collider;
  // The side's cube cannot be turned: presses are not clicks (processClick false).
  bool isDisabled = false;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;

  // ITouchable: press and release go to the side, with processClick = !isDisabled. A release
  // that the side asked to swallow (dontProcessUpClick) only clears that flag.
  void OnClickDown() override;
  void OnClickUp() override;
  engine::Node* GetTransform() override;

  // The side slides instead of turning: presses reach it as non-clicks.
  void EnableForMove();
  // The cube cannot turn: presses are non-clicks, and the collider becomes a thin plate three
  // times the side's size, standing 0.2 off the side (local position (0.2, 0, 0), scale (0.1, 3, 3)).
  void DisableCollider();
};
