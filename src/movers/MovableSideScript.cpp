// Movable side: the press, the decision of the slide's direction and length, the slide and its end.
#include "movers/MovableSideScript.h"

#include "audio/AudioConfig.h"
#include "blocks/RevertKlocekButton.h"
#include "cubes/KostkaScript.h"
#include "cubes/MathHelper.h"
#include "cubes/SideScript.h"
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Layers.h"
#include "engine/Node.h"
#include "engine/Physics.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "flow/GameManagerScript.h"
#include "flow/LayersAndTags.h"
#include "movers/MoveTerminatorScript.h"
#include "movers/MoveTrails.h"

#include <algorithm>
#include <cmath>

using engine::Vec3;

namespace {

void SetTargetFrameRate(engine::World& world, int fps) { world.Service<engine::Application>().SetTargetFrameRate(fps); }

bool DynamicFramerateCap() {
  GameManagerScript* gm = GameManagerScript::Get();
  return gm && gm->dynamicFramerateCap;
}

// a <= x < b
bool InBand(float x, float a, float b) { return x >= a && x < b; }

}  // namespace

void MovableSideScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "isTouch", isTouch);
  engine::Field(v, "touchDownPosition", touchDownPosition);
  engine::Field(v, "facingDirection", facingDirection);
  engine::Field(v, "sideScript", sideScript);
  engine::Field(v, "moveTrails", moveTrails);
}

void MovableSideScript::Start() {
  sideScript = GetComponent<SideScript>();
  moveTrails = GetComponentInChildren<MoveTrails>();
}

// --- press and release ---

void MovableSideScript::OnClickDown(EDirection facingDirectionIn) {
  // One slide at a time: a press while the cube is still sliding would start its slide from a
  // position the cube is only passing through.
  if (IsCubeMoving()) return;
  engine::World& world = *GetWorld();
  if (DynamicFramerateCap()) SetTargetFrameRate(world, 30);
  world.Service<engine::AudioManager>().Play(AudioConfig::CLICK, 0.2f, 0.5f);
  facingDirection = facingDirectionIn;
  isTouch = true;
  touchDownPosition = PointerViewport();
}

void MovableSideScript::OnClickUp() {
  isTouch = false;
  if (SideScript* side = sideScript.Get()) side->SetDontProcessUpClick(false);
}

void MovableSideScript::Update() {
  if (!isTouch) return;
  const Vec3 v = PointerViewport();
  if (MathHelper::Distance2D(v, touchDownPosition) <= MOVE_SENSITIVITY) return;
  // The decision is made once per press, whatever comes of it.
  isTouch = false;

  engine::Node* moved = GetMovedNode();
  if (!moved || IsCubeMoving()) return;
  // The degree conversion of atan2's +-pi lands a hair outside +-180; the table ends there.
  const float angle = std::clamp(std::atan2(v.y - touchDownPosition.y, v.x - touchDownPosition.x) * engine::kRad2Deg,
                                 -180.0f, 180.0f);
  const Vec3 m = DetectMoveVector(facingDirection, angle);
  if (engine::ApproxEqual(m, engine::vec3::zero)) return;
  const float length = CalculateMoveDistance(m);
  if (!(length > MIN_MOVE_DISTANCE)) return;

  engine::World& world = *GetWorld();
  SideScript* side = sideScript.Get();
  KostkaScript* kostka = side ? side->GetKostkaParent() : nullptr;
  if (kostka) kostka->DestroySignPillarCollisionOnRotation();
  if (side) side->SetDontProcessUpClick(true);
  moveTween = engine::TweenPosition(world.Tweens(), moved, moved->Position() + m * length, MOVE_TIME);
  moveTween.OnComplete([self = engine::Handle<MovableSideScript>(this)] {
    if (MovableSideScript* s = self.Get()) s->OnMoveComplete();
  });
  if (MoveTrails* trails = moveTrails.Get()) trails->AnimateTrail(m);
  RevertKlocekButton* revert = RevertKlocekButton::Get();
  if (revert && revert->AnimateButtonOut()) {
    if (GameManagerScript* gm = GameManagerScript::Get()) gm->DeselectSelectedKlocekOnKostkas();
  }
  world.Service<engine::AudioManager>().Play(AudioConfig::MOVE_1_SIDE, 0.3f, 1.0f);
}

