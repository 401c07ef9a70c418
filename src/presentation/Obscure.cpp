// Moves a subtree's renderers to a later render queue.
#include "presentation/Obscure.h"

#include "engine/render/Renderer.h"

void Obscure::Start() {
  for (engine::Renderer* r : GetNode()->GetComponentsInChildren<engine::Renderer>()) {
    r->material()->renderQueue = kRenderQueue;
  }
}
