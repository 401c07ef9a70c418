// A block: the grab, the drag, lifting and dropping on a side, the release decision of one block,
// the placement check, the move onto a side and every way back to the staging area.
#include "blocks/KlocekScript.h"

#include "audio/AudioConfig.h"
#include "audio/ChordUtil.h"
#include "blocks/KlocekClickScript.h"
#include "blocks/GenerationIndicator.h"
#include "blocks/MeshConnector.h"
#include "blocks/MeshConnectorEdge.h"
#include "blocks/MiniCubeScript.h"
#include "blocks/MiniKlocekMeshConnectorFirst.h"
#include "blocks/MiniKlocekMeshConnectorSecond.h"
#include "blocks/MiniKlocekScript.h"
#include "blocks/RevertKlocekButton.h"
#include "constraints/ColliderBaseScript.h"
#include "constraints/CollidersBaseScript.h"
#include "blocks/NadKlocekScript.h"
#include "constraints/PairConnectorScript.h"
#include "constraints/SignPillarScript.h"
#include "cubes/KostkaEdgeScript.h"
#include "cubes/KostkaScript.h"
#include "cubes/MathHelper.h"
#include "cubes/SideScript.h"
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "flow/GameManagerScript.h"
#include "flow/LayersAndTags.h"
#include "input/TouchManager.h"
#include "presentation/BloomControl.h"
#include "presentation/RipplesContainer.h"

using engine::Vec3;

namespace {

constexpr int kMotionFrameRate = 30;
constexpr int kRestFrameRate = 10;
// Start of the side test's distances ("nothing found yet").
constexpr float kNoDistance = 1000.0f;

void SetSignRenderers(const std::vector<engine::Handle<SignPillarScript>>& signs, bool on) {
  for (const auto& h : signs) {
    SignPillarScript* sign = h.Get();
    if (!sign || sign->rendererDisabled) continue;
    if (auto* r = sign->GetComponentInChildren<engine::MeshRenderer>()) r->SetEnabled(on);
  }
}

// A point given in world space, in the local space of `parent` (world space without one).
Vec3 InSpaceOf(const engine::Node* parent, Vec3 worldPoint) {
  return parent ? parent->InverseTransformPoint(worldPoint) : worldPoint;
}

// The nodes of the connector edge pieces, in tree order.
std::vector<engine::Node*> NodesOf(const std::vector<engine::Handle<MeshConnectorEdge>>& edges) {
  std::vector<engine::Node*> nodes;
  for (const auto& e : edges) {
    if (MeshConnectorEdge* edge = e.Get()) nodes.push_back(edge->GetNode());
  }
  return nodes;
}

// Each bar of a stretchable mesh connector: the MeshConnector under each first half and under
// its pair, where it has one.
template <class Fn>
void ForEachMeshConnector(const std::vector<engine::Handle<MiniKlocekMeshConnectorFirst>>& firsts, Fn fn) {
  for (const auto& h : firsts) {
    MiniKlocekMeshConnectorFirst* first = h.Get();
    if (!first) continue;
    if (MeshConnector* bar = first->GetComponentInChildren<MeshConnector>()) fn(*bar);
    if (MiniKlocekMeshConnectorSecond* second = first->GetPair()) {
      if (MeshConnector* bar = second->GetComponentInChildren<MeshConnector>()) fn(*bar);
    }
  }
}

void SetMeshConnectorsUpdateScale(const std::vector<engine::Handle<MiniKlocekMeshConnectorFirst>>& firsts,
                                  bool state) {
  ForEachMeshConnector(firsts, [state](MeshConnector& bar) { bar.SetUpdateScale(state); });
}

void RevertMeshConnectors(const std::vector<engine::Handle<MiniKlocekMeshConnectorFirst>>& firsts) {
  ForEachMeshConnector(firsts, [](MeshConnector& bar) {
    bar.SetUpdateScale(false);
    bar.RevertOriginalRotationAndPosition();
  });
}

bool AnyCellCollision(const std::vector<engine::Handle<ColliderBaseScript>>& cells) {
  for (const auto& c : cells) {
    if (c && c->IsCollision()) return true;
  }
  return false;
}

void AnimateRevertButtonOut() {
  if (RevertKlocekButton* revert = RevertKlocekButton::Get()) revert->AnimateButtonOut();
}

}  // namespace

void KlocekScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "clickScripts", clickScripts);
  engine::Field(v, "isSelected", isSelected);
  engine::Field(v, "originalScale", originalScale);
  engine::Field(v, "originalRotation", originalRotation);
  engine::Field(v, "isOnSide", isOnSide);
  engine::Field(v, "miniCubes", miniCubes);
  engine::Field(v, "originalPosition", originalPosition);
  engine::Field(v, "originalParent", originalParent);
  engine::Field(v, "isReverting", isReverting);
  engine::Field(v, "miniKloceks", miniKloceks);
  engine::Field(v, "pairConnectors", pairConnectors);
  engine::Field(v, "mouseYDelta", mouseYDelta);
  engine::Field(v, "mouseYDeltaOriginal", mouseYDeltaOriginal);
  engine::Field(v, "mouseXDelta", mouseXDelta);
  engine::Field(v, "isTouch", isTouch);
  engine::Field(v, "nadKlocek", nadKlocek);
  engine::Field(v, "transformToMove", transformToMove);
  engine::Field(v, "originalLocalPosition", originalLocalPosition);
  engine::Field(v, "wasClicked", wasClicked);
  engine::Field(v, "connectorEdges", connectorEdges);
  engine::Field(v, "meshConnectorsFirst", meshConnectorsFirst);
  engine::Field(v, "sideKlocekIsOn", sideKlocekIsOn);
  engine::Field(v, "isMovingToSide", isMovingToSide);
  engine::Field(v, "isSnappingToFinger", isSnappingToFinger);
  engine::Field(v, "revertAfterSnap", revertAfterSnap);
  engine::Field(v, "generationIndicator", generationIndicator);
  engine::Field(v, "isLifting", isLifting);
  engine::Field(v, "colliders", colliders);
  engine::Field(v, "collidersBase", collidersBase);
  engine::Field(v, "edges", edges);
  engine::Field(v, "signPillars", signPillars);
  engine::Field(v, "isOnStaging", isOnStaging);
  engine::Field(v, "stagingPage", stagingPage);
  engine::Field(v, "pillarType", pillarType);
  engine::Field(v, "diffY", diffY);
  engine::Field(v, "moveVectorDest", moveVectorDest);
}

// --- lifecycle ---

void KlocekScript::Awake() {
  mouseYDelta = 120;
  mouseYDeltaOriginal = 120;
  signPillars.clear();
  for (SignPillarScript* s : GetNode()->GetComponentsInChildren<SignPillarScript>()) signPillars.emplace_back(s);
  edges.clear();
  for (KostkaEdgeScript* e : GetNode()->GetComponentsInChildren<KostkaEdgeScript>()) edges.emplace_back(e);
  connectorEdges.clear();
  for (MeshConnectorEdge* e : GetNode()->GetComponentsInChildren<MeshConnectorEdge>()) connectorEdges.emplace_back(e);
  meshConnectorsFirst.clear();
  for (auto* f : GetNode()->GetComponentsInChildren<MiniKlocekMeshConnectorFirst>()) meshConnectorsFirst.emplace_back(f);
  collidersBase = GetComponentInChildren<CollidersBaseScript>();
}

void KlocekScript::Start() {
  engine::Node* self = GetNode();
  miniKloceks.clear();
  for (MiniKlocekScript* m : self->GetComponentsInChildren<MiniKlocekScript>()) miniKloceks.emplace_back(m);
  miniCubes.clear();
  for (MiniCubeScript* m : self->GetComponentsInChildren<MiniCubeScript>()) miniCubes.emplace_back(m);
  originalScale = self->LocalScale();
  originalRotation = self->Rotation();
  originalParent = self->Parent();
  // A level that assigns the group in advance leaves both at zero.
  if (!nadKlocek) {
    originalPosition = self->Position();
    originalLocalPosition = self->LocalPosition();
  }
  clickScripts.clear();
  for (KlocekClickScript* c : GetNode()->GetComponentsInChildren<KlocekClickScript>()) clickScripts.emplace_back(c);
  pairConnectors.clear();
  for (PairConnectorScript* p : GetNode()->GetComponentsInChildren<PairConnectorScript>()) {
    pairConnectors.emplace_back(p);
  }
  if (NadKlocekScript* group = nadKlocek.Get()) originalParent = group->GetNode();
  if (self->Parent() && !nadKlocek) nadKlocek = self->Parent()->GetComponent<NadKlocekScript>();
  transformToMove = nadKlocek ? nadKlocek->GetNode() : self;
}

