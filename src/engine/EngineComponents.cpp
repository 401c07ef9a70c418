// Registers the engine's own component types.
#include "engine/ComponentRegistry.h"

namespace engine {

void RegisterEngineComponents() {
  [[maybe_unused]] auto& registry = ComponentRegistry::Instance();
  // One line per engine component type, e.g. registry.Register<BoxCollider>();
}

}  // namespace engine
