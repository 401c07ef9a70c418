// Cube turning: drag start through a temporary pivot, the per-frame drag step with reversal and
// smoothing, the collision limits of families, and the snap to a quarter turn on release.
#include "cubes/KostkaScript.h"

#include "audio/AudioConfig.h"
#include "constraints/PairConnectorScript.h"
#include "constraints/SignPillarScript.h"
#include "cubes/EdgeFillContainer.h"
#include "cubes/MathHelper.h"
#include "cubes/SideScript.h"
#include "cubes/TurnPivot.h"
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "flow/GameManagerScript.h"
#include "flow/LayersAndTags.h"
#include "movers/MovableSideScript.h"
#include "movers/MoveTrails.h"

#include <cmath>
#include <string>

using engine::Quat;
using engine::Vec3;

namespace {

// Limits start far above any reachable turn and are lowered by the sweep.
constexpr float kUnlimited = 100000000.0f;
// Smoothing time constant of the applied angle, seconds.
constexpr float kSmoothing = 0.09f;
// A reversal needs this much finger travel in the frame, degrees.
constexpr float kReversalMinTravel = 0.5f;
constexpr float kReversalAngle = 60.0f;
// Frames that turn by more than this count as rotation, degrees.
constexpr float kMinCountedTravel = 1.0f;
// The quick-flick step of a release, degrees.
constexpr float kFlickStep = 2.0f;
// Collision sweep: twelve 30-degree steps around the family head.
constexpr int kSweepSteps = 12;
constexpr float kSweepStep = 30.0f;

bool IsNegativeAxis(ERotationAxis a) {
  return a == ERotationAxis::Y_LEFT || a == ERotationAxis::X_DOWN || a == ERotationAxis::Z_DOWN;
}
bool IsYAxis(ERotationAxis a) { return a == ERotationAxis::Y_LEFT || a == ERotationAxis::Y_RIGHT; }
bool IsXAxis(ERotationAxis a) { return a == ERotationAxis::X_UP || a == ERotationAxis::X_DOWN; }

// Angle of a rotation about a unit axis (its twist), in [0, 360).
float TwistAngle(Quat q, Vec3 axis) {
  const float along = q.x * axis.x + q.y * axis.y + q.z * axis.z;
  return engine::Repeat360(2.0f * std::atan2(along, q.w) * engine::kRad2Deg);
}

void PlayRotateCues(engine::World& world) {
  auto& audio = world.Service<engine::AudioManager>();
  audio.Play(AudioConfig::ROTATE, 1.0f, 0.5f);
  audio.Play(AudioConfig::ROTATE_1, 1.0f, 0.7f);
}

void SetTargetFrameRate(engine::World& world, int fps) {
  world.Service<engine::Application>().SetTargetFrameRate(fps);
}

}  // namespace

void KostkaScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "rotateTrans", rotateTrans);
  engine::Field(v, "originalRotateTransParent", originalRotateTransParent);
  engine::Field(v, "newParent", newParent);
  engine::Field(v, "originalScale", originalScale);
  engine::Field(v, "rotationAngle", rotationAngle);
  engine::Field(v, "rotationTime", rotationTime);
  engine::Field(v, "sides", sides);
  engine::Field(v, "isRotationDrag", isRotationDrag);
  engine::Field(v, "detectedRotationAxis", detectedRotationAxis);
  engine::Field(v, "disableRotation", disableRotation);
  engine::Field(v, "isSnapping", isSnapping);
  engine::Field(v, "block", block);
  engine::Field(v, "rotationSpeed", rotationSpeed);
  engine::Field(v, "rotationSpeedMobile", rotationSpeedMobile);
  engine::Field(v, "isOuterCube", isOuterCube);
  engine::Field(v, "parentKostka", parentKostka);
  engine::Field(v, "isSuperParent", isSuperParent);
  engine::Field(v, "getKostkasFromRotatorTransform", getKostkasFromRotatorTransform);
  engine::Field(v, "isOneSide", isOneSide);
  engine::Field(v, "isMovable", isMovable);
  engine::Field(v, "kostkas", kostkas);
  engine::Field(v, "pairConnectors", pairConnectors);
  engine::Field(v, "signPillars", signPillars);
  engine::Field(v, "maxRotationAngle", maxRotationAngle);
  engine::Field(v, "maxRotationAngleOpposite", maxRotationAngleOpposite);
  engine::Field(v, "revertRotationDetectionSigns", revertRotationDetectionSigns);
  engine::Field(v, "edgeFills", edgeFills);
  engine::Field(v, "firstTouchDownPosition", firstTouchDownPosition);
  engine::Field(v, "lastDirection", lastDirection);
  engine::Field(v, "lastTouchPosition", lastTouchPosition);
  engine::Field(v, "distanceFrequency", distanceFrequency);
  engine::Field(v, "changeAngleSign", changeAngleSign);
  engine::Field(v, "angle", angle);
  engine::Field(v, "signChanged", signChanged);
  engine::Field(v, "totalAngleCounter", totalAngleCounter);
  engine::Field(v, "isSingleSwipe", isSingleSwipe);
  engine::Field(v, "isFirstRotation", isFirstRotation);
  engine::Field(v, "wasNoRotationInUpdate", wasNoRotationInUpdate);
  engine::Field(v, "destAngle", destAngle);
  engine::Field(v, "currentAngle", currentAngle);
}

// --- lifecycle ---

void KostkaScript::Awake() {
  rotationSpeed = rotationSpeedMobile;
  engine::Node* self = GetNode();

  // The pair connectors, edge fills and sign pillars below the cube node.
  pairConnectors.clear();
  for (PairConnectorScript* c : self->GetComponentsInChildren<PairConnectorScript>()) pairConnectors.emplace_back(c);
  edgeFills.clear();
  for (EdgeFillContainer* fill : self->GetComponentsInChildren<EdgeFillContainer>()) edgeFills.emplace_back(fill);
  signPillars.clear();
  for (SignPillarScript* sign : self->GetComponentsInChildren<SignPillarScript>()) signPillars.emplace_back(sign);

  originalRotateTransParent = rotateTrans ? rotateTrans->Parent() : nullptr;
  originalScale = self->LocalScale();

  sides.clear();
  for (SideScript* side : self->GetComponentsInChildren<SideScript>()) {
    engine::Node* parent = side->GetNode()->Parent();
    if (parent && parent->Parent() == self) sides.emplace_back(side);
  }

  GetWorld()->Tweens().SetBackOvershoot(0.9f);

  if (isSuperParent) {
    // The search starts at (and includes) its own node, so a head collecting from its own node is
    // a member of its own family.
    engine::Node* root = getKostkasFromRotatorTransform && rotateTrans ? rotateTrans.Get() : self;
    kostkas.clear();
    for (KostkaScript* member : root->GetComponentsInChildren<KostkaScript>()) {
      kostkas.emplace_back(member);
      member->parentKostka = this;
    }
  }
  if (isOuterCube) {
    engine::Node* parent = self->Parent();
    parentKostka = parent ? parent->GetComponent<KostkaScript>() : nullptr;
  }
}

void KostkaScript::Start() {
  if (disableRotation) {
    for (auto& side : sides) {
      if (!side) continue;
      if (isMovable) {
        side->EnableForMove();
      } else {
        side->DisableCollider();
      }
    }
  }
  // Only movable cubes slide: any other cube drops its trail effect and its movable sides.
  if (!isMovable) {
    engine::World* world = GetWorld();
    if (MoveTrails* trails = GetComponentInChildren<MoveTrails>()) world->Destroy(trails->GetNode());
    for (MovableSideScript* movable : GetNode()->GetComponentsInChildren<MovableSideScript>(true)) world->Destroy(movable);
  }
}