void KlocekScript::Update() {
  if (!isTouch) return;
  engine::World& world = *GetWorld();
  engine::Camera* cam = engine::Camera::Main(world);
  if (!cam) return;
  engine::Node* moved = MovedNode();
  NadKlocekScript* group = GetNadKlocek();
  const Vec3 anchor = group ? group->GetFingetSnapTargetPosition() : moved->Position();
  const float depth = cam->WorldToScreenPoint(anchor).z;
  const Vec3 pointer = world.Service<engine::Input>().PointerPosition();
  moveVectorDest = cam->ScreenToWorldPoint({pointer.x, pointer.y, depth}) + diffY;
  moved->SetPosition(moveVectorDest);
}

// --- queries ---

NadKlocekScript* KlocekScript::GetNadKlocek() const { return nadKlocek.Get(); }
SideScript* KlocekScript::GetSideKlocekIsOn() const { return sideKlocekIsOn.Get(); }

engine::Node* KlocekScript::MovedNode() const {
  engine::Node* moved = transformToMove.Get();
  return moved ? moved : GetNode();
}

void KlocekScript::SetTargetFrameRate(int fps) const {
  GameManagerScript* gm = GameManagerScript::Get();
  if (gm && gm->dynamicFramerateCap) GetWorld()->Service<engine::Application>().SetTargetFrameRate(fps);
}

// --- selection and lifting ---

void KlocekScript::ClickDown(bool forceClick) {
  NadKlocekScript* group = GetNadKlocek();
  if ((group && group->IsReverting()) || isSnappingToFinger || isReverting || revertAfterSnap) return;
  OnMouseDownX(forceClick);
}

void KlocekScript::OnMouseDownX(bool forceClick) {
  NadKlocekScript* group = GetNadKlocek();
  if (isOnSide && !forceClick) return;
  if (group && group->IsMovingToSide() && !forceClick) return;
  engine::World& world = *GetWorld();
  engine::Camera* cam = engine::Camera::Main(world);
  if (!cam) return;

  wasClicked = true;
  SetTargetFrameRate(kMotionFrameRate);

  engine::Node* moved = MovedNode();
  const bool smaller = group && group->IsSmaller();
  // A shrunk group is measured at full size.
  if (smaller) moved->SetLocalScale({1, 1, 1});

  const Vec3 p = cam->WorldToScreenPoint(moved->Position());
  const Vec3 m = world.Service<engine::Input>().PointerPosition();
  float x = p.x;
  float h = 0;
  if (group) {
    // The anchor comes 30 pixels above the pointer; the group keeps its screen x.
    const float fy = cam->WorldToScreenPoint(group->GetFingetSnapTargetPosition()).y - kSnapAbovePointer;
    h = p.y + (m.y - fy);
  } else {
    // A block without group holds itself by its own pixel offsets.
    x = m.x + mouseXDelta;
    h = m.y + mouseYDelta;
  }
  const Vec3 target = cam->ScreenToWorldPoint({x, h, p.z - kSnapCloser});
  diffY = cam->ScreenToWorldPoint({x, h, p.z}) - cam->ScreenToWorldPoint({m.x, m.y, p.z});
  if (smaller) moved->SetLocalScale(originalScale);

  world.Service<engine::AudioManager>().Play(AudioConfig::CLICK, 0.2f, 0.5f);

  engine::TweenService& tweens = world.Tweens();
  isSnappingToFinger = true;
  if (smaller) engine::TweenLocalScale(tweens, moved, 1.0f, kSnapTime);
  engine::Handle<KlocekScript> self(this);
  engine::TweenPosition(tweens, moved, target, kSnapTime).OnComplete([self] {
    if (KlocekScript* k = self.Get()) k->OnSnapToFingerComplete();
  });

  isSelected = true;
  GameManagerScript* gm = GameManagerScript::Get();
  if (!forceClick && gm) gm->DeselectSelectedKlocekOnKostkas();
  // The connections this block made break at once.
  EnablePairConnectionCollidersState(false);
  if (gm) gm->UpdatePairConnections(GetNode());
}

void KlocekScript::OnSnapToFingerComplete() {
  isSnappingToFinger = false;
  if (revertAfterSnap) {
    revertAfterSnap = false;
    RevertPosition();
  } else {
    SetIsTouch(true);
  }
  AnimateRevertButtonOut();
}

