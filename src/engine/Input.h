// Pointer and key input: the primary pointer and the keys as a per-frame record, with edges.
//
// A backend supplies the raw state (pointer down or up, pointer position in pixels, the set of
// keys held) once per frame; Input keeps this frame's and the previous frame's record and
// answers "pressed this frame", "held" and "released this frame" from the two. Input is a world
// service: the world calls OnFrameStart at the start of every frame, before anything reads it,
// so every reader in one frame sees the same answers.
//
// Pixels run from (0, 0) at the bottom-left of the screen to (width, height) at the top-right.
#pragma once

#include "engine/Math.h"
#include "engine/World.h"

#include <bitset>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace engine {

// Keys the game reads: Escape (the back button on phones), the letters and the digits.
enum class Key : int {
  Escape,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
};
inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Digit9) + 1;

// "Escape", "A" ... "Z", "0" ... "9" (exact spelling, as in input scripts).
const char* KeyName(Key key);
std::optional<Key> KeyFromName(std::string_view name);

// What a backend reports for one frame.
struct RawInput {
  bool pointerDown = false;
  Vec2 pointerPosition{0, 0};  // pixels
  std::bitset<kKeyCount> keysDown;

  bool KeyDown(Key k) const { return keysDown.test(static_cast<std::size_t>(k)); }
  void SetKey(Key k, bool down) { keysDown.set(static_cast<std::size_t>(k), down); }
  friend bool operator==(const RawInput&, const RawInput&) = default;
};

// A source of raw input: a window's events, an input script, a test.
class InputBackend {
 public:
  virtual ~InputBackend() = default;
  // The state at the start of the frame now beginning. Called once per frame, and again
  // when Input::Resample is asked for.
  virtual RawInput Sample() = 0;
};

// A backend whose state is set by code: tests, and the headless runner's input-script player.
// The state holds until changed; the pointer and keys stay down until released.
class ScriptedInputBackend final : public InputBackend {
 public:
  RawInput Sample() override { return state_; }

  void SetState(const RawInput& state) { state_ = state; }
  const RawInput& State() const { return state_; }
  void SetPointer(bool down, Vec2 pixels) {
    state_.pointerDown = down;
    state_.pointerPosition = pixels;
  }
  void MovePointer(Vec2 pixels) { state_.pointerPosition = pixels; }
  void PressKey(Key k) { state_.SetKey(k, true); }
  void ReleaseKey(Key k) { state_.SetKey(k, false); }

 private:
  RawInput state_;
};

class Input final : public WorldService {
 public:
  explicit Input(World& world);

  // The backend starts as a ScriptedInputBackend. Replacing it takes effect at the next sample.
  InputBackend& SetBackend(std::unique_ptr<InputBackend> backend);
  InputBackend& Backend() { return *backend_; }
  // The backend when it is the scripted one, else nullptr.
  ScriptedInputBackend* Scripted() { return dynamic_cast<ScriptedInputBackend*>(backend_.get()); }

  // Takes this frame's record: the current one becomes the previous one.
  void OnFrameStart() override;
  // Samples the backend again for the frame already started, keeping the previous record:
  // for a front end that fills its backend after the frame start (in World::onSampleInput).
  void Resample();

  // The primary pointer (the first touch, or the left mouse button).
  bool PointerDown() const { return current_.pointerDown && !previous_.pointerDown; }
  bool PointerHeld() const { return current_.pointerDown; }
  bool PointerUp() const { return !current_.pointerDown && previous_.pointerDown; }
  // Pixels, z = 0.
  Vec3 PointerPosition() const { return {current_.pointerPosition.x, current_.pointerPosition.y, 0.0f}; }

  bool GetKeyDown(Key k) const { return current_.KeyDown(k) && !previous_.KeyDown(k); }
  bool GetKey(Key k) const { return current_.KeyDown(k); }
  bool GetKeyUp(Key k) const { return !current_.KeyDown(k) && previous_.KeyDown(k); }

  const RawInput& Current() const { return current_; }
  const RawInput& Previous() const { return previous_; }

  // When false, only the first touch is tracked (the game switches it off at boot). Backends
  // with touch input read it; the primary pointer is the same either way.
  bool multiTouchEnabled = true;

  // Whether the pointer is over an interface element; false while no hook is installed.
  // The hook gets the pointer position in pixels.
  std::function<bool(Vec3 pointerPixels)> pointerOverUiHook;
  bool IsPointerOverUi() const;

  // The node of the nearest collider under a screen point (pixels) along the main camera's
  // ray, or nullptr. The hook leaves out what pointer events must not see (the ignore-ray-cast
  // layer, triggers when queries skip them). DispatchPointerEvents uses it. It starts as
  // NodeUnderPointer on this input's world; tests may replace it.
  std::function<Node*(Vec3 screenPoint)> pointerRaycastHook;

 private:
  std::unique_ptr<InputBackend> backend_;
  RawInput current_;
  RawInput previous_;
};

// The node of the nearest hit of the main camera's ray through a screen point (pixels), with
// the default query mask (so never the ignore-ray-cast layer) and triggers as the query world
// says; nullptr without a main camera or a hit. Nearest by distance, whatever the hit order.
Node* NodeUnderPointer(World& world, Vec3 screenPoint);

// Pointer events on colliders, for World::onPointerEvents: in a frame where the primary pointer
// went down, casts the main camera's ray through it and calls OnMouseDown on every enabled
// component of the hit node. A component added during those calls waits for the next press.
void DispatchPointerEvents(World& world);

}  // namespace engine
