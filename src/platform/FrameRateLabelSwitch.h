// Whether the HUD's frame-rate label is on screen: a front end's choice, switched with the F key.
#pragma once

#include "engine/Object.h"

class NewHUDFPS;

namespace engine {
class World;
}

namespace platform {

// The frame-rate label is a measuring aid, not part of play: a player's window starts without it
// (a verbose run starts with it), and F shows or hides it. The label lives in the HUD, which comes
// and goes with the boot flow, so the choice is applied to whatever label exists each frame.
class FrameRateLabelSwitch {
 public:
  explicit FrameRateLabelSwitch(bool shown) : shown_(shown) {}

  // Call once per frame after the world's step: reads that frame's F press, then switches the
  // label's node on or off to match. Does nothing while no label exists.
  void Apply(engine::World& world);

  bool Shown() const { return shown_; }

 private:
  bool shown_;
  // The label last found; looked for again only once it is gone.
  engine::Handle<NewHUDFPS> label_;
};

}  // namespace platform
