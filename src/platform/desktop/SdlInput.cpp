// SDL events to the engine's per-frame input record.
#include "platform/desktop/SdlInput.h"

#include <SDL.h>

#include <algorithm>

namespace desktop {

using engine::Key;
using engine::Vec2;

engine::RawInput SdlInputBackend::Sample() {
  engine::RawInput out = state_;
  if (pressedSinceSample_) out.pointerDown = true;
  out.keysDown |= keysPressedSinceSample_;
  pressedSinceSample_ = false;
  keysPressedSinceSample_.reset();
  return out;
}

void SdlInputBackend::SetWindowSize(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
  windowWidth_ = std::max(1, windowWidth);
  windowHeight_ = std::max(1, windowHeight);
  pixelWidth_ = std::max(1, pixelWidth);
  pixelHeight_ = std::max(1, pixelHeight);
}

Vec2 SdlInputBackend::FromWindow(float x, float y) const {
  const float sx = static_cast<float>(pixelWidth_) / static_cast<float>(windowWidth_);
  const float sy = static_cast<float>(pixelHeight_) / static_cast<float>(windowHeight_);
  return {x * sx, static_cast<float>(pixelHeight_) - y * sy};
}

Vec2 SdlInputBackend::FromTouch(float x, float y) const {
  return {x * static_cast<float>(pixelWidth_), (1.0f - y) * static_cast<float>(pixelHeight_)};
}

void SdlInputBackend::PointerDown(Vec2 pixels) {
  state_.pointerPosition = pixels;
  state_.pointerDown = true;
  pressedSinceSample_ = true;
}

void SdlInputBackend::PointerUp(Vec2 pixels) {
  state_.pointerPosition = pixels;
  state_.pointerDown = false;
}

void SdlInputBackend::ReleaseAll() {
  state_.pointerDown = false;
  state_.keysDown.reset();
  finger_.reset();
}

std::optional<Key> SdlInputBackend::KeyFromSdl(std::int32_t k) {
  if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) return Key::Escape;
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Digit0) + (k - SDLK_0));
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<Key>(static_cast<int>(Key::Digit1) + (k - SDLK_KP_1));
  if (k == SDLK_KP_0) return Key::Digit0;
  return std::nullopt;
}

bool SdlInputBackend::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      // Touches arrive as finger events; their mouse copies are ignored.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || finger_) return true;
      PointerDown(FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || finger_) return true;
      PointerUp(FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || finger_) return true;
      state_.pointerPosition = FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      return true;
    case SDL_FINGERDOWN:
      // The first finger is the pointer; later fingers are not tracked.
      if (finger_) return true;
      finger_ = static_cast<std::int64_t>(e.tfinger.fingerId);
      PointerDown(FromTouch(e.tfinger.x, e.tfinger.y));
      return true;
    case SDL_FINGERMOTION:
      if (finger_ && *finger_ == static_cast<std::int64_t>(e.tfinger.fingerId)) {
        state_.pointerPosition = FromTouch(e.tfinger.x, e.tfinger.y);
      }
      return true;
    case SDL_FINGERUP:
      if (finger_ && *finger_ == static_cast<std::int64_t>(e.tfinger.fingerId)) {
        PointerUp(FromTouch(e.tfinger.x, e.tfinger.y));
        finger_.reset();
      }
      return true;
    case SDL_KEYDOWN:
      if (auto k = KeyFromSdl(e.key.keysym.sym)) {
        if (!e.key.repeat) keysPressedSinceSample_.set(static_cast<std::size_t>(*k));
        state_.SetKey(*k, true);
      }
      return true;
    case SDL_KEYUP:
      if (auto k = KeyFromSdl(e.key.keysym.sym)) state_.SetKey(*k, false);
      return true;
    default:
      return false;
  }
}

}  // namespace desktop