void KlocekScript::SetIsTouch(bool state) {
  TouchManager* touch = TouchManager::Get();
  if (!touch || !touch->IsTouchHeld()) return;
  if (state) {
    // A press released during the snap and followed by another press (on another block, or on
    // nothing) must not hand this group to that press: follow only this block's own press.
    auto* pressed = dynamic_cast<KlocekClickScript*>(touch->clickedSide.Get());
    if (!pressed || pressed->klocekParent.Get() != this) return;
  }
  isTouch = state;
  touch->SetIsDraggingKlocek(state);
}

void KlocekScript::SetLifted(bool state, bool forceLift) {
  NadKlocekScript* group = GetNadKlocek();
  if (isLifting || isReverting) return;
  if (group && group->IsMovingToSide()) return;
  if (group && state == group->IsLifted() && !forceLift) return;

  isSelected = state;
  if (!forceLift && group) {
    // The group lifts or drops every one of its blocks, this one included.
    group->SetLifted(state);
    return;
  }

  engine::World& world = *GetWorld();
  GameManagerScript* gm = GameManagerScript::Get();
  TouchManager* touch = TouchManager::Get();
  if (gm) gm->AddSelectedKlocekOnKostka(isSelected ? this : nullptr);
  if (state) {
    if (RevertKlocekButton* revert = RevertKlocekButton::Get()) {
      revert->AnimateButtonIn(group ? group->GetPositionWithStagingDelta() : GetNode()->Position());
    }
  } else {
    AnimateRevertButtonOut();
  }

  SideScript* side = sideKlocekIsOn.Get();
  auto& audio = world.Service<engine::AudioManager>();
  if (state) {
    SetSignRenderers(signPillars, true);
    audio.Play(AudioConfig::LIFT_UP, 0.15f, 0.8f);
    if (side) side->SetSelectedKlocek(this);
    world.Tweens().Kill(GetNode(), false);
    if (touch) {
      touch->SetLiftingKlocek(true);
      touch->SetLiftingKlocekUp(true);
    }
    isLifting = true;
  } else {
    audio.Play(AudioConfig::LIFT_DOWN, 0.15f, 0.7f);
    isLifting = true;
    if (touch) {
      touch->SetLiftingKlocek(true);
      touch->SetLiftingKlocekDown(true);
    }
    if (side) side->SetSelectedKlocek(nullptr);
    world.Tweens().Kill(GetNode(), false);
  }
  TweenLiftStep(state);
  // The stretchable connectors follow the lift, except on a cube whose sides slide.
  KostkaScript* kostka = side ? side->GetKostkaParent() : nullptr;
  if (!(kostka && kostka->isMovable)) SetMeshConnectorsUpdateScale(meshConnectorsFirst, true);
}

void KlocekScript::TweenLiftStep(bool lift) {
  engine::TweenService& tweens = GetWorld()->Tweens();
  engine::Node* self = GetNode();
  SideScript* side = sideKlocekIsOn.Get();
  engine::Node* space = side ? side->GetNode()->Parent() : self->Parent();
  // Out of the side (against the forward axis) for a lift, back into it for a drop.
  const float sign = lift ? -1.0f : 1.0f;
  const Vec3 target = InSpaceOf(space, self->Position() + sign * kLiftDistance * self->Forward());
  engine::Handle<KlocekScript> handle(this);
  engine::TweenLocalPosition(tweens, self, target, kLiftTime).OnComplete([handle] {
    if (KlocekScript* k = handle.Get()) k->OnLiftComplete();
  });
  for (engine::Node* edge : NodesOf(connectorEdges)) {
    const Vec3 edgeTarget = InSpaceOf(edge->Parent(), edge->Position() + sign * kLiftDistance * edge->Right());
    engine::TweenLocalPosition(tweens, edge, edgeTarget, kLiftTime);
  }
}

void KlocekScript::OnLiftComplete() {
  TouchManager* touch = TouchManager::Get();
  if (touch) touch->SetLiftingKlocek(false);
  if (isSelected) {
    if (touch) touch->SetLiftingKlocekUp(false);
  } else {
    SetSignRenderers(signPillars, false);
    if (touch) touch->SetLiftingKlocekDown(false);
  }
  isLifting = false;
  NadKlocekScript* group = GetNadKlocek();
  if (group && group->IsLifted()) return;
  SetMeshConnectorsUpdateScale(meshConnectorsFirst, false);
}

void KlocekScript::SetTouchEnabled(bool state) {
  for (auto& c : clickScripts) {
    if (c) c->SetEnabled(state);
  }
}

void KlocekScript::SetCollidersBase() {
  collidersBase = GetComponentInChildren<CollidersBaseScript>();
  colliders.clear();
  for (ColliderBaseScript* c : GetNode()->GetComponentsInChildren<ColliderBaseScript>()) colliders.emplace_back(c);
}

