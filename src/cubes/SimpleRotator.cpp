// A spinner turning its node about the world up axis.
#include "cubes/SimpleRotator.h"

#include "engine/World.h"

void SimpleRotator::Fields(engine::FieldVisitor& v) { engine::Field(v, "speed", speed); }

void SimpleRotator::Update() {
  GetNode()->Rotate(engine::vec3::up, speed * GetWorld()->GetTime().deltaTime, true);
}
