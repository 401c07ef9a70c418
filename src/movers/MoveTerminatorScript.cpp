// End stop: hides its mesh and settles its stopping distance on the first frame.
#include "movers/MoveTerminatorScript.h"

#include "engine/Node.h"
#include "engine/render/MeshRenderer.h"

void MoveTerminatorScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "meshRenderer", meshRenderer);
  engine::Field(v, "isHalf", isHalf);
  engine::Field(v, "moveDistance", moveDistance);
}

void MoveTerminatorScript::Start() {
  meshRenderer = GetComponent<engine::MeshRenderer>();
  if (engine::MeshRenderer* r = meshRenderer.Get()) r->SetEnabled(false);
  moveDistance = isHalf ? CUBE_LENGTH * 0.5f : CUBE_LENGTH;
}

namespace {
void Shift(engine::Node* node, engine::Vec3 axis) { node->SetPosition(node->Position() + axis * MoveTerminatorScript::CUBE_LENGTH); }
}  // namespace

void MoveTerminatorScript::MoveUp() { Shift(GetNode(), -GetNode()->Up()); }
void MoveTerminatorScript::MoveDown() { Shift(GetNode(), GetNode()->Up()); }
void MoveTerminatorScript::MoveLeft() { Shift(GetNode(), -GetNode()->Forward()); }
void MoveTerminatorScript::MoveRight() { Shift(GetNode(), GetNode()->Forward()); }