void KlocekScript::ActivateCollidersBase() {
  if (CollidersBaseScript* layout = collidersBase.Get()) layout->GetNode()->SetActive(true);
  for (auto& s : signPillars) {
    if (s) s->ActivateCollidersBase();
  }
}

void KlocekScript::DeactivateCollidersBase() {
  if (CollidersBaseScript* layout = collidersBase.Get()) layout->GetNode()->SetActive(false);
  for (auto& s : signPillars) {
    if (s) s->DeactivateCollidersBase();
  }
}

// --- release ---

void KlocekScript::ClickUp(Vec3 raycastPositionDelta, bool forceClick) {
  NadKlocekScript* group = GetNadKlocek();
  if (group && group->IsReverting()) {
    SetIsTouch(false);
    return;
  }
  if (forceClick) {
    OnMouseUpX(raycastPositionDelta);
    return;
  }
  if (group && group->IsMovingToSide()) return;
  if (!group) {
    OnMouseUpX(raycastPositionDelta);
    return;
  }
  group->SendClickUpToKlocki();
  SetIsTouch(false);
}

void KlocekScript::OnMouseUpX(Vec3 raycastPositionDelta) {
  mouseXDelta = 0;
  mouseYDelta = mouseYDeltaOriginal;
  SetIsTouch(false);
  SideScript* side = FindSideToMove(raycastPositionDelta);
  if (side) {
    isSelected = false;
    if (SideScript* previous = sideKlocekIsOn.Get()) {
      previous->RemoveKlocekFromSide(this);
      previous->SetSelectedKlocek(nullptr);
    }
    MoveToSide(side);
    side->AddKlocekOnSide(this);
    sideKlocekIsOn = side;
    return;
  }
  if (wasClicked) {
    RevertPosition();
    isSelected = false;
  }
}

SideScript* KlocekScript::GetSideToMoveCandidate(Vec3 raycastPositionDelta) {
  mouseXDelta = 0;
  mouseYDelta = mouseYDeltaOriginal;
  SetIsTouch(false);
  return FindSideToMove(raycastPositionDelta);
}

bool KlocekScript::CheckIsSideVisible(Vec3 raycastPositionDelta) {
  return FindSideToMove(raycastPositionDelta) != nullptr;
}

bool KlocekScript::IsFacedBy(const SideScript& side) const {
  const Vec3 sideAxis = MathHelper::RoundVector(side.GetNode()->Right(), 1);
  const Vec3 blockAxis = MathHelper::RoundVector(GetNode()->Forward(), 1);
  return sideAxis.x == -blockAxis.x && sideAxis.y == -blockAxis.y && sideAxis.z == -blockAxis.z;
}

SideScript* KlocekScript::FindSideToMove(Vec3 raycastPositionDelta) const {
  engine::World& world = *GetWorld();
  engine::Camera* cam = engine::Camera::Main(world);
  if (!cam) return nullptr;
  const engine::Ray ray = cam->ScreenPointToRay(cam->WorldToScreenPoint(GetNode()->Position() + raycastPositionDelta));
  const auto hits =
      world.Service<engine::PhysicsWorld>().RaycastAll(ray, kSideRayLength, engine::LayerMask::kAllLayers);

  const bool pillar = IsPillar();
  SideScript* best = nullptr;
  float dBest = kNoDistance;
  float dNear = kNoDistance;
  // Hits are taken in report order: for a pillar block the last accepted one wins.
  for (const engine::RaycastHit& hit : hits) {
    if (!hit.node->CompareTag(LayersAndTags::Tag::SIDE_TARGET_COLLIDER)) continue;
    engine::Node* parent = hit.node->Parent();
    SideScript* side = parent ? parent->GetComponent<SideScript>() : nullptr;
    if (!side) continue;
    const bool facing = IsFacedBy(*side);
    if (!pillar && !(hit.distance < dNear)) continue;
    const KostkaScript* kostka = side->GetKostkaParent();
    const bool oneSide = kostka && kostka->IsOneSide();
    const bool movable = kostka && kostka->isMovable;
    if (facing && (!pillar || !oneSide || movable || side->HasPillarOfType(pillarType))) {
      best = side;
      dBest = hit.distance;
    }
    if (!pillar) {
      dNear = hit.distance;
    } else if (best && facing) {
      const KostkaScript* bestKostka = best->GetKostkaParent();
      const bool bestOneSide = bestKostka && bestKostka->IsOneSide();
      if (best->IsVisibleForPillarOnRotationCube() || (bestOneSide && !movable)) dNear = hit.distance;
    }
  }
  return (best && dBest <= dNear) ? best : nullptr;
}

