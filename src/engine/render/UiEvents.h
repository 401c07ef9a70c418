// Routes the primary pointer (the first touch, or the left mouse button) to interface buttons.
//
// A press that goes down on an interactable Button (the topmost element under the pointer, see
// ButtonAt) belongs to the interface: the button is pressed (Button::Press) when the pointer is
// released over the same button, as a click; sliding off before the release cancels it. A press
// that goes down anywhere else is not the interface's, whatever it later slides over.
//
// Dispatch() runs once per frame in the pointer-event phase (World::onPointerEvents), before the
// components' Update, so a button's action is in place when the game reads the frame's input.
#pragma once

#include "engine/Object.h"
#include "engine/World.h"

namespace engine {

class Button;

class UiEvents final : public WorldService {
 public:
  explicit UiEvents(World& world) : world_(world) {}

  // Takes this frame's pointer edges: remembers the button a press goes down on, and presses it
  // on a release over it.
  void Dispatch();

  // The current press went down on an interactable button: true from its down frame to its
  // release frame, both included.
  bool IsPressOnInterface() const;

  // The button the current press went down on, or nullptr (also once it is destroyed).
  Button* PressedButton() const;

 private:
  World& world_;
  Handle<Button> pressed_;
  bool pressOnInterface_ = false;
};

}  // namespace engine
