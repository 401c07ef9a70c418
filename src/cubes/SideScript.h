// A square side of a cube: works out which wall of the cube it faces, turns a press into a tap or
// into a cube rotation (choosing the rotation axis from the drag direction and its own facing),
// and shows the rotation arrows while pressed.
//
// Layout: the side node carries SideScript and its parent's parent is the cube node (KostkaScript).
// Below the side are its press target (SideClickScript, box collider, tag "Side") and its target
// collider (SideTargetCollider, a collider, tag "SideTargetCollider"), optionally its collider
// layout (CollidersBaseScript) and the blocks that stand on it. The side's local x axis is the
// direction it faces.
//
// Pointer positions are viewport coordinates (fractions of the screen width and height); angles
// of the axis tables are radians in, compared in degrees.
#pragma once

#include "engine/Component.h"
#include "flow/Enums.h"

#include <vector>

class CollidersBaseScript;
class KlocekScript;
class KostkaScript;
class MiniCubeScript;
class MovableSideScript;
class PillarScript;
class SideTargetCollider;
class SignPillarScript;

class SideScript : public engine::Component {
  QT_COMPONENT(SideScript)
 public:
  // --- fields ---
  // Current facing: X_BACK (left wall), Z_BACK (right wall), Y_FRONT (top) or BEHIND.
  EDirection facingDirection = EDirection::BEHIND;
  // For a side facing BEHIND: the wall it points directly away from; keeps its last value otherwise.
  EDirection facingBehindDirection = EDirection::BEHIND;
  // The three walls the level camera sees. Fixed.
  float rightWallX = 0, rightWallY = 0, rightWallZ = -1;
  float upWallX = 0, upWallY = 1, upWallZ = 0;
  float leftWallX = -1, leftWallY = 0, leftWallZ = 0;
  bool isTouch = false;     // the side is being pressed
  bool isRotating = false;  // the current press has become a rotation
  // The side's local x axis in world space, each component rounded to one decimal.
  engine::Vec3 currentFacingVector{0, 0, 0};
  // Pointer position at the press (viewport).
  engine::Vec3 touchDownPosition{0, 0, 0};
  engine::Handle<KostkaScript> kostkaParent;
  // The mini-cubes below the side, collected on the first frame.
  std::vector<engine::Handle<MiniCubeScript>> miniCubes;
  // Level setting and state: the blocks standing on the side, in the order they arrived.
  std::vector<engine::Handle<KlocekScript>> kloceksOnSide;
  bool isAnyKlocekSelected = false;
  // The block lifted on this side, or empty.
  engine::Handle<KlocekScript> selectedKlocek;
  // Side of an outer cube: unit direction from the parent cube's centre to this side.
  engine::Vec3 directionToParent{0, 0, 0};
  // Side of an outer cube that points away from the parent cube's centre: its facing decides the
  // rotation axis of the whole outer cube.
  bool rotateAroundThisIfOuterCube = false;
  // The rotation-arrows group shown while the side is pressed, or empty.
  engine::Handle<engine::Node> arrowsHelperGrouop;
  engine::Handle<SideTargetCollider> targetCollider;
  // The movable side on this node, or empty (taken on the first frame).
  engine::Handle<MovableSideScript> movableSide;
  // The next release is swallowed (set by the movable side).
  bool dontProcessUpClick = false;
  // The side's collider layout, or empty: the first one below the side that is not a block's
  // (collider layouts are switched off during play, so they are looked for among inactive nodes).
  engine::Handle<CollidersBaseScript> collidersBase;
  // The pillar marks and the sign pillars below the cube node (the side's grandparent), collected
  // when created.
  std::vector<engine::Handle<PillarScript>> pillars;
  std::vector<engine::Handle<SignPillarScript>> signPillars;
  // The pillar block that the current press should lift (written by the touch dispatcher).
  engine::Handle<KlocekScript> klocekToLiftByPillar;
  // Level setting: a press on this side does not start the movable side.
  bool cancelMovable = false;
  // Divisor of the rotation threshold: 3 while a block is lifted on the side, else 1.
  float takeOutFromSideSensitivityRatio = 1;

