// The boot component; for now only the marker that the game was booted.
#include "flow/BootstrapScript.h"

#include "engine/World.h"

engine::Handle<BootstrapScript> BootstrapScript::instance;

void BootstrapScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "allLevelNames", allLevelNames);
}

BootstrapScript* BootstrapScript::Get() {
  engine::World* world = engine::World::Current();
  if (!world) return nullptr;
  if (!instance || instance->GetWorld() != world) instance = world->FindObjectOfType<BootstrapScript>();
  return instance.Get();
}
