// Pointer presses routed to interface buttons.
#include "engine/render/UiEvents.h"

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/render/Button.h"
#include "engine/render/UiRaycast.h"

namespace engine {

namespace {
Button* ButtonUnderPointer(World& world) {
  const Input& input = world.Service<Input>();
  const Screen& screen = world.Service<Screen>();
  const Vec3 p = input.PointerPosition();
  return ButtonAt(world, {p.x, p.y}, {static_cast<float>(screen.width), static_cast<float>(screen.height)});
}
}  // namespace

void UiEvents::Dispatch() {
  const Input& input = world_.Service<Input>();
  if (input.PointerDown()) {
    Button* b = ButtonUnderPointer(world_);
    // A hidden (non-interactable) button lets the press through to the level.
    const bool takes = b && b->IsInteractable() && b->IsActiveAndEnabled();
    pressed_ = takes ? b : nullptr;
    pressOnInterface_ = takes;
  }
  if (input.PointerUp()) {
    Button* b = pressed_.Get();
    pressed_.Reset();
    if (b && ButtonUnderPointer(world_) == b) b->Press();
  }
}

bool UiEvents::IsPressOnInterface() const {
  const Input& input = world_.Service<Input>();
  return pressOnInterface_ && (input.PointerHeld() || input.PointerUp());
}

Button* UiEvents::PressedButton() const { return pressed_.Get(); }

}  // namespace engine