void KostkaScript::Update() {
  if (isRotationDrag) RotateByDrag(false);
}

// --- queries ---

bool KostkaScript::IsAnyChildSnapping() const {
  if (const KostkaScript* head = parentKostka.Get()) return head->IsAnyChildSnappingFromParentKostka();
  return IsAnyChildSnappingFromParentKostka();
}

bool KostkaScript::IsAnyChildSnappingFromParentKostka() const {
  for (auto& member : kostkas) {
    if (member && member->isSnapping) return true;
  }
  return false;
}

bool KostkaScript::IsAnyChildRotatingOrSnappingFromParentKostka() const {
  if (isRotationDrag || isSnapping) return true;
  for (auto& member : kostkas) {
    if (member && (member->isRotationDrag || member->isSnapping)) return true;
  }
  return false;
}

// --- the turn ---

void KostkaScript::UpdateRotation(SideScript* /*sideScriptIn*/, ERotationAxis detectedRotationAxisIn,
                                  bool isRotationDragIn, Vec3 touchDownPositionIn, Vec3 firstTouchDownPositionIn) {
  if (disableRotation) return;
  if (KostkaScript* head = parentKostka.Get(); head && head->IsAnyChildSnapping()) return;
  if (isSnapping) return;

  engine::World* world = GetWorld();
  GameManagerScript* gm = GameManagerScript::Get();

  if (!isRotationDragIn) {
    isRotationDrag = false;
    // A quick flick never turned more than a degree in a frame: measured from the press point it
    // still turns, so that the snap carries it a full quarter turn.
    if (isSingleSwipe && wasNoRotationInUpdate) {
      lastTouchPosition = firstTouchDownPosition;
      if (newParent && !IsAnyChildSnapping()) RotateByDrag(true);
    }
    Snap();
    return;
  }

  isRotationDrag = true;
  if (gm && gm->dynamicFramerateCap) SetTargetFrameRate(*world, 30);
  detectedRotationAxis = detectedRotationAxisIn;
  lastTouchPosition = touchDownPositionIn;
  firstTouchDownPosition = firstTouchDownPositionIn;

  if (KostkaScript* head = parentKostka.Get()) {
    maxRotationAngle = kUnlimited;
    maxRotationAngleOpposite = kUnlimited;
    const ERotationAxis opposite = GetOppositeRotationAxis(detectedRotationAxis);
    for (auto& member : head->kostkas) {
      if (!member || member->GetNode() == head->GetNode()) continue;
      const float l1 = head->DetectRotationCollisionInDirectionParentKostka(detectedRotationAxis, member.Get());
      const float l2 = head->DetectRotationCollisionInDirectionParentKostka(opposite, member.Get());
      if (l1 < maxRotationAngle) maxRotationAngle = l1;
      if (l2 < maxRotationAngleOpposite) maxRotationAngleOpposite = l2;
    }
    if (IsNegativeAxis(detectedRotationAxis)) revertRotationDetectionSigns = true;
  }

  PlayRotateCues(*world);

  if (newParent) world->Tweens().Kill(newParent.Get(), true);
  engine::Node* turning = rotateTrans.Get();
  newParent = CreateTurnPivot(*world, turning, "", turning ? turning->Position() : engine::vec3::zero);

  if (IsNegativeAxis(detectedRotationAxis)) changeAngleSign = -changeAngleSign;

  for (KostkaScript* member : FamilyForTurn()) member->AnimateFlexiEdgesOut();

  RotateByDrag(false);

  if (KostkaScript* head = parentKostka.Get()) {
    head->DestroySignPillarCollisionOnRotation();
  } else {
    DestroySignPillarCollisionOnRotation();
  }
}

