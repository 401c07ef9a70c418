// Beam stop point: records its scale on its first frame.
#include "movers/MoveBelkaPointScript.h"

#include "engine/Node.h"

void MoveBelkaPointScript::Fields(engine::FieldVisitor& v) { engine::Field(v, "originalScale", originalScale); }

void MoveBelkaPointScript::Start() { originalScale = GetNode()->LocalScale(); }
