// A block: a shaped piece that the player takes from the staging area and drops onto cube sides.
// Blocks never move alone: a block's node is a child of its group's node (NadKlocekScript), and
// the group's node (transformToMove) is what the pointer drags. The pressed block runs the grab
// (a 0.07 s snap of the group to the finger, then a drag at the snap target's depth); on release
// the group decides for all its blocks (NadKlocekScript::SendClickUpToKlocki) and each block then
// flies onto its side in two legs or the whole group flies back to the staging area. A block
// standing on a side is lifted 0.25 units out of it and dropped back by taps on the side.
//
// Layout: the block's click targets (KlocekClickScript), edge pieces, sign pillars, pair
// connectors and corners are descendants of its node; its forward axis points into the side it
// will stand on. Screen positions are pixels with the depth in world units as z; offsets passed
// to the release (raycastPositionDelta) are world vectors.
//
// The block counts as placed exactly when sideKlocekIsOn is set.
#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"
#include "flow/Enums.h"

#include <vector>

class ColliderBaseScript;
class CollidersBaseScript;
class GenerationIndicator;
class KlocekClickScript;
class MeshConnectorEdge;
class MiniCubeScript;
class MiniKlocekMeshConnectorFirst;
class MiniKlocekScript;
class NadKlocekScript;
class SideScript;
class PairConnectorScript;
class KostkaEdgeScript;
class SignPillarScript;

class KlocekScript : public engine::Component {
  QT_COMPONENT(KlocekScript)
 public:
  // --- fields, in declaration order ---
  // The click targets among the descendants (first frame).
  std::vector<engine::Handle<KlocekClickScript>> clickScripts;
  // Grabbed by the pointer, or lifted out of its side.
  bool isSelected = false;
  // Local scale, world rotation (the rotation to return to), first frame.
  engine::Vec3 originalScale{1, 1, 1};
  engine::Quat originalRotation{1, 0, 0, 0};
  // The block has landed on a side.
  bool isOnSide = false;
  // The mini-cubes among the descendants (first frame).
  std::vector<engine::Handle<MiniCubeScript>> miniCubes;
  // World position at the first frame, recorded only when no group was assigned beforehand.
  engine::Vec3 originalPosition{0, 0, 0};
  // The parent to return to: the group's node.
  engine::Handle<engine::Node> originalParent;
  // A return to the staging area is running.
  bool isReverting = false;
  // The mini-block meshes among the descendants (first frame).
  std::vector<engine::Handle<MiniKlocekScript>> miniKloceks;
  std::vector<engine::Handle<PairConnectorScript>> pairConnectors;
  // Pixel offsets of the pointer grab, used only by a block without group; mouseYDelta goes back
  // to mouseYDeltaOriginal and mouseXDelta to 0 on every release.
  float mouseYDelta = 120;
  float mouseYDeltaOriginal = 120;
  float mouseXDelta = 0;
  // The group follows the pointer in the per-frame step.
  bool isTouch = false;
  // The block's group (taken from the parent node on the first frame unless the level sets it).
  engine::Handle<NadKlocekScript> nadKlocek;
  // The moved node: the group's node (the block's own node for a block without group).
  engine::Handle<engine::Node> transformToMove;
  // Local position inside the group at the first frame, recorded only when no group was
  // assigned beforehand.
  engine::Vec3 originalLocalPosition{0, 0, 0};
  // Grabbed since the block last came to rest; a release that finds no side reverts only then.
  bool wasClicked = false;
  // Connector edge pieces and first halves of stretchable mesh connectors among the descendants
  // (when created).
  std::vector<engine::Handle<MeshConnectorEdge>> connectorEdges;
  std::vector<engine::Handle<MiniKlocekMeshConnectorFirst>> meshConnectorsFirst;
  // The side the block was last sent to; set exactly while the block counts as placed.
  engine::Handle<SideScript> sideKlocekIsOn;
  // The move onto a side is running.
  bool isMovingToSide = false;
  // The 0.07 s snap of the group to the pointer is running.
  bool isSnappingToFinger = false;
  // A return was asked for during the snap; it starts when the snap ends.
  bool revertAfterSnap = false;
  // Authoring marker, or empty.
  engine::Handle<GenerationIndicator> generationIndicator;
  // A lift or drop tween is running.
  bool isLifting = false;
  // The collider layout's cells (by SetCollidersBase) and the layout itself (when created, again
  // by SetCollidersBase), or empty.
  std::vector<engine::Handle<ColliderBaseScript>> colliders;
  engine::Handle<CollidersBaseScript> collidersBase;
  // The block's edge pieces and sign pillars (when created).
  std::vector<engine::Handle<KostkaEdgeScript>> edges;
  std::vector<engine::Handle<SignPillarScript>> signPillars;
  // The block waits in the staging area.
  bool isOnStaging = true;
  // Index of the staging page that holds the block (set by the page).
  int stagingPage = 0;
  // Level setting: the pillar kind of a pillar block.
  EPillarType pillarType = EPillarType::NONE;
  // World offset from the pointer's world point to the moved node, fixed at the grab.
  engine::Vec3 diffY{0, 0, 0};
  // The moved node's position computed in the last drag step.
  engine::Vec3 moveVectorDest{0, 0, 0};

  void Fields(engine::FieldVisitor& v) override;

  // --- lifecycle ---
  // Collects the edge pieces, sign pillars and the collider layout.
  void Awake() override;
  // Records the original pose and parent, finds the group and the moved node.
  void Start() override;
  // The drag: while isTouch, the moved node follows the pointer.
  void Update() override;

