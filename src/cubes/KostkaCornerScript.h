// A corner piece of a block or block group. Its box collider is switched with the group; a sign
// below the corner takes its shape from the corner's pair type.
#pragma once

#include "cubes/IKlocekMaterial.h"
#include "engine/Component.h"
#include "flow/Enums.h"

namespace engine {
class BoxCollider;
}
class SignScript;

class KostkaCornerScript : public engine::Component, public IKlocekMaterial {
  QT_COMPONENT(KostkaCornerScript)
 public:
  // --- fields, in declaration order ---
  // The corner's pair sign; nothing in the game sets it, so it stays empty unless a level does.
  engine::Handle<SignScript> sign;
  // The sign shape of the corner.
  EPairType pairType{};
  bool wasCheckedForDuplicates = false;
  // The box collider on this node, taken when created.
  engine::Handle<engine::BoxCollider> collider;
  // Level setting.
  bool neverCollide = false;

  void Fields(engine::FieldVisitor& v) override;
  // Takes the box collider and tags the node as a corner.
  void Awake() override;

  void ActivateCollider();
  void DeactivateCollider();
  EPairType GetPairType() const { return pairType; }
  void SetPairType(EPairType type) { pairType = type; }
  engine::Node* GetTransform() const override { return GetNode(); }
};
