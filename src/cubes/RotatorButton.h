// A pressable scene object that turns a node a quarter turn about the button's up axis on every
// press. It reacts to the pointer going down on its own collider; a press during a turn is ignored.
#pragma once

#include "engine/Component.h"

class RotatorButton : public engine::Component {
  QT_COMPONENT(RotatorButton)
 public:
  // Level setting: the node the button turns.
  engine::Handle<engine::Node> rotateTrans;
  // rotateTrans's parent when the button was created.
  engine::Handle<engine::Node> originalRotateTransParent;
  // The temporary pivot of the current turn, or empty.
  engine::Handle<engine::Node> newParent;
  // The button's local scale when created.
  engine::Vec3 originalScale{1, 1, 1};
  float rotationAngle = 90;
  float rotationTime = 0.3f;
  // A turn is under way.
  bool block = false;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnMouseDown() override;

  engine::Node* GetTransform() const { return GetNode(); }

 private:
  void OnTurnComplete(engine::Quat finalRotation);
};