void KostkaScript::RotateByDrag(bool justSnap) {
  engine::World* world = GetWorld();
  const Vec3 p = PointerViewport();
  const float d = MathHelper::Distance2D(lastTouchPosition, p);

  if (d > distanceFrequency) {
    const Vec3 v{p.x - lastTouchPosition.x, p.y - lastTouchPosition.y, 0.0f};
    // The first moving frame has no previous movement, so it never reverses.
    if (!engine::ApproxEqual(lastDirection, engine::vec3::zero) && engine::Angle(v, lastDirection) >= kReversalAngle &&
        std::fabs(d * changeAngleSign * rotationSpeed) > kReversalMinTravel) {
      isSingleSwipe = false;
      destAngle = currentAngle;
      changeAngleSign = -changeAngleSign;
      signChanged = !signChanged;
    }
    lastDirection = v;
  }

  // The turn grows with the length of the finger's path whatever its direction; only a reversal
  // changes its sense.
  const float s = d * changeAngleSign * rotationSpeed;
  destAngle += s;
  currentAngle += (destAngle - currentAngle) * world->GetTime().deltaTime / kSmoothing;
  angle = currentAngle;

  float counted = std::fabs(s);
  if (justSnap) {
    // Two degrees in the drag's current sense (the sign of s whenever the finger moved).
    angle = kFlickStep * changeAngleSign;
    counted = kFlickStep;
  }

  if (counted > kMinCountedTravel) {
    totalAngleCounter += counted;
    wasNoRotationInUpdate = false;
    if (isFirstRotation && totalAngleCounter >= 30.0f) {
      isFirstRotation = false;
      if (GameManagerScript* gm = GameManagerScript::Get()) gm->UpdatePairConnectionsOnlyBreak();
      if (KostkaScript* head = parentKostka.Get()) {
        head->DestroySignPillarCollisionOnRotation();
      } else {
        DestroySignPillarCollisionOnRotation();
      }
    }
    if (totalAngleCounter >= 90.0f) {
      PlayRotateCues(*world);
      totalAngleCounter = 0;
      isSingleSwipe = false;
    }
  }

  if (maxRotationAngle < 360.0f && maxRotationAngleOpposite < 360.0f) {
    angle = ClampToRotationLimits(angle, maxRotationAngle, maxRotationAngleOpposite, signChanged,
                                  revertRotationDetectionSigns);
  }

  lastTouchPosition = p;

  engine::Node* pivot = newParent.Get();
  if (!pivot) return;
  // Set, not added: the pivot always shows the whole turn of this drag.
  if (IsYAxis(detectedRotationAxis)) {
    pivot->SetRotation(engine::AngleAxis(-angle, engine::vec3::up));
  } else if (IsXAxis(detectedRotationAxis)) {
    pivot->SetRotation(engine::AngleAxis(angle, engine::vec3::right));
  } else {
    pivot->SetRotation(engine::AngleAxis(-angle, engine::vec3::forward));
  }
}

void KostkaScript::StartRotatingByOuterSide(float radAngleIn, Vec3 touchDownPositionIn) {
  for (auto& side : sides) {
    if (side && side->IsRotateAroundThisIfOuterCube()) {
      side->StartRotating(radAngleIn, touchDownPositionIn);
      return;
    }
  }
}

void KostkaScript::ShowArrowsByOuterSide(bool state) {
  for (auto& side : sides) {
    if (side && side->IsRotateAroundThisIfOuterCube()) side->ShowArrows(state);
  }
}

void KostkaScript::ShowAllArrowsByOuterSide(bool state) {
  for (auto& member : kostkas) {
    if (member) member->ShowArrowsByOuterSide(state);
  }
}

// --- snapping ---

