// Registration of the engine's own component types with the component registry.
#pragma once

namespace engine {

// Registers every component the engine itself defines (colliders, camera, renderers, interface
// pieces, the level icon ...) with ComponentRegistry::Instance(). Registering again is harmless.
void RegisterEngineComponents();

}  // namespace engine