bool KlocekScript::ShouldRevert(SideScript* sideIn) {
  if (!sideIn) return false;
  GameManagerScript* gm = GameManagerScript::Get();
  NadKlocekScript* group = GetNadKlocek();
  engine::Node* self = GetNode();

  // The block is held on the side for the moment of the test.
  const Vec3 before = self->Position();
  self->SetPosition(sideIn->GetNode()->Position() - kRestOffset * self->Forward());
  ActivateCollidersBase();
  sideIn->ActivateCollidersBase();
  for (auto& c : colliders) {
    if (c) c->CheckCollision();
  }
  for (auto& e : edges) {
    if (e) e->CheckCollision();
  }
  for (auto& s : signPillars) {
    if (s) s->CheckCollision();
  }
  if (group) group->ActivateCornerColliders();
  if (gm) gm->CheckCollisionsInSingPillarsOnSides();
  if (group) group->DeactivateCornerColliders();
  sideIn->DeactivateCollidersBase();
  DeactivateCollidersBase();
  self->SetPosition(before);

  // Each objection starts a return; a later start finds the block returning and does nothing.
  bool refused = false;
  auto refuse = [&] {
    StartCoroutine(RevertPositionCO());
    refused = true;
  };
  bool edgeCollision = false;
  for (auto& e : edges) edgeCollision = edgeCollision || (e && e->IsCollision());
  if (edgeCollision) refuse();
  if (gm && gm->IsCollisionsInSingPillarsOnSides()) refuse();
  bool signCollision = false;
  for (auto& s : signPillars) signCollision = signCollision || (s && s->IsCollision());
  if (signCollision) refuse();
  if (AnyCellCollision(colliders)) refuse();
  return refused;
}

// --- the move onto a side ---

void KlocekScript::MoveToSide(SideScript* sideIn) {
  if (!sideIn) return;
  engine::World& world = *GetWorld();
  GameManagerScript* gm = GameManagerScript::Get();
  TouchManager* touch = TouchManager::Get();
  NadKlocekScript* group = GetNadKlocek();

  if (ChordUtil* chord = ChordUtil::Get()) {
    // The block that completes the level's count of placed blocks gets the chord's root.
    const bool isLast = gm && gm->HowManyKlockiInTotal() == gm->HowManyKlockiOnPlaces() + 1;
    world.Service<engine::AudioManager>().Play(chord->GetRandomNoteFromChord(isLast), 1.0f, 1.0f);
  }
  if (gm) gm->BlinkPillarSprites();
  if (engine::Camera* cam = engine::Camera::Main(world)) {
    if (auto* bloom = cam->GetComponent<BloomControl>()) bloom->BlinkBloom();
  }
  if (RipplesContainer* ripples = RipplesContainer::Get()) ripples->StartShockwave(false);
  if (touch) touch->SetTouchLock(true);

  engine::Node* self = GetNode();
  engine::Node* sideNode = sideIn->GetNode();
  engine::Node* space = sideNode->Parent();
  self->SetParent(space, true);
  isMovingToSide = true;
  const Vec3 halfWay = InSpaceOf(space, sideNode->Position() + kHalfMoveOffset * sideNode->Right());
  const Vec3 rest = InSpaceOf(space, sideNode->Position() + kRestOffset * sideNode->Right());

  engine::TweenService& tweens = world.Tweens();
  for (engine::Node* edge : NodesOf(connectorEdges)) {
    const Vec3 back = edge->LocalPosition();
    const Vec3 out = InSpaceOf(edge->Parent(), edge->Position() - kLiftDistance * edge->Right());
    engine::NodeSequence(tweens, edge)
        .Append(engine::TweenLocalPosition(tweens, edge, out, kFirstLegTime))
        .Append(engine::TweenLocalPosition(tweens, edge, back, kSecondLegTime));
  }
  SetMeshConnectorsUpdateScale(meshConnectorsFirst, true);
  if (group) group->SetIsLifted(false);

  engine::Handle<KlocekScript> handle(this);
  engine::Handle<SideScript> side(sideIn);
  // The half-move unlock is the first leg's own completion, so that completing the move at once
  // (a return killing the block's tweens) still releases the touch lock.
  engine::NodeSequence(tweens, self)
      .Append(engine::TweenLocalPosition(tweens, self, halfWay, kFirstLegTime).OnComplete([handle] {
        if (KlocekScript* k = handle.Get()) k->EnableTouchLockOnHalfMove();
      }))
      .Append(engine::TweenLocalPosition(tweens, self, rest, kSecondLegTime))
      .OnComplete([handle, side] {
        if (KlocekScript* k = handle.Get()) k->OnMoveComplete(side.Get());
      });
  isOnStaging = false;
}

