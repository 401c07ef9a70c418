// An end stop of a beam (node tagged "MoveTerminator"): a slide towards it ends moveDistance
// before the stop's node. End stops are invisible in play.
#pragma once

#include "engine/Component.h"

namespace engine {
class MeshRenderer;
}

class MoveTerminatorScript : public engine::Component {
  QT_COMPONENT(MoveTerminatorScript)
 public:
  static constexpr float CUBE_LENGTH = 3.25f;

  // The node's mesh renderer, found and switched off on the first frame.
  engine::Handle<engine::MeshRenderer> meshRenderer;
  // Level setting: a half stop (the slide ends half a cube length before it).
  bool isHalf = false;
  // World units before the stop at which a slide ends; set from isHalf on the first frame.
  float moveDistance = CUBE_LENGTH;

  void Fields(engine::FieldVisitor& v) override;
  void Start() override;

  float GetMoveDistance() const { return moveDistance; }

  // --- authoring steps (level tools): one cube length along -up, +up, -forward, +forward ---
  void MoveUp();
  void MoveDown();
  void MoveLeft();
  void MoveRight();
};
