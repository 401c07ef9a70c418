// The game's component types, registered by name for scene and prefab files.
#include "flow/GameComponents.h"

#include "engine/ComponentRegistry.h"

void RegisterGameComponents() {
  engine::RegisterEngineComponents();
  [[maybe_unused]] auto& registry = engine::ComponentRegistry::Instance();
  // Game components are added here as they are built.
}
