// One cell of a collider layout: a small box lying over a shape, on while the shape has material
// under it. A block's active cells look a short way ahead for an active cell of anything else;
// such a meeting is an overlap and refuses the block's move.
//
// Layout: the cell node is a direct child of a collider base (CollidersBaseScript), is tagged
// "ColliderBase", lies on a layer of AssetsHolder::collidersLayer, and carries this component, a
// box collider and a mesh renderer (seen only while authoring). The cell is on when its node is
// active. Its forward axis points out of the shape's face, towards what the shape meets.
#pragma once

#include "engine/Component.h"

namespace engine {
class MeshRenderer;
}

class ColliderBaseScript : public engine::Component {
  QT_COMPONENT(ColliderBaseScript)
 public:
  // --- fields, in declaration order ---
  // The cell's renderer (the one on its node, taken when created when not set); switched off when
  // the cell is created.
  engine::Handle<engine::MeshRenderer> meshRenderer;
  // Result of the last CheckCollision().
  bool isCollision = false;

  // The overlap probe: from 0.45 world units in front of the cell back to 0.05 in front of it.
  static constexpr float kProbeStart = 0.45f;
  static constexpr float kProbeLength = 0.4f;

  void Fields(engine::FieldVisitor& v) override;
  // Takes the renderer and switches it off: cells are invisible in play.
  void Awake() override;

  // Recomputes isCollision: set when the probe ray, cast on AssetsHolder::collidersLayer (the
  // "ColliderBase" layer when the level has no AssetsHolder), hits a node tagged "ColliderBase"
  // other than this cell's own. Meaningful while both collider bases involved are switched on.
  void CheckCollision();
  bool IsCollision() const { return isCollision; }
  // Shows or hides the cell's mesh (authoring).
  void ToggleCollider();

 private:
  engine::MeshRenderer* Renderer();
};
