// The first tutorial finger: a finger sprite that keeps tapping one block standing on a side,
// to show that a tap takes it out, until that block has left its place.
//
// Level content: the finger's node, turned towards the camera (local Euler (26.671, 45, 0)), over
// the block; its sprite renderer on the node or below it; `klocek` set to the block, which the
// level puts on its side from the start. At most one per level; levels without one show no hint.
//
// Life: silent for the first 7 s of game time after the level was loaded; then a tap every
// 4.1 s (FingerTap.h); hidden while the revert button is shown (the button calls ToggleDisabled
// when it shows and again when it hides); tapping again 2 s after the button hid; silent for good
// from the first frame in which its block is not on a side.
#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"

class KlocekScript;

namespace engine {
class SpriteRenderer;
}

class FingerTutorial : public engine::Component {
  QT_COMPONENT(FingerTutorial)
 public:
  // --- fields, in declaration order ---
  // The finger sprite: the first sprite renderer on the node or below it, taken when created.
  engine::Handle<engine::SpriteRenderer> spriteRenderer;
  // Level setting: no tap starts while set.
  bool isDisabled = false;
  // Level setting: the block the finger points at.
  engine::Handle<KlocekScript> klocek;
  // The block has left its side once; the finger never taps again.
  bool wasKlocekTakenOut = false;
  // A tap is running.
  bool isAnimating = false;
  // The 2 s after the revert button hid, during which no tap starts.
  bool cooldown = false;

  void Fields(engine::FieldVisitor& v) override;

  // Takes the sprite renderer and makes it transparent at once.
  void Awake() override;
  // Starts a tap when the level has run 7 s, the block has not left yet and no cooldown runs;
  // then marks the block taken out when it is not on a side (a missing block counts as gone).
  void Update() override;

  // The finger of the loaded scenes (cached; found again once the cached one is destroyed), or
  // nullptr in a level without one.
  static FingerTutorial* Get();

  // Flips isDisabled. Becoming disabled: the finger's node and sprite tweens are killed, the
  // sprite fades to alpha 0 and the node turns back to its rest pose, both over 0.2 s (a tap
  // under way runs on unseen and still ends in CooldownOff). Becoming enabled: the 2 s cooldown
  // starts. Called by the revert button each time it is shown and each time it is hidden.
  void ToggleDisabled();

  // One tap (FingerTap.h), unless a tap is running or the finger is disabled; its end runs
  // CooldownOff.
  void AnimateClickTouch();
  // The end of a tap: clears isAnimating.
  void CooldownOff();
  // Waits 2 s of game time, then clears cooldown. Starting it again restarts the wait, so each
  // hide of the button gets its full 2 s.
  engine::Routine CooldownAfterCloseOfRevertIcon();

  // Cache of Get().
  static engine::Handle<FingerTutorial> instance;

  // Game time since the level was loaded before the first tap, seconds.
  static constexpr double kFirstTapAfter = 7.0;
  static constexpr float kCooldownTime = 2.0f;

 private:
  void StartCooldown();
};
