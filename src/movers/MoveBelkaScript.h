// A beam that movable sides slide along: level piece that the level sequences scale in and out,
// with authoring steps that move it by whole or half cube lengths.
#pragma once

#include "engine/Component.h"

class MoveBelkaScript : public engine::Component {
  QT_COMPONENT(MoveBelkaScript)
 public:
  // One cube length, the distance between neighbouring cube places (world units).
  static constexpr float CUBE_LENGTH = 3.25f;

  // The node's local scale when the component was created.
  engine::Vec3 originalScale{1, 1, 1};

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;

  engine::Vec3 GetOriginalScale() const { return originalScale; }

  // --- authoring steps (level tools): one cube length along -up, +up, -forward, +forward ---
  void MoveUp();
  void MoveDown();
  void MoveLeft();
  void MoveRight();
  // The same by half a cube length.
  void MoveUpHalf();
  void MoveDownHalf();
  void MoveLeftHalf();
  void MoveRightHalf();
};
