// The second tutorial finger: a finger sprite that taps the revert button while the button is
// shown, to show how a lifted block goes back to the staging area.
//
// Level content: the finger's node, turned towards the camera (local Euler (26.671, 45, 0)), where
// the revert button shows (the staging place of the group it is meant for); its sprite renderer
// on the node or below it. At most one per level; levels without one show no hint. It has the
// first finger's fields; `klocek` and `wasKlocekTakenOut` are unused here.
//
// Life: silent until the revert button is shown (the button calls SetVisible); then a tap 0.5 s
// later, and another 2 s after each tap ends, while the button stays shown; hidden at once when
// the button hides (SetInvisible).
#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"

class KlocekScript;

namespace engine {
class SpriteRenderer;
}

class FingerTutorialX : public engine::Component {
  QT_COMPONENT(FingerTutorialX)
 public:
  // --- fields, in declaration order ---
  // The finger sprite: the first sprite renderer on the node or below it, taken when created.
  engine::Handle<engine::SpriteRenderer> spriteRenderer;
  // Level setting: no tap starts while set. SetVisible clears it, SetInvisible sets it.
  bool isDisabled = false;
  // Unused by this finger (the first finger's block).
  engine::Handle<KlocekScript> klocek;
  // Unused by this finger.
  bool wasKlocekTakenOut = false;
  // A tap is running (from its start, delay included, to its end).
  bool isAnimating = false;
  // The 2 s after the button was shown and after each tap, during which no new tap starts.
  bool cooldown = false;

  void Fields(engine::FieldVisitor& v) override;

  // Takes the sprite renderer and makes it transparent at once.
  void Awake() override;
  // Starts a tap while the level's revert button is shown, unless a tap or a cooldown runs.
  void Update() override;

  // The finger of the loaded scenes (cached; found again once the cached one is destroyed), or
  // nullptr in a level without one.
  static FingerTutorialX* Get();

  // The revert button was shown: clears isDisabled, starts a tap (also during a cooldown) and
  // starts the 2 s cooldown.
  void SetVisible();
  // The revert button was hidden: sets isDisabled, kills the finger's node and sprite tweens,
  // fades the sprite to alpha 0 and turns the node back to its rest pose, both over 0.2 s. A tap
  // under way runs on unseen and still ends in CooldownOff.
  void SetInvisible();

  // One tap (FingerTap.h) starting 0.5 s from now, unless a tap is running or the finger is
  // disabled; its end runs CooldownOff.
  void AnimateClickTouch();
  // The end of a tap: the 2 s cooldown starts and isAnimating clears.
  void CooldownOff();
  // Waits 2 s of game time, then clears cooldown. Starting it again restarts the wait.
  engine::Routine CooldownAfterCloseOfRevertIcon();

  // Cache of Get().
  static engine::Handle<FingerTutorialX> instance;

  static constexpr float kTapDelay = 0.5f;
  static constexpr float kCooldownTime = 2.0f;

 private:
  void StartCooldown();
};
