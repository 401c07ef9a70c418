// Pointer and keys from SDL events: the left mouse button or the first finger as the primary
// pointer, the letters, digits and Escape (the back button, also SDL's AC Back key).
//
// The front end feeds every event through HandleEvent before the frame starts; the world
// samples the backend once at the frame start. A press and release that both fall between two
// samples still show as one frame with the pointer (or key) down, so a quick click is never
// lost at a low frame rate.
#pragma once

#include "engine/Input.h"

#include <cstdint>
#include <optional>

union SDL_Event;

namespace desktop {

class SdlInputBackend final : public engine::InputBackend {
 public:
  engine::RawInput Sample() override;

  // The window's size in screen units and its drawable size in pixels: mouse positions are
  // scaled from the first to the second, and y is turned to run up from the bottom.
  void SetWindowSize(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);

  // True when the event was pointer or key input.
  bool HandleEvent(const SDL_Event& event);

  // Lets go of everything (the window lost focus: releases would never arrive).
  void ReleaseAll();

  // The key an SDL key code stands for, if the game reads it.
  static std::optional<engine::Key> KeyFromSdl(std::int32_t sdlKeycode);

 private:
  void PointerDown(engine::Vec2 pixels);
  void PointerUp(engine::Vec2 pixels);
  engine::Vec2 FromWindow(float x, float y) const;
  engine::Vec2 FromTouch(float x, float y) const;

  engine::RawInput state_;
  bool pressedSinceSample_ = false;
  std::bitset<engine::kKeyCount> keysPressedSinceSample_;
  std::optional<std::int64_t> finger_;  // the finger acting as the pointer
  int windowWidth_ = 1, windowHeight_ = 1;
  int pixelWidth_ = 1, pixelHeight_ = 1;
};

}  // namespace desktop
