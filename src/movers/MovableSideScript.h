// A side of a movable cube that slides instead of turning. A short drag on the side picks one of
// four directions from the drag's viewport angle and the side's facing; the cube (the side's
// grandparent node) then slides in one 0.2 s move up to the nearest stop ahead: a beam point
// (tag "MoveBelkaPoint"), an end stop (tag "MoveTerminator", its moveDistance before it) or a
// side target facing the same way as this side (one cube length before it). When the slide ends
// the level's pair connections and completion are re-tested and the cube's signs are checked
// for clashes.
//
// One slide at a time per cube: while the cube slides, presses on its movable sides are refused.
//
// Lives on a side's node next to its SideScript, which calls the press and release handlers.
// Pointer positions are viewport coordinates; angles are degrees.
#pragma once

#include "engine/Component.h"
#include "engine/Tween.h"
#include "flow/Enums.h"

class MoveTrails;
class SideScript;

class MovableSideScript : public engine::Component {
  QT_COMPONENT(MovableSideScript)
 public:
  // One cube length (world units): a slide ends this far before a side facing the same way.
  static constexpr float CUBE_LENGTH = 3.25f;
  // Pointer travel (viewport units) at which a press decides whether it slides.
  static constexpr float MOVE_SENSITIVITY = 0.03f;
  // Slide time (seconds) and the longest ray the stops are looked for along.
  static constexpr float MOVE_TIME = 0.2f;
  static constexpr float MOVE_RAY_LENGTH = 100.0f;
  // Slide length when nothing stops the slide.
  static constexpr float NO_STOP_DISTANCE = 1000.0f;
  // Slides this short or shorter do not happen.
  static constexpr float MIN_MOVE_DISTANCE = 0.1f;

  // --- fields ---
  // A press on this side is waiting to become a slide.
  bool isTouch = false;
  // Pointer position at the press (viewport).
  engine::Vec3 touchDownPosition{0, 0, 0};
  // The side's facing at the press.
  EDirection facingDirection = EDirection::BEHIND;
  // The side on this node, and the trail effect among the node's descendants (may be empty);
  // both found on the first frame.
  engine::Handle<SideScript> sideScript;
  engine::Handle<MoveTrails> moveTrails;
  // The running slide of the cube, or inactive.
  engine::Tween moveTween;

  void Fields(engine::FieldVisitor& v) override;
  void Start() override;
  // While a press waits: decides, once the pointer has left the MOVE_SENSITIVITY circle, whether
  // and where the cube slides.
  void Update() override;

  // --- press and release (called by the side) ---
  // A press reached the side; facingDirectionIn is the side's facing. Refused while the cube
  // slides.
  void OnClickDown(EDirection facingDirectionIn);
  // Any release on the side.
  void OnClickUp();

  // --- the slide ---
  // The slide direction (a unit world axis) for a side facing `facing` and a drag at `degAngle`
  // (atan2 of the viewport drag, -180 to 180). Zero for a facing that never slides.
  static engine::Vec3 DetectMoveVector(EDirection facing, float degAngle);
  // How far the cube may slide along moveVector before its nearest stop; NO_STOP_DISTANCE when
  // nothing ahead stops it.
  float CalculateMoveDistance(engine::Vec3 moveVector) const;
  // The end of a slide: re-tests the pair connections and the level, checks the sign clashes and
  // clears the side's swallow mark.
  void OnMoveComplete();

  // --- queries ---
  // The node that slides: the side's grandparent, the node of the movable cube.
  engine::Node* GetMovedNode() const;
  // This side's slide is running.
  bool IsMoving() const { return moveTween.IsActive(); }
  // A slide of the cube, started from any of its movable sides, is running.
  bool IsCubeMoving() const;

 private:
  engine::Vec3 PointerViewport() const;
};
