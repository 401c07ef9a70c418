// The inner body of a cube: its fields, and its removal when the level makes it invisible.
#include "cubes/InnerCubeScript.h"

#include "engine/World.h"

void InnerCubeScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "turnInvisible", turnInvisible);
  engine::Field(v, "colorIndex", colorIndex);
}

void InnerCubeScript::Start() {
  if (turnInvisible) GetWorld()->Destroy(GetNode());
}