void KostkaScript::Snap() {
  engine::Node* pivot = newParent.Get();
  if (block || !pivot || isSnapping) return;
  isSnapping = true;
  block = true;

  GameManagerScript* gm = GameManagerScript::Get();
  if (isSingleSwipe && gm) gm->UpdatePairConnections(GetNode());

  const Quat q = pivot->LocalRotation();
  const Vec3 e = engine::ToEuler360(q);
  const bool over = isSingleSwipe;
  float dx = 0, dy = 0, dz = 0;
  if (IsYAxis(detectedRotationAxis)) {
    dy = DetectSnapAngle(e.y, over) - e.y;
  } else if (IsXAxis(detectedRotationAxis)) {
    dx = SnapDeltaX(q, e.x, over);
  } else {
    dz = DetectSnapAngle(e.z, over) - e.z;
  }
  const Quat finalRotation = q * engine::Euler(dx, dy, dz);

  // The edge fills work out their final state from the finished orientation.
  pivot->SetLocalRotation(finalRotation);
  for (KostkaScript* member : FamilyForTurn()) member->AnimateFlexiEdgesIn(rotationTime);
  pivot->SetLocalRotation(q);

  const float duration = isSingleSwipe ? rotationTime * 1.25f : rotationTime;
  engine::Handle<KostkaScript> self(this);
  snapTween = engine::TweenLocalRotationQuat(GetWorld()->Tweens(), pivot, finalRotation, duration)
                  .SetEase(engine::Ease::OutCirc)
                  .OnComplete([self, finalRotation] {
                    if (KostkaScript* k = self.Get()) k->OnSnapComplete(finalRotation);
                  });
}

float KostkaScript::SnapDeltaX(Quat q, float ex, bool over) {
  // Near a quarter turn the read-back sits in its gimbal branch and reports x as exactly 90 or
  // 270 whatever the small remainder is; the pivot's own angle about the turn axis is exact there.
  const float m12 = 2.0f * (q.y * q.z - q.w * q.x);
  if (std::fabs(m12) > engine::kGimbalThreshold) {
    const float actual = TwistAngle(q, engine::vec3::right);
    return DetectSnapAngle(actual, over) - actual;
  }

  float dx = DetectSnapAngle(ex, over) - ex;
  // Past a quarter turn the read-back of x runs backwards and y and z read 180: a delta computed
  // from it would turn the wrong way, so it is mirrored (the 0.01 keeps the result off the exact
  // quarter turn, where the read-back would flip again).
  const Vec3 scratch = engine::ToEuler(q * engine::Euler(dx, 0, 0));
  if (MathHelper::Round(scratch.y, 1) == 180.0f && MathHelper::Round(scratch.z, 1) == 180.0f) dx = 0.01f - dx;
  return dx;
}

float KostkaScript::DetectSnapAngle(float degAngle, bool overSnap) {
  const bool over = overSnap && degAngle != 0.0f;
  const float a = degAngle;
  if (a >= 0 && a < 45) return over ? 90.0f : 0.0f;
  if (a >= 45 && a < 135) return 90.0f;
  if (a >= 135 && a < 225) return over ? 270.0f : 180.0f;
  if (a >= 225 && a < 315) return 270.0f;
  if (a >= 315 && a < 360) return over ? 270.0f : 0.0f;
  // Read-backs are normalised into [0, 360) before they get here; anything else stays put.
  return a;
}

void KostkaScript::OnSnapComplete(Quat /*calculatedRotation*/) {
  engine::World* world = GetWorld();
  GameManagerScript* gm = GameManagerScript::Get();

  if (gm) gm->UpdateSideScriptsFacingDirections();
  if (KostkaScript* head = parentKostka.Get()) {
    head->CheckSignPillarCollisionOnRotation();
  } else {
    CheckSignPillarCollisionOnRotation();
  }

  revertRotationDetectionSigns = false;
  block = false;
  isRotationDrag = false;
  signChanged = false;
  destAngle = 0;
  currentAngle = 0;
  totalAngleCounter = 0;
  angle = 0;
  lastDirection = engine::vec3::zero;
  lastTouchPosition = engine::vec3::zero;
  changeAngleSign = 1;
  wasNoRotationInUpdate = true;
  isSingleSwipe = true;
  isFirstRotation = true;

  snapTween.Kill(false);
  snapTween = engine::Tween();

  if (gm && gm->dynamicFramerateCap) SetTargetFrameRate(*world, 10);

  if (newParent) isSnapping = false;
  ReleaseTurnPivot(*world, newParent, rotateTrans.Get(), originalRotateTransParent.Get());

  if (gm) gm->UpdatePairConnections(GetNode());
}