  void Fields(engine::FieldVisitor& v) override;

  // --- lifecycle ---
  void Awake() override;
  void Start() override;
  // The drag: turns a held press into a rotation once the pointer has moved far enough.
  void Update() override;

  // --- queries ---
  KostkaScript* GetKostkaParent() const { return kostkaParent.Get(); }
  EDirection GetFacingDirection() const { return facingDirection; }
  bool IsRotateAroundThisIfOuterCube() const { return rotateAroundThisIfOuterCube; }
  SideTargetCollider* GetSideTargetCollider() const { return targetCollider.Get(); }
  const std::vector<engine::Handle<SignPillarScript>>& GetSignPillars() const { return signPillars; }
  // The side faces one of the three visible walls.
  bool IsActive() const { return facingDirection != EDirection::BEHIND; }
  bool IsVisibleForPillarOnRotationCube() const { return IsActive(); }
  // Whether this side's target collider is the nearest side target on the main camera's ray
  // through it (cast over 100 world units on the default layers).
  bool IsVisible() const;
  // Whether a pillar mark of the given type stands on the cube.
  bool HasPillarOfType(EPillarType pillarType) const;

  // --- facing ---
  // Stores DetectFacingDirection() in facingDirection; for a side of an outer cube also updates
  // directionToParent and rotateAroundThisIfOuterCube.
  void UpdateFacingDirection();
  // Compares the rounded local x axis with the wall vectors (exact, component by component; a
  // later match overrides an earlier one). Writes currentFacingVector and, for BEHIND,
  // facingBehindDirection when the axis is a negated wall vector.
  EDirection DetectFacingDirection();

  // --- blocks on the side ---
  // Appends the block unless it is there already.
  void AddKlocekOnSide(KlocekScript* klocek);
  void RemoveKlocekFromSide(KlocekScript* klocek);
  // A block (not nullptr) is refused while it or its group is moving to a side.
  void SetSelectedKlocek(KlocekScript* klocek);
  void SetKlocekToLiftByPillar(KlocekScript* klocek);
  // Lowers the block lifted on this side, if any, and clears the selection.
  void DeselectSelectedKlocek();
  void SetDontProcessUpClick(bool state) { dontProcessUpClick = state; }
  // Marks the side's press target for moving (presses become non-clicks).
  void EnableForMove();
  // Reshapes the side's press target for a cube that cannot be turned.
  void DisableCollider();
  // Switches the side's collider layout (and those of its blocks) on or off.
  void ActivateCollidersBase();
  void DeactivateCollidersBase();

  // --- press and release ---
  // The side is pressed. processClick false: the cube cannot be turned, so the press only serves
  // the blocks on the side and the movable side.
  void OnMouseDownX(bool processClick);
  // The side is released: ends a rotation (the cube snaps) or confirms a tap.
  void OnMouseUpX(bool processClick);
  void ClickDown(bool processClick) { OnMouseDownX(processClick); }
  void ClickUp(bool processClick);
  // The tap action: lifts and lowers the blocks on the side in turn.
  void OnClickConfirmed(bool forcePillarLiftClick);

  // --- rotation ---
  // Picks the axis from the drag angle (radians, atan2(dy, dx) in viewport coordinates) and the
  // side's facing, and starts the cube's drag turn.
  void StartRotating(float radAngle, engine::Vec3 touchDownPositionIn);
  // The axis tables of the left and right walls (band set chosen by this side's own facing,
  // directionIn deciding X or Z for the up and down bands) and of the top.
  ERotationAxis DetectRotationAxisLeftRightWall(float radAngle, EDirection directionIn) const;
  ERotationAxis DetectRotationAxisUpWall(float radAngle) const;

  // --- arrows ---
  // Shows (creates from the level's templates) or hides the rotation arrows of this side and the
  // highlights of every side that turns with it.
  void ShowArrows(bool state);

 private:
  // A block is lifted on this side (selectedKlocek set).
  bool HasLiftedKlocek() const { return static_cast<bool>(selectedKlocek); }
  // Hides the arrows the way the side's cube shows them (through the outer side for an outer cube).
  void HideArrows();
  engine::Vec3 PointerViewport() const;
};
