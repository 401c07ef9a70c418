// An edge piece of a block or block group. It tells whether another block's edge lies on the
// same seam (CheckCollision), which refuses a block move.
#pragma once

#include "cubes/IKlocekMaterial.h"
#include "engine/Component.h"
#include "flow/Enums.h"

class KostkaEdgeScript : public engine::Component, public IKlocekMaterial {
  QT_COMPONENT(KostkaEdgeScript)
 public:
  // --- fields, in declaration order ---
  EEdgeType edgeType{};
  // The piece uses the rounded mesh.
  bool isRounded = true;
  // Result of the last CheckCollision().
  bool isCollision = false;
  // Level-authoring flag.
  bool wasCheckedForDuplicates = false;
  // The piece belongs to a pillar (its grandparent carries the pillar component).
  bool isPillar = false;
  // Level setting: the piece never reports a collision.
  bool neverCollide = false;

  void Fields(engine::FieldVisitor& v) override;
  // Tags the node as an edge on the collider-base layer; a pillar's edge switches its box
  // collider off.
  void Awake() override;

  // Recomputes isCollision: set when a short ray across the piece (from 0.25 units out along its
  // x axis, back over 0.5 units) hits another node tagged as an edge.
  void CheckCollision();
  bool IsCollision() const { return isCollision; }
  engine::Node* GetTransform() const override { return GetNode(); }
  EEdgeType GetEdgeType() const { return edgeType; }
  void SetEdgeType(EEdgeType type) { edgeType = type; }
};
