// A cube: a group of sides that the player turns by dragging across one of them. A drag turn
// inserts a temporary pivot node at the turning node (rotateTrans), follows the finger every
// frame about the chosen axis, and on release snaps the pivot to a quarter turn with a short
// eased tween; when the snap ends the turning node goes back to its old parent and the level is
// re-examined. Cubes of one family (a head and its members) are swept for collisions before a
// member turns, and the drag is clamped to the limits found.
//
// Angles are degrees; pointer positions are viewport coordinates (fractions of the screen).
#pragma once

#include "cubes/IAnimable.h"
#include "engine/Component.h"
#include "engine/Tween.h"
#include "flow/Enums.h"

#include <vector>

class SideScript;
class EdgeFillContainer;
class PairConnectorScript;
class SignPillarScript;

class KostkaScript : public engine::Component, public IAnimable {
  QT_COMPONENT(KostkaScript)
 public:
  // --- fields, in declaration order ---
  // Level setting: the node that turns; everything below it turns with it. Required.
  engine::Handle<engine::Node> rotateTrans;
  // The parent of rotateTrans when the cube was created.
  engine::Handle<engine::Node> originalRotateTransParent;
  // The temporary pivot of the current turn, or empty.
  engine::Handle<engine::Node> newParent;
  // Local scale of the cube node when created.
  engine::Vec3 originalScale{1, 1, 1};
  float rotationAngle = 90;
  // Snap duration (seconds); 1.25 times as long after a single swipe.
  float rotationTime = 0.3f;
  // The sides whose grandparent node is the cube node, in the order found.
  std::vector<engine::Handle<SideScript>> sides;
  // The running snap animation, or inactive.
  engine::Tween snapTween;
  bool isRotationDrag = false;
  ERotationAxis detectedRotationAxis = ERotationAxis::Y_LEFT;
  // Level setting: the cube cannot be turned.
  bool disableRotation = false;
  bool isSnapping = false;
  // A snap is under way; a second snap request is ignored.
  bool block = false;
  // Degrees of turn per viewport unit of finger travel (rotationSpeedMobile once created).
  float rotationSpeed = 700;
  float rotationSpeedMobile = 600;
  // Level setting: the cube hangs on the outside of the cube on its parent node.
  bool isOuterCube = false;
  // The family head, or empty.
  engine::Handle<KostkaScript> parentKostka;
  // Level setting: this cube heads a family.
  bool isSuperParent = false;
  // Level setting: a family head collects its members below rotateTrans instead of its own node.
  bool getKostkasFromRotatorTransform = false;
  // Level settings: a one-sided cube; a cube whose sides slide on beams instead of turning.
  bool isOneSide = false;
  bool isMovable = false;
  // A family head's members (itself included when it collects from its own node).
  std::vector<engine::Handle<KostkaScript>> kostkas;
  // The pair connectors below the cube node, collected when created.
  std::vector<engine::Handle<PairConnectorScript>> pairConnectors;
  // The sign pillars below the cube node, collected when created.
  std::vector<engine::Handle<SignPillarScript>> signPillars;
  // Collision limits of the current turn, in the sense of the axis and against it; 360 or more
  // means free.
  float maxRotationAngle = 360;
  float maxRotationAngleOpposite = 360;
  // The axis is Y_LEFT, X_DOWN or Z_DOWN, whose finger travel gives negative angles.
  bool revertRotationDetectionSigns = false;
  std::vector<engine::Handle<EdgeFillContainer>> edgeFills;
  // The side's press position of the current turn (viewport).
  engine::Vec3 firstTouchDownPosition{0, 0, 0};
  // Finger movement of the last frame that moved more than distanceFrequency.
  engine::Vec3 lastDirection{0, 0, 0};
  // Pointer position (viewport) at the previous frame of the turn.
  engine::Vec3 lastTouchPosition{0, 0, 0};
  // Movement per frame (viewport) below which a reversal is not tested.
  float distanceFrequency = 0.005f;
  // +1 or -1: the sense in which finger travel adds to the angle.
  float changeAngleSign = 1;
  // The angle applied to the pivot this frame.
  float angle = 0;
  // The drag has reversed an odd number of times.
  bool signChanged = false;
  // Finger travel in degrees since the last 90.
  float totalAngleCounter = 0;
  // The drag has neither reversed nor travelled 90 degrees.
  bool isSingleSwipe = true;
  // The drag has not yet travelled 30 degrees.
  bool isFirstRotation = true;
  // No frame of the drag has yet moved the angle by more than 1 degree.
  bool wasNoRotationInUpdate = true;
  // Accumulated target angle of the drag, and the smoothed angle that follows it.
  float destAngle = 0;
  float currentAngle = 0;

