// Beam: records its scale for the level sequences; authoring steps along its own axes.
#include "movers/MoveBelkaScript.h"

#include "engine/Node.h"

void MoveBelkaScript::Fields(engine::FieldVisitor& v) { engine::Field(v, "originalScale", originalScale); }

void MoveBelkaScript::Awake() { originalScale = GetNode()->LocalScale(); }

namespace {
void Shift(engine::Node* node, engine::Vec3 axis, float distance) {
  node->SetPosition(node->Position() + axis * distance);
}
}  // namespace

void MoveBelkaScript::MoveUp() { Shift(GetNode(), -GetNode()->Up(), CUBE_LENGTH); }
void MoveBelkaScript::MoveDown() { Shift(GetNode(), GetNode()->Up(), CUBE_LENGTH); }
void MoveBelkaScript::MoveLeft() { Shift(GetNode(), -GetNode()->Forward(), CUBE_LENGTH); }
void MoveBelkaScript::MoveRight() { Shift(GetNode(), GetNode()->Forward(), CUBE_LENGTH); }
void MoveBelkaScript::MoveUpHalf() { Shift(GetNode(), -GetNode()->Up(), CUBE_LENGTH * 0.5f); }
void MoveBelkaScript::MoveDownHalf() { Shift(GetNode(), GetNode()->Up(), CUBE_LENGTH * 0.5f); }
void MoveBelkaScript::MoveLeftHalf() { Shift(GetNode(), -GetNode()->Forward(), CUBE_LENGTH * 0.5f); }
void MoveBelkaScript::MoveRightHalf() { Shift(GetNode(), GetNode()->Forward(), CUBE_LENGTH * 0.5f); }
