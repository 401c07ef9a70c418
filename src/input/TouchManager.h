// The touch dispatcher: the one place where the primary pointer becomes a game action. Once per
// frame it reads the pointer, decides what a new press hits (one camera ray, see
// DetectClickDown), forwards the press and the release to that ITouchable, watches the movement
// while the pointer is held, and handles the Escape and X keys. It also carries the input flags
// the block code sets: the touch lock, the block-dragging flag and the lift-animation flags.
// One per level scene, reached through Get().
//
// Distances compared here are of three kinds, never mixed:
//   movement distance  2-D distance between two pointer positions in viewport units (z ignored);
//   ray distance       world units along the camera ray from its start to a hit;
//   screen distance    3-D distance between a node's screen projection (pixels, z its depth in
//                      world units) and the pointer (pixels, z = 0): a farther node has a
//                      larger screen distance at the same pixel offset.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "input/ITouchable.h"

class TouchManager : public engine::Component {
  QT_COMPONENT(TouchManager)
 public:
  // The target of the current press (a side's, a block's or the revert button's); empty
  // between touches.
  engine::Handle<ITouchable> clickedSide;
  // The press target of a pillar block standing on a side that this press will lift; or empty.
  engine::Handle<ITouchable> klocekFoundToLift;
  // Input lock, set by the block code while a block moves or reverts.
  bool isTouchLock = false;
  // A block follows the pointer (set by the block code).
  bool isDraggingKlocek = false;
  // Pointer position at the press, viewport coordinates.
  engine::Vec3 touchDownPosition{0, 0, 0};
  bool foundPillarToLift = false;
  bool foundRevertButtonClick = false;
  // A block's lift or lower animation runs, and which of the two.
  bool isLiftingKlocek = false;
  bool isLiftingKlocekUp = false;
  bool isLiftingKlocekDown = false;
  // One-shot: a press on a side became a rotation; the next SetLiftingKlocek is refused.
  bool pillarRotatingCubeLiftLock = false;
  // A press that began outside the menu is held.
  bool isTouchHeld = false;

  void Fields(engine::FieldVisitor& v) override;
  // The per-frame step (see the .cpp for its ten steps).
  void Update() override;

  // The dispatcher of the loaded scenes (cached; found again once the cached one is destroyed).
  static TouchManager* Get();

  bool IsTouchHeld() const { return isTouchHeld; }
  bool IsTouchLock() const { return isTouchLock; }
  void SetTouchLock(bool state) { isTouchLock = state; }
  void SetIsDraggingKlocek(bool state) { isDraggingKlocek = state; }
  // Refused once (clearing isLiftingKlocek and the lock) while pillarRotatingCubeLiftLock is set.
  void SetLiftingKlocek(bool state);
  void SetLiftingKlocekUp(bool state) { isLiftingKlocekUp = state; }
  void SetLiftingKlocekDown(bool state) { isLiftingKlocekDown = state; }
  // Arms or disarms the one-shot lift lock; clears isLiftingKlocek either way.
  void SerPillarRotatingCubeLiftLock(bool state);

  // Finds the target under the pointer and presses it, unless a target is pressed already.
  // Without includeKlocekOnSideDetectionClick (the late press of a held pointer) only sides are
  // considered.
  void DetectClickDown(bool includeKlocekOnSideDetectionClick);
  // Whether the press lands on a block waiting in the staging area.
  bool DetectKlocekOnStagingClick();
  // Whether the pointer is over an interface element; false unless the menu is visible.
  bool IsPointerOverUIObject();

  // The pointer in viewport coordinates (z = 0).
  engine::Vec3 PointerViewport() const;
  // Screen distance of a world position from the pointer (see above).
  float ScreenDistance(engine::Vec3 worldPosition) const;

  // Cache of Get().
  static engine::Handle<TouchManager> instance;

  // Start values of the distances DetectClickDown minimises ("nothing found yet").
  static constexpr float kNoDistance = 1000.0f;

 private:
  // Step 10: delivers the release as the flags of this press decide.
  void ApplyRelease();
  // When the level's revert button was showing and now hides, the lifted blocks are lowered.
  void HideRevertButtonAndLowerLifted();
  bool IsMenuVisible() const;
  float ClickSensitivity() const;
};