void KlocekScript::EnableTouchLockOnHalfMove() {
  if (TouchManager* touch = TouchManager::Get()) touch->SetTouchLock(false);
}

void KlocekScript::OnMoveComplete(SideScript* /*sideIn*/) {
  isMovingToSide = false;
  wasClicked = false;
  isOnSide = true;
  if (SideScript* side = sideKlocekIsOn.Get()) side->SetSelectedKlocek(nullptr);
  SetTargetFrameRate(kRestFrameRate);
  RevertMeshConnectors(meshConnectorsFirst);
  // The cells keep the result of the placement check; they are not tested again here.
  if (AnyCellCollision(colliders) && isOnSide) StartCoroutine(RevertPositionCO());
  if (!isReverting) {
    EnablePairConnectionCollidersState(true);
    CheckPairConnections();
    if (GameManagerScript* gm = GameManagerScript::Get()) gm->CheckLevelFinished();
  }
}

void KlocekScript::CheckPairConnections() {
  for (auto& p : pairConnectors) {
    if (p) p->CheckConnection(true);
  }
}

void KlocekScript::EnablePairConnectionCollidersState(bool state) {
  for (auto& p : pairConnectors) {
    if (p) p->EnableCollider(state);
  }
}

// --- the ways back ---

void KlocekScript::RevertPosition() {
  TouchManager* touch = TouchManager::Get();
  if (isSnappingToFinger) {
    // The return waits for the snap to end.
    if (touch) touch->SetTouchLock(true);
    revertAfterSnap = true;
    return;
  }
  if (isReverting) return;

  engine::World& world = *GetWorld();
  engine::TweenService& tweens = world.Tweens();
  engine::Node* self = GetNode();
  engine::Node* moved = MovedNode();
  NadKlocekScript* group = GetNadKlocek();

  // A running lift or move jumps to its end (its completions run now); the group's own motion
  // is dropped where it is.
  tweens.Kill(self, true);
  if (touch) touch->SetTouchLock(true);
  if (group) group->SendRemoveFromSideToKlocki();
  isReverting = true;
  tweens.Kill(moved, false);
  if (group) group->SendBeforeReverToKlocki();
  if (group && group->IsSmaller()) engine::TweenLocalScale(tweens, moved, NadKlocekScript::SMALL_SCALE, kSnapTime);
  const Vec3 home = group ? group->GetOriginalPosition() : originalPosition;
  engine::Handle<KlocekScript> handle(this);
  engine::TweenPosition(tweens, moved, home, kReturnTime).OnComplete([handle] {
    if (KlocekScript* k = handle.Get()) k->OnRevertComplete();
  });
}

void KlocekScript::OnRevertComplete() {
  if (engine::Node* parent = originalParent.Get()) GetNode()->SetParent(parent, true);
  isReverting = false;
  SetTargetFrameRate(kRestFrameRate);
  isOnSide = false;
  wasClicked = false;
  if (TouchManager* touch = TouchManager::Get()) touch->SetTouchLock(false);
  if (NadKlocekScript* group = GetNadKlocek()) {
    group->SendAfterReverToKlocki();
    group->SetIsLifted(false);
  }
}

void KlocekScript::OnRevertCompleteFromNadKlocek() {
  if (GameManagerScript* gm = GameManagerScript::Get()) gm->ClearSelectedKlocekOnKostkas();
  if (SideScript* side = sideKlocekIsOn.Get()) {
    side->SetSelectedKlocek(nullptr);
    sideKlocekIsOn.Reset();
  }
  engine::Node* self = GetNode();
  if (engine::Node* parent = originalParent.Get()) self->SetParent(parent, true);
  engine::Handle<KlocekScript> handle(this);
  engine::TweenRotationQuat(GetWorld()->Tweens(), self, originalRotation, kReturnTime).OnComplete([handle] {
    if (KlocekScript* k = handle.Get()) k->OnRevertRealComplete();
  });
  self->SetLocalPosition(originalLocalPosition);
  isOnStaging = true;
}