  // --- queries ---
  bool IsSelected() const { return isSelected; }
  bool IsLifting() const { return isLifting; }
  bool IsMovingToSide() const { return isMovingToSide; }
  bool IsOnStaging() const { return isOnStaging; }
  bool IsTouch() const { return isTouch; }
  bool IsSnappingToFinger() const { return isSnappingToFinger; }
  bool IsPillar() const { return pillarType != EPillarType::NONE; }
  EPillarType GetPillarType() const { return pillarType; }
  NadKlocekScript* GetNadKlocek() const;
  SideScript* GetSideKlocekIsOn() const;
  engine::Node* GetTransform() const { return GetNode(); }
  void SetIsSelected(bool state) { isSelected = state; }

  // --- selection and lifting ---
  // The grab of the block's group by the pointer (the press relay passes forceClick false).
  // Ignored while the group returns, during the snap, while the block returns or waits for a
  // return.
  void ClickDown(bool forceClick);
  void OnMouseDownX(bool forceClick);
  // End of the 0.07 s snap: the deferred return starts, or the group starts following the
  // pointer; either way the revert button hides.
  void OnSnapToFingerComplete();
  // Follows the pointer (true) or stops (false). Taken only while the dispatcher holds a touch;
  // following starts only while the held press is still this block's own.
  void SetIsTouch(bool state);
  // Lifts (true) or drops (false) a block standing on a side. forceLift false goes through the
  // group, which lifts or drops every block of the group with forceLift true.
  void SetLifted(bool state, bool forceLift);
  // End of a lift or drop tween.
  void OnLiftComplete();
  // Switches every click target's collider (targets on edge pieces stay on).
  void SetTouchEnabled(bool state);
  // The collider layout, recorded when the level has appeared (layout nodes active).
  void SetCollidersBase();
  // The collider layout's node and the block's sign colliders, on / off (placement checks).
  void ActivateCollidersBase();
  void DeactivateCollidersBase();

  // --- release, move to side and revert ---
  // The release: forceClick false asks the group for its decision (which calls back with
  // forceClick true on every block); forceClick true runs this block's own decision.
  void ClickUp(engine::Vec3 raycastPositionDelta, bool forceClick);
  // This block's decision: onto the side found by the side test, or back when none is found.
  void OnMouseUpX(engine::Vec3 raycastPositionDelta);
  // Resets the release state and runs the side test with the world offset.
  SideScript* GetSideToMoveCandidate(engine::Vec3 raycastPositionDelta);
  bool CheckIsSideVisible(engine::Vec3 raycastPositionDelta);
  // The side test: the side under the block's screen point (shifted by the world offset) whose
  // outward axis faces the block, under the pillar rules; nullptr when there is none.
  SideScript* FindSideToMove(engine::Vec3 raycastPositionDelta) const;
  // True when `side` faces this block (its right axis, rounded to one decimal, is minus the
  // block's rounded forward axis).
  bool IsFacedBy(const SideScript& side) const;
  // The placement check with the block held on `sideIn` for the moment; true means refused (a
  // return starts 0.05 s later).
  bool ShouldRevert(SideScript* sideIn);
  // The two-leg move onto a side; the touch lock goes off at the half move.
  void MoveToSide(SideScript* sideIn);
  void EnableTouchLockOnHalfMove();
  void OnMoveComplete(SideScript* sideIn);
  void CheckPairConnections();
  void EnablePairConnectionCollidersState(bool state);
  // Starts the return of the block's group (deferred to the end of a running snap).
  void RevertPosition();
  // The return asked for by the revert button: the lifted blocks sink back, a 0.07 s pause, then
  // the return.
  void RevertByButton();
  // A block of the group saw no side: the group returns and this block lets go of the selection.
  void RevertSomeSidesInvisible();
  void OnRevertComplete();
  void OnRevertRealComplete();
  // Waits 0.05 s, gathers the group's blocks under the group's node, and starts the return.
  engine::Routine RevertPositionCO();

  // --- steps the group runs on each of its blocks ---
  void RemoveFromSideFromNadKlocek();
  void OnBeforeRevertFromNadKlocek(bool isFirstSoRotate);
  void OnRevertCompleteFromNadKlocek();
  void RevertParent();
  void RevertToOriginalLocalPosition();

  // --- authoring (level tools) ---
  void CallPositionXInEditor();
  void CallPositionYInEditor();
  void CallPositionZInEditor();
  void SetGenerationIndicator(GenerationIndicator* indicator);
  // Destroys the generation indicator's node (when there is one), then the block's node, at once.
  void DestroyWithIndicator();

  // Settings of the moves, world units and seconds.
  static constexpr float kSnapTime = 0.07f;
  static constexpr float kSnapAbovePointer = 30.0f;  // pixels between the pointer and the snap target
  static constexpr float kSnapCloser = 5.0f;         // depth units the group comes towards the camera
  static constexpr float kLiftDistance = 0.25f;
  static constexpr float kLiftTime = 0.2f;
  static constexpr float kRestOffset = 0.125f;       // a block rests this far in front of its side
  static constexpr float kHalfMoveOffset = 0.365f;
  static constexpr float kFirstLegTime = 0.2f;
  static constexpr float kSecondLegTime = 0.4f;
  static constexpr float kReturnTime = 0.15f;
  static constexpr float kRevertDelay = 0.05f;
  static constexpr float kSideRayLength = 100.0f;

 private:
  // The moved node, or the block's own node when there is none.
  engine::Node* MovedNode() const;
  // The tween of the lift (outward) or drop (inward) of the block and its connector edges.
  void TweenLiftStep(bool lift);
  // Adds `delta` to the local position (the authoring nudges).
  void NudgeInEditor(engine::Vec3 delta);
  void SetTargetFrameRate(int fps) const;
};