// --- the slide ---

Vec3 MovableSideScript::DetectMoveVector(EDirection facing, float a) {
  const Vec3 px{1, 0, 0}, nx{-1, 0, 0}, py{0, 1, 0}, ny{0, -1, 0}, pz{0, 0, 1}, nz{0, 0, -1};
  switch (facing) {
    case EDirection::Z_BACK:
      if (InBand(a, -45, 65)) return px;
      if (InBand(a, 65, 135)) return py;
      if (InBand(a, -115, -45)) return ny;
      return nx;  // 135 to 180 and -180 to -115
    case EDirection::Y_FRONT:
      if (InBand(a, 0, 90)) return px;
      if (InBand(a, -180, -90)) return nx;
      if (InBand(a, -90, 0)) return nz;
      return pz;  // 90 to 180
    case EDirection::X_BACK:
      if (InBand(a, -65, 45)) return nz;
      if (InBand(a, 45, 115)) return py;
      if (InBand(a, -135, -65)) return ny;
      return pz;  // 115 to 180 and -180 to -135
    default:
      return engine::vec3::zero;
  }
}

float MovableSideScript::CalculateMoveDistance(Vec3 moveVector) const {
  engine::Node* moved = GetMovedNode();
  if (!moved) return 0.0f;
  const Vec3 origin = moved->Position();
  const Vec3 sideRight = GetNode()->Right();
  float dPoint = NO_STOP_DISTANCE, dSide = NO_STOP_DISTANCE, dEnd = NO_STOP_DISTANCE;
  auto hits = GetWorld()->Service<engine::PhysicsWorld>().RaycastAll(origin, moveVector, MOVE_RAY_LENGTH,
                                                                     engine::LayerMask::kAllLayers);
  for (const engine::RaycastHit& hit : hits) {
    engine::Node* node = hit.node;
    if (!node) continue;
    const float toNode = engine::Distance(origin, node->Position());
    if (node->CompareTag(LayersAndTags::Tag::MOVE_BELKA_POINT)) {
      if (toNode < dPoint) dPoint = toNode;
    } else if (node->CompareTag(LayersAndTags::Tag::MOVE_TERMINATOR)) {
      const MoveTerminatorScript* stop = node->GetComponent<MoveTerminatorScript>();
      const float d = toNode - (stop ? stop->GetMoveDistance() : CUBE_LENGTH);
      if (d < dEnd) dEnd = d;
    } else if (node->CompareTag(LayersAndTags::Tag::SIDE_TARGET_COLLIDER)) {
      const float d = toNode - CUBE_LENGTH;
      if (d < dSide && MathHelper::CompareVectorsRoundTo(sideRight, node->Right(), 1)) dSide = d;
    }
  }
  if (dPoint < dSide && dPoint < dEnd) return dPoint;
  return dSide < dEnd ? dSide : dEnd;
}

void MovableSideScript::OnMoveComplete() {
  engine::World& world = *GetWorld();
  if (DynamicFramerateCap()) SetTargetFrameRate(world, 10);
  // The tween that calls this is ending: the cube counts as still for the re-tests below.
  moveTween = engine::Tween();
  if (GameManagerScript* gm = GameManagerScript::Get()) gm->UpdatePairConnections(GetNode());
  SideScript* side = sideScript.Get();
  if (KostkaScript* kostka = side ? side->GetKostkaParent() : nullptr) kostka->CheckSignPillarCollisionOnRotation();
  if (side) side->SetDontProcessUpClick(false);
}

// --- queries ---

engine::Node* MovableSideScript::GetMovedNode() const {
  engine::Node* parent = GetNode()->Parent();
  return parent ? parent->Parent() : nullptr;
}

bool MovableSideScript::IsCubeMoving() const {
  engine::Node* moved = GetMovedNode();
  if (!moved) return IsMoving();
  for (const MovableSideScript* side : moved->GetComponentsInChildren<MovableSideScript>(true)) {
    if (side->IsMoving()) return true;
  }
  return false;
}

Vec3 MovableSideScript::PointerViewport() const { return engine::PointerViewportPoint(*GetWorld()); }
