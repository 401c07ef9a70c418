// The revert button: a sprite in the scene shown where a lifted block group belongs in the
// staging area. It grows in when a group is lifted, pulses while shown, and shrinks away when the
// group drops back, a block is grabbed, a movable side slides, the level is solved or the player
// taps elsewhere. Tapping it sends the lifted group back; for 0.3 s after a tap the touch
// dispatcher does not take the selection for stale.
//
// One per level, copied from AssetsHolder::revertKlocekButtonTemplate by the level controller.
// The button's node carries this component and a collider and is tagged "RevertKlocekButton"
// (the dispatcher finds the press target on the hit node itself); its sprite is the first sprite
// renderer among the node's descendants. When created the node moves to the scene root, so its
// local and world poses agree, and parks at 1000 x (1, 1, 1). Tweens target the node.
#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"
#include "input/ITouchable.h"

namespace engine {
class SpriteRenderer;
}

class RevertKlocekButton : public engine::Component, public ITouchable {
  QT_COMPONENT(RevertKlocekButton)
 public:
  // --- fields, in declaration order ---
  // Shown, or growing in.
  bool isVisible = false;
  // The 0.3 s after a tap on the button.
  bool isAfterCloseCooldown = false;
  // The button's sprite; found when created.
  engine::Handle<engine::SpriteRenderer> spriteRenderer;

  void Fields(engine::FieldVisitor& v) override;

  // Detaches the node to the scene root, finds the sprite and parks the node.
  void Awake() override;

  // The button of the loaded scenes (cached; found again once the cached one is destroyed), or
  // nullptr in a level without one.
  static RevertKlocekButton* Get();

  // Shows the button at `startPosition` (world), moved 20 units back along its own forward axis
  // (towards the camera), growing to 0.7 over 0.3 s and then pulsing; the level's tutorial fingers
  // hear of it (FingerTutorial::ToggleDisabled, FingerTutorialX::SetVisible). Called by every
  // block of a group that lifts; only the first call while hidden does anything.
  void AnimateButtonIn(engine::Vec3 startPosition);
  // Hides the button (shrinking to zero over 0.3 s, circular-out, then parked); the level's
  // tutorial fingers hear of it (FingerTutorial::ToggleDisabled, FingerTutorialX::SetInvisible).
  // True when it was visible, and callers then lower the lifted blocks; false, and nothing
  // changes, when hidden.
  bool AnimateButtonOut();

  // --- ITouchable ---
  // Nothing happens on the press.
  void OnClickDown() override {}
  // The tap: the first block of the level controller's selection sends its group back, the
  // button hides, the after-close cooldown starts and the CLICK cue plays.
  void OnClickUp() override;
  engine::Node* GetTransform() override { return GetNode(); }

  bool IsVisible() const { return isVisible; }
  bool IsAfterCloseCooldown() const { return isAfterCloseCooldown; }

  // Parks the node at 1000 x (1, 1, 1).
  void MoveAway();
  // One pulse: a punch of the local scale by a tenth of itself over 2 s (no vibration), then the
  // next pulse. Runs until the node's tweens are killed.
  void PlayLoop();
  void LoopBack() {}

  // Waits 0.3 s of game time, then clears isAfterCloseCooldown.
  engine::Routine AfterCloseCooldownCO();

  // Cache of Get().
  static engine::Handle<RevertKlocekButton> instance;

  static constexpr float kParkedDistance = 1000.0f;   // parked at this many units along (1, 1, 1)
  static constexpr float kTowardsCamera = 20.0f;      // units against the node's forward axis
  static constexpr float kShownScale = 0.7f;
  static constexpr float kGrowTime = 0.3f;
  static constexpr float kShrinkTime = 0.3f;
  static constexpr float kPulseRatio = 0.1f;          // of the present local scale
  static constexpr float kPulseTime = 2.0f;
  static constexpr float kCooldownTime = 0.3f;
  static constexpr float kClickVolume = 0.2f;
  static constexpr float kClickPitch = 0.5f;
};