  void Fields(engine::FieldVisitor& v) override;

  // --- lifecycle ---
  void Awake() override;
  void Start() override;
  // While a drag turn runs: one RotateByDrag step per frame.
  void Update() override;

  // --- IAnimable ---
  engine::Vec3 GetOriginalScale() const override { return originalScale; }
  engine::Node* GetTransform() const override { return GetNode(); }

  // --- queries ---
  bool IsRotating() const { return isRotationDrag; }
  bool IsOuterCube() const { return isOuterCube; }
  KostkaScript* GetParentKostka() const { return parentKostka.Get(); }
  bool IsOneSide() const { return isOneSide; }
  // With a family head: whether any member of the head's family snaps; else whether any of
  // this cube's own kostkas snaps.
  bool IsAnyChildSnapping() const;
  bool IsAnyChildSnappingFromParentKostka() const;
  // Whether any member of kostkas, or this cube, is turning by drag or snapping.
  bool IsAnyChildRotatingOrSnappingFromParentKostka() const;

  // --- the turn ---
  // isRotationDragIn true: starts a drag turn about detectedRotationAxisIn, the pointer now at
  // touchDownPositionIn, the side pressed at firstTouchDownPositionIn. False: ends the drag and
  // snaps (the axis is not used). Refused while rotation is disabled, the family snaps, or the
  // cube snaps.
  void UpdateRotation(SideScript* sideScriptIn, ERotationAxis detectedRotationAxisIn, bool isRotationDragIn,
                      engine::Vec3 touchDownPositionIn, engine::Vec3 firstTouchDownPositionIn);
  // One step of the drag turn. justSnap: the quick-flick step of a release, which sets the
  // pivot to 2 degrees in the drag's current sense.
  void RotateByDrag(bool justSnap);
  // StartRotating of the first side whose facing decides the outer cube's axis.
  void StartRotatingByOuterSide(float radAngleIn, engine::Vec3 touchDownPositionIn);
  void ShowArrowsByOuterSide(bool state);
  void ShowAllArrowsByOuterSide(bool state);

  // --- snapping (the end of a turn) ---
  // Starts the snap tween of the pivot to the chosen quarter turn.
  void Snap();
  // Target of a snap for a read-back angle in [0, 360): the nearest quarter turn, or after a
  // single swipe (overSnap) the next one in the swipe's sense.
  static float DetectSnapAngle(float degAngle, bool overSnap);
  // Ends the turn; the argument is not used.
  void OnSnapComplete(engine::Quat calculatedRotation);
  // On a family head: how far `outerKostka` may turn about the axis before it would pass through
  // another cube's inner body (30-degree sweep about this head); 360 when free.
  float DetectRotationCollisionInDirectionParentKostka(ERotationAxis detectedRotationAxisIn,
                                                       KostkaScript* outerKostka);
  // Turns a free sweep angle into a limit: 0, 90, 180, 270 or 360.
  static float RoundMaxRotationAngle(float angleIn);
  static ERotationAxis GetOppositeRotationAxis(ERotationAxis detectedRotationAxisIn);
  // The collision clamp of one drag frame: `a` against the limits M (in the axis's sense) and
  // O (against it). Applies only when both are below 360.
  static float ClampToRotationLimits(float a, float m, float o, bool signChanged, bool revertSigns);

  // --- fan-out ---
  void DeselectSelectedKloceksIfAny();
  // Re-tests the connection of each of the cube's pair connectors.
  void CheckPairConnections();
  void AnimateFlexiEdgesOut();
  void AnimateFlexiEdgesIn(float rotationTimeIn);
  // Sign clashes: a turn (or slide) that begins ends them; one that completes checks for new
  // ones. A movable cube works on the signs of its sides, any other cube on the signs of every
  // member in kostkas (empty unless the cube heads a family or the level lists members).
  void DestroySignPillarCollisionOnRotation();
  void CheckSignPillarCollisionOnRotation();

 private:
  // The members whose edge fills and sign pillars a turn affects: the head's family, or the cube.
  std::vector<KostkaScript*> FamilyForTurn();
  // Delta about x of a snap, with the mirror test of read-backs past a quarter turn.
  float SnapDeltaX(engine::Quat pivotRotation, float ex, bool over);
  // The signs whose clashes a turn of this cube ends and checks (see CheckSignPillarCollisionOnRotation).
  std::vector<SignPillarScript*> SignsForClashes() const;
  engine::Vec3 PointerViewport() const;
};