// --- collision limits ---

float KostkaScript::DetectRotationCollisionInDirectionParentKostka(ERotationAxis detectedRotationAxisIn,
                                                                   KostkaScript* outerKostka) {
  GameManagerScript* gm = GameManagerScript::Get();
  if ((gm && gm->isDisableCollisions) || !outerKostka) return 360.0f;

  // The sweep follows the sense in which the pivot turns for that axis.
  Vec3 step{0, 0, 0};
  switch (detectedRotationAxisIn) {
    case ERotationAxis::Y_LEFT: step = {0, kSweepStep, 0}; break;
    case ERotationAxis::Y_RIGHT: step = {0, -kSweepStep, 0}; break;
    case ERotationAxis::X_UP: step = {kSweepStep, 0, 0}; break;
    case ERotationAxis::X_DOWN: step = {-kSweepStep, 0, 0}; break;
    case ERotationAxis::Z_UP: step = {0, 0, -kSweepStep}; break;
    case ERotationAxis::Z_DOWN: step = {0, 0, kSweepStep}; break;
  }

  engine::Node* head = GetNode();
  engine::Node* member = outerKostka->GetNode();
  const Vec3 pivot = head->Position();
  const Vec3 centre = member->Position();
  Vec3 probe = centre + engine::Normalize(centre - pivot);
  auto& physics = GetWorld()->Service<engine::PhysicsWorld>();

  for (int i = 0; i < kSweepSteps; ++i) {
    const Vec3 next = MathHelper::RotatePointAroundPivot(probe, pivot, step);
    const auto hits = physics.RaycastAll(probe, next - probe, engine::Distance(probe, next));
    for (const engine::RaycastHit& hit : hits) {
      if (!hit.node->CompareTag(LayersAndTags::Tag::INNER_CUBE)) continue;
      engine::Node* parent = hit.node->Parent();
      engine::Node* grandparent = parent ? parent->Parent() : nullptr;
      // The member's own body, and the bodies of cubes hanging directly on the head, do not block.
      if (parent == member || grandparent == head) continue;
      return RoundMaxRotationAngle(kSweepStep * static_cast<float>(i - 1));
    }
    probe = next;
  }
  return 360.0f;
}

float KostkaScript::RoundMaxRotationAngle(float angleIn) {
  const float r = MathHelper::Round(angleIn, 1);
  if (r == 30.0f) return 0.0f;
  if (r == 120.0f) return 90.0f;
  if (r == 210.0f) return 180.0f;
  if (r > 270.0f && r <= 360.0f) return 360.0f;
  if (r > 180.0f && r <= 270.0f) return 270.0f;
  if (r > 90.0f && r <= 180.0f) return 180.0f;
  if (r > 45.0f && r <= 90.0f) return 90.0f;
  return 0.0f;
}

ERotationAxis KostkaScript::GetOppositeRotationAxis(ERotationAxis a) {
  switch (a) {
    case ERotationAxis::Y_LEFT: return ERotationAxis::Y_RIGHT;
    case ERotationAxis::Y_RIGHT: return ERotationAxis::Y_LEFT;
    case ERotationAxis::X_UP: return ERotationAxis::X_DOWN;
    case ERotationAxis::X_DOWN: return ERotationAxis::X_UP;
    case ERotationAxis::Z_UP: return ERotationAxis::Z_DOWN;
    case ERotationAxis::Z_DOWN: return ERotationAxis::Z_UP;
  }
  return a;
}

