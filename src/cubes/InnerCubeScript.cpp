// The inner cube's first frame: an invisible one removes itself and the body it draws.
#include "cubes/InnerCubeScript.h"

#include "engine/World.h"

void InnerCubeScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "turnInvisible", turnInvisible);
  engine::Field(v, "colorIndex", colorIndex);
  engine::Field(v, "body", body);
}

void InnerCubeScript::Start() {
  if (!turnInvisible) return;
  if (engine::Node* drawn = body.Get()) GetWorld()->Destroy(drawn);
  GetWorld()->Destroy(GetNode());
}
