// The boot component; for now only the marker that the game was booted.
#include "flow/BootstrapScript.h"

#include "engine/CachedInstance.h"
#include "engine/World.h"

engine::Handle<BootstrapScript> BootstrapScript::instance;

void BootstrapScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "allLevelNames", allLevelNames);
}

BootstrapScript* BootstrapScript::Get() { return engine::CachedInstance(instance); }
