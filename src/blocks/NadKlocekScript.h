// A block group: the parent node of the blocks (KlocekScript) that the player moves together. Its
// node is what the pointer drags. On release the group decides for all its blocks at once
// (SendClickUpToKlocki): every block lands on a side that faces it, or the whole group goes back
// to its place in the staging area. It also carries the shared state of a lift and of a return,
// the anchor held above the pointer (FingerSnapTargetScript), the spot of the revert button
// (RevertButtonPosition), the reduced size in the staging area and its corners' colliders for the
// placement checks.
//
// Descendants are the node itself and its active descendants.
#pragma once

#include "cubes/IAnimable.h"
#include "engine/Component.h"
#include "flow/Enums.h"

#include <vector>

class KlocekScript;
class KostkaEdgeScript;
class KostkaCornerScript;
class SignPillarScript;
class SideScript;
class FingerSnapTargetScript;
class StagingPage;

class NadKlocekScript : public engine::Component, public IAnimable {
  QT_COMPONENT(NadKlocekScript)
 public:
  // The reduced size of a shrunk group in the staging area.
  static constexpr float SMALL_SCALE = 0.8f;

  // --- fields, in declaration order ---
  // The group's blocks in tree order (first frame, unless the level fills the list); element 0
  // is the group's first block.
  std::vector<engine::Handle<KlocekScript>> klocki;
  // The group's place in the staging area (world), recorded on the first frame.
  engine::Vec3 originalPosition{0, 0, 0};
  // The node's local scale when created.
  engine::Vec3 originalScale{1, 1, 1};
  // The anchor held above the pointer: the first one among the descendants.
  engine::Handle<FingerSnapTargetScript> fingetSnapTarget;
  // The group's blocks are lifted out of their sides.
  bool isLifted = false;
  // Level setting: the group stands in the staging area at SMALL_SCALE.
  bool isSmaller = false;
  // The group is returning to the staging area.
  bool isReverting = false;
  // The material chosen for the group's shade (authoring).
  engine::AssetRef klockiMaterial;
  // Edge pieces, sign-less corners and sign pillars among the descendants (when created).
  std::vector<engine::Handle<KostkaEdgeScript>> edges;
  std::vector<engine::Handle<KostkaCornerScript>> corners;
  std::vector<engine::Handle<SignPillarScript>> signPillars;
  // The staging page on the parent node, or empty (when created).
  engine::Handle<StagingPage> staginPageParent;
  // Level setting: the group's shade.
  EKlocekShade shadeType = EKlocekShade::DEFAULT;

  void Fields(engine::FieldVisitor& v) override;

  // --- lifecycle ---
  void Awake() override;
  void Start() override;

  // --- IAnimable ---
  engine::Vec3 GetOriginalScale() const override { return originalScale; }
  engine::Node* GetTransform() const override { return GetNode(); }

  // --- the release ---
  // The release decision for the whole group, in five phases: the anchor, every block's
  // visibility, the candidate sides, the placement checks, and the outcome (every block moves, or
  // the group returns with the deny cue and a shockwave).
  void SendClickUpToKlocki();
  // Phase 1: the block whose camera ray counts the last of exactly one matching hit per block,
  // and its side; both nullptr when the matching hits do not number the blocks.
  void FindAnchor(KlocekScript*& anchor, SideScript*& anchorSide) const;

  // --- state ---
  // Ignored while a block moves to a side or the group returns; otherwise records the state and
  // lifts or drops every block (SetLifted(state, true)).
  void SetLifted(bool state);
  void SetIsLifted(bool state) { isLifted = state; }
  bool IsLifted() const { return isLifted; }
  bool IsMovingToSide() const;
  // true also switches the touch lock on.
  void SetIsReverting(bool state);
  bool IsReverting() const { return isReverting; }
  bool IsSmaller() const { return isSmaller; }
  EKlocekShade GetShadeType() const { return shadeType; }
  void SetShadeType(EKlocekShade shade) { shadeType = shade; }

  // --- places ---
  // The anchor's world position, or the zero vector without an anchor.
  engine::Vec3 GetFingetSnapTargetPosition() const;
  // Where the revert button is shown for this group.
  engine::Vec3 GetPositionWithStagingDelta() const;
  // Where the group returns to (world): its place in the staging area on its own page, wherever
  // the page stands now (shown or hidden).
  engine::Vec3 GetOriginalPosition() const;
  const std::vector<engine::Handle<KostkaEdgeScript>>& GetAllEdges() const { return edges; }

  // --- fan-out to the blocks, in klocki order ---
  void ActivateCornerColliders();
  void DeactivateCornerColliders();
  void SendRemoveFromSideToKlocki();
  void DeselectKlocki();
  void RevertKlockiToOriginalLocalPosition();
  void RevertParentBeforeFromSideMove();
  // The first and last steps of a return.
  void SendBeforeReverToKlocki();
  void SendAfterReverToKlocki();

  // --- authoring (level tools) ---
  void ChangeKlockiMaterialInEditor();
  void ToggleScale();
  void ReorientToNewMoves();
  void DestroyWithIndicators();

  // Where a group whose klocki the level filled returns to.
  static constexpr engine::Vec3 kFilledListReturnPosition{4.4f, -5.8f, -3.1f};
};
