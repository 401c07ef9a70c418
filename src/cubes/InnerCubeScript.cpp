#include "cubes/InnerCubeScript.h"

#include "engine/World.h"

void InnerCubeScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "turnInvisible", turnInvisible);
  engine::Field(v, "colorIndex", colorIndex);
}

void InnerCubeScript::Start() {
  if (turnInvisible) GetWorld()->Destroy(GetNode());
}