float KostkaScript::ClampToRotationLimits(float a, float m, float o, bool signChangedIn, bool revertSigns) {
  // The turn may reach M in the axis's own sense and O in the opposite one. For the axes whose
  // angles run negative (revertSigns) the axis's own sense is the negative one. Every bound on
  // the negative side is compared and applied with its sign, so a drag never jumps across zero
  // to the far limit.
  const float sign = a >= 0 ? 1.0f : -1.0f;
  const float abs = std::fabs(a);
  const bool mBelow = m < o;
  if (!signChangedIn) {
    if (mBelow && !revertSigns) {
      if (o < abs && a < m) return o * sign;
      if (m <= a) return m;
    } else if (mBelow && revertSigns) {
      if (o < a) return o;
      if (a <= -m) return -m;
    } else if (!revertSigns) {
      if (a < -o) return -o;
      if (m <= a) return m;
    } else {
      if (o < a) return o;
      if (m <= abs) return m * sign;
    }
  } else {
    if (mBelow && !revertSigns) {
      if (m < a) return m;
      if (o <= abs) return o * sign;
    } else if (mBelow && revertSigns) {
      if (a < -m) return -m;
      if (o <= a) return o;
    } else if (!revertSigns) {
      if (m < a) return m;
      if (a <= -o) return -o;
    } else {
      if (m <= abs && a < m) return m * sign;
      if (o <= a) return o;
    }
  }
  return a;
}

// --- fan-out ---

void KostkaScript::DeselectSelectedKloceksIfAny() {
  for (auto& side : sides) {
    if (side) side->DeselectSelectedKlocek();
  }
}

void KostkaScript::CheckPairConnections() {
  for (auto& c : pairConnectors) {
    if (c) c->CheckConnection(true);
  }
}

void KostkaScript::AnimateFlexiEdgesOut() {
  for (auto& fill : edgeFills) {
    if (fill && fill->isOn) fill->AnimateFlexiOut(0.2f);
  }
}

void KostkaScript::AnimateFlexiEdgesIn(float /*rotationTimeIn*/) {
  for (auto& fill : edgeFills) {
    if (fill && fill->isOn) fill->AnimateFlexiIn(0.2f);
  }
}

void KostkaScript::DestroySignPillarCollisionOnRotation() {
  for (SignPillarScript* sign : SignsForClashes()) sign->DestroyCollisionSign(true);
}

void KostkaScript::CheckSignPillarCollisionOnRotation() {
  const bool slide = isMovable;
  for (SignPillarScript* sign : SignsForClashes()) {
    if (slide) {
      sign->CheckCollisionOnMovableSide();
    } else {
      sign->CheckCollisionOnRotatingKostka();
    }
  }
}

// --- helpers ---

std::vector<KostkaScript*> KostkaScript::FamilyForTurn() {
  std::vector<KostkaScript*> out;
  if (KostkaScript* head = parentKostka.Get()) {
    for (auto& member : head->kostkas) {
      if (member) out.push_back(member.Get());
    }
  } else {
    out.push_back(this);
  }
  return out;
}

Vec3 KostkaScript::PointerViewport() const { return engine::PointerViewportPoint(*GetWorld()); }

std::vector<SignPillarScript*> KostkaScript::SignsForClashes() const {
  // Raw pointers are safe for one walk: signs are only ever destroyed at the end of a frame.
  std::vector<SignPillarScript*> out;
  if (isMovable) {
    for (auto& side : sides) {
      if (!side) continue;
      for (auto& sign : side->GetSignPillars()) {
        if (sign) out.push_back(sign.Get());
      }
    }
  } else {
    for (auto& member : kostkas) {
      if (!member) continue;
      for (auto& sign : member->signPillars) {
        if (sign) out.push_back(sign.Get());
      }
    }
  }
  return out;
}