void KlocekScript::OnRevertRealComplete() {
  isReverting = false;
  isSnappingToFinger = false;
  revertAfterSnap = false;
  RevertMeshConnectors(meshConnectorsFirst);
  wasClicked = false;
  isOnSide = false;
}

engine::Routine KlocekScript::RevertPositionCO() {
  co_await engine::WaitSeconds{kRevertDelay};
  if (NadKlocekScript* group = GetNadKlocek()) group->RevertParentBeforeFromSideMove();
  RevertPosition();
}

void KlocekScript::RevertByButton() {
  if (isReverting) return;
  NadKlocekScript* group = GetNadKlocek();
  if (group) {
    group->RevertParentBeforeFromSideMove();
    group->RevertKlockiToOriginalLocalPosition();
  }
  if (!isOnSide) return;

  engine::TweenService& tweens = GetWorld()->Tweens();
  engine::Node* moved = MovedNode();
  const bool smaller = group && group->IsSmaller();
  if (smaller) moved->SetLocalScale(originalScale);
  isSnappingToFinger = true;
  if (smaller) engine::TweenLocalScale(tweens, moved, 1.0f, kSnapTime);
  if (group) group->DeselectKlocki();
  // A short pause in place; its end starts the return like the end of a snap.
  revertAfterSnap = true;
  engine::Handle<KlocekScript> handle(this);
  engine::TweenPosition(tweens, moved, moved->Position(), kSnapTime).OnComplete([handle] {
    if (KlocekScript* k = handle.Get()) k->OnSnapToFingerComplete();
  });
  isSelected = false;
}

void KlocekScript::RevertSomeSidesInvisible() {
  RevertPosition();
  isSelected = false;
}

// --- steps of the group ---

void KlocekScript::RemoveFromSideFromNadKlocek() {
  if (SideScript* side = sideKlocekIsOn.Get()) side->RemoveKlocekFromSide(this);
}

void KlocekScript::OnBeforeRevertFromNadKlocek(bool isFirstSoRotate) {
  // The further blocks ride along as children of the first.
  if (!isFirstSoRotate) return;
  engine::Node* self = GetNode();
  if (engine::Node* parent = originalParent.Get()) self->SetParent(parent, true);
  engine::TweenService& tweens = GetWorld()->Tweens();
  engine::TweenRotationQuat(tweens, self, originalRotation, kReturnTime);
  engine::TweenLocalPosition(tweens, self, originalLocalPosition, kReturnTime);
}

void KlocekScript::RevertParent() {
  if (engine::Node* parent = originalParent.Get()) GetNode()->SetParent(parent, true);
}

void KlocekScript::RevertToOriginalLocalPosition() {
  engine::TweenService& tweens = GetWorld()->Tweens();
  engine::Node* self = GetNode();
  const Vec3 target = InSpaceOf(self->Parent(), self->Position() + kLiftDistance * self->Forward());
  engine::TweenLocalPosition(tweens, self, target, kSnapTime);
  const std::vector<engine::Node*> edgeNodes = NodesOf(connectorEdges);
  if (edgeNodes.empty()) return;
  engine::Sequence seq = engine::NodeSequence(tweens, self);
  for (engine::Node* edge : edgeNodes) {
    const Vec3 edgeTarget = InSpaceOf(edge->Parent(), edge->Position() + kLiftDistance * edge->Right());
    seq.Join(engine::TweenLocalPosition(tweens, edge, edgeTarget, kSnapTime));
  }
}

// --- authoring ---

namespace {
// One authoring nudge of the local position, in the parent's units.
constexpr float kEditorNudge = 0.125f;
}  // namespace

void KlocekScript::CallPositionXInEditor() { NudgeInEditor({kEditorNudge, 0, 0}); }
void KlocekScript::CallPositionYInEditor() { NudgeInEditor({0, kEditorNudge, 0}); }
void KlocekScript::CallPositionZInEditor() { NudgeInEditor({0, 0, kEditorNudge}); }

void KlocekScript::NudgeInEditor(Vec3 delta) { GetNode()->SetLocalPosition(GetNode()->LocalPosition() + delta); }

void KlocekScript::SetGenerationIndicator(GenerationIndicator* indicator) { generationIndicator = indicator; }

void KlocekScript::DestroyWithIndicator() {
  if (GenerationIndicator* indicator = generationIndicator.Get()) GetWorld()->DestroyImmediate(indicator->GetNode());
  GetWorld()->DestroyImmediate(GetNode());
}
