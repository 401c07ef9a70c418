// Sign pillars: placement checks, clashes with their bouncing clones, and the pairing animation.
#include "constraints/SignPillarScript.h"

#include "audio/AudioConfig.h"
#include "blocks/KlocekScript.h"
#include "blocks/NadKlocekScript.h"
#include "cubes/KostkaCornerScript.h"
#include "cubes/MathHelper.h"
#include "engine/Audio.h"
#include "engine/Collider.h"
#include "engine/Layers.h"
#include "engine/Physics.h"
#include "engine/Tween.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "flow/LayersAndTags.h"

#include <algorithm>
#include <array>

using engine::Vec3;

namespace {

// The sign ray: from this far out along the sign's right axis, back over twice the distance.
constexpr float kRayReach = 0.25f;

// Local scale of a sign on a corner, by shape.
constexpr float kTriangleScale = 3.3f;
constexpr float kCubeScale = 3.9f;
constexpr float kSphereScale = 4.4f;

// The clash clone.
constexpr float kCloneScale = 0.8f;
constexpr float kCloneOutTime = 0.3f;
constexpr float kCloneBackTime = 0.3f;
// On a movable side the clone also rises along its own up axis.
constexpr float kSlideLift = 0.2f;
// Depth of the cube node above a sign: on a turning cube, on a movable side.
constexpr int kCubeDepthRotation = 4;
constexpr int kCubeDepthSlide = 3;

// The pairing animation.
constexpr float kPairingBaseDelay = 0.5f;
constexpr float kPairingGrow = 1.4f;
constexpr float kPairingGrowTime = 0.15f;
constexpr float kPairingSphereGrowTime = 0.3f;
constexpr float kPairingTurnTime = 0.2f;
constexpr float kPairingBackTime = 0.3f;

// --- the push-offset rules of a clone on a turning cube ---

enum class Cell { Any, AtMostZero, AtLeastZero, Zero };
enum class Push { LeftDown, LeftUp, RightDown, Up };

bool Holds(Cell c, float v) {
  switch (c) {
    case Cell::Any: return true;
    case Cell::AtMostZero: return v <= 0;
    case Cell::AtLeastZero: return v >= 0;
    case Cell::Zero: return v == 0;
  }
  return false;
}

struct PushRow {
  std::array<Cell, 3> a;  // own cube position - partner cube position, rounded
  std::array<Cell, 3> b;  // own cube position - sign position, rounded
  Push push;
};

constexpr Cell A = Cell::Any;
constexpr Cell N = Cell::AtMostZero;
constexpr Cell P = Cell::AtLeastZero;
constexpr Cell Z = Cell::Zero;

// With one partner; the first row that holds decides, none leaves the clone in place.
constexpr std::array<PushRow, 12> kPartnerRows{{
    {{N, N, P}, {N, N, N}, Push::LeftDown},
    {{P, P, N}, {P, P, N}, Push::Up},
    {{P, N, N}, {A, N, N}, Push::RightDown},
    {{N, P, P}, {N, P, P}, Push::Up},
    {{N, P, P}, {N, N, P}, Push::LeftDown},
    {{Z, P, P}, {P, P, P}, Push::Up},
    {{Z, P, N}, {P, N, N}, Push::RightDown},
    {{Z, P, N}, {P, N, P}, Push::LeftUp},
    {{P, P, Z}, {P, P, P}, Push::Up},
    {{N, N, Z}, {N, N, P}, Push::LeftDown},
    {{N, Z, N}, {A, N, N}, Push::RightDown},
    {{P, Z, P}, {P, N, P}, Push::LeftUp},
}};

// With several partners (or one whose cube sits at the world origin): own cube position - sign
// position, unrounded.
struct LooseRow {
  std::array<Cell, 3> d;
  Push push;
};
constexpr std::array<LooseRow, 3> kLooseRows{{
    {{N, N, P}, Push::LeftDown},
    {{A, P, P}, Push::Up},
    {{P, N, N}, Push::RightDown},
}};

bool HoldsAll(const std::array<Cell, 3>& cells, Vec3 v) {
  return Holds(cells[0], v.x) && Holds(cells[1], v.y) && Holds(cells[2], v.z);
}

}  // namespace

void SignPillarScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "collider", collider);
  engine::Field(v, "isCollision", isCollision);
  engine::Field(v, "signType", signType);
  engine::Field(v, "colliderScale", colliderScale);
  engine::Field(v, "pairedSign", pairedSign);
  engine::Field(v, "originalScale", originalScale);
  engine::Field(v, "originalRotation", originalRotation);
  engine::Field(v, "isCube", isCube);
  engine::Field(v, "isSphere", isSphere);
  engine::Field(v, "isTriangle", isTriangle);
  engine::Field(v, "originalLocalPosition", originalLocalPosition);
  engine::Field(v, "collisionSignClone", collisionSignClone);
  engine::Field(v, "collidedPairSigns", collidedPairSigns);
  engine::Field(v, "isMovingSide", isMovingSide);
  engine::Field(v, "rendererDisabled", rendererDisabled);
  engine::Field(v, "leftDown", leftDown);
  engine::Field(v, "leftUp", leftUp);
  engine::Field(v, "rightDown", rightDown);
  engine::Field(v, "up", up);
}

// --- lifecycle ---

void SignPillarScript::Awake() {
  engine::Node* self = GetNode();
  engine::Node* parent = self->Parent();
  if (parent) {
    if (auto* corner = parent->GetComponent<KostkaCornerScript>()) signType = corner->GetPairType();
  }

  collidedPairSigns.clear();
  collider = GetComponentInChildren<engine::Collider>();
  DeactivateCollidersBase();

  self->SetTag(LayersAndTags::Tag::SIGN_PILLAR);
  self->SetLayer(engine::LayerMask::NameToLayer(LayersAndTags::Layer::COLLIDER_BASE));

  // A sign without a parent keeps the scale and radius the level gave it.
  if (!parent) return;
  // Later shapes win when a level sets more than one.
  if (isTriangle) self->SetLocalScale(engine::vec3::one * kTriangleScale);
  if (isCube) self->SetLocalScale(engine::vec3::one * kCubeScale);
  if (isSphere) self->SetLocalScale(engine::vec3::one * kSphereScale);
  if (auto* sphere = GetComponentInChildren<engine::SphereCollider>()) sphere->SetRadius(colliderScale);
}

void SignPillarScript::Start() {
  originalScale = GetNode()->LocalScale();
  originalRotation = GetNode()->LocalEulerAngles();
}

// --- collider switches ---

void SignPillarScript::ActivateCollidersBase() {
  if (auto* c = collider.Get()) c->SetEnabled(true);
}

void SignPillarScript::DeactivateCollidersBase() {
  if (auto* c = collider.Get()) c->SetEnabled(false);
}

// --- the sign ray ---

std::vector<engine::RaycastHit> SignPillarScript::CastSignRay() const {
  engine::Node* self = GetNode();
  const Vec3 right = self->Right();
  const Vec3 origin = self->Position() + right * kRayReach;
  return GetWorld()->Service<engine::PhysicsWorld>().RaycastAll(origin, -right, 2 * kRayReach);
}

SignPillarScript* SignPillarScript::OtherSignOfHit(const engine::RaycastHit& hit) const {
  if (!hit.node || !hit.node->CompareTag(LayersAndTags::Tag::SIGN_PILLAR)) return nullptr;
  engine::Node* parent = hit.node->Parent();
  // The sign's own collider child.
  if (!parent || parent == GetNode()) return nullptr;
  return parent->GetComponent<SignPillarScript>();
}

// --- placement checks ---

void SignPillarScript::CheckCollision() {
  isCollision = true;
  pairedSign.Reset();
  bool otherTypeSeen = false;
  for (const engine::RaycastHit& hit : CastSignRay()) {
    SignPillarScript* sign = OtherSignOfHit(hit);
    if (!sign) continue;
    if (sign->signType == signType) {
      pairedSign = sign;
      // A sign of another type anywhere on the ray refuses the place, whichever comes first.
      if (!otherTypeSeen) isCollision = false;
    } else {
      isCollision = true;
      otherTypeSeen = true;
    }
  }
}

void SignPillarScript::CheckCollisionFromSignOnSide() {
  isCollision = false;
  pairedSign.Reset();
  engine::Node* ownCornerNode = GetNode()->Parent();
  const KostkaCornerScript* ownCorner = ownCornerNode ? ownCornerNode->GetComponent<KostkaCornerScript>() : nullptr;
  const bool ownNeverCollides = ownCorner && ownCorner->neverCollide;
  for (const engine::RaycastHit& hit : CastSignRay()) {
    if (!hit.node || !hit.node->CompareTag(LayersAndTags::Tag::KOSTKA_CORNER)) continue;
    if (hit.node == ownCornerNode) continue;
    const auto* other = hit.node->GetComponent<KostkaCornerScript>();
    const bool neverCollides = ownNeverCollides || (other && other->neverCollide);
    isCollision = !neverCollides;
  }
}

// --- clashes ---

void SignPillarScript::CheckCollisionOnRotatingKostka() { CheckClash(ClashKind::Rotation); }

void SignPillarScript::CheckCollisionOnMovableSide() {
  isMovingSide = true;
  CheckClash(ClashKind::Slide);
}

void SignPillarScript::CheckClash(ClashKind kind) {
  bool found = false;
  for (const engine::RaycastHit& hit : CastSignRay()) {
    SignPillarScript* sign = OtherSignOfHit(hit);
    if (!sign || sign->signType == signType) continue;
    AddCollidedPairSign(sign);
    sign->AddCollidedPairSign(this);
    found = true;
  }
  if (!found) return;

  const int depth = kind == ClashKind::Rotation ? kCubeDepthRotation : kCubeDepthSlide;
  Vec3 partner = engine::vec3::zero;
  if (collidedPairSigns.size() == 1) {
    if (SignPillarScript* only = collidedPairSigns.front().Get()) partner = only->AncestorPosition(depth);
  }
  MoveAway(kind, partner);

  const Vec3 own = AncestorPosition(depth);
  // Move-away never changes the lists, but a copy keeps the walk independent of them.
  const std::vector<engine::Handle<SignPillarScript>> partners = collidedPairSigns;
  for (const auto& h : partners) {
    if (SignPillarScript* sign = h.Get()) sign->MoveAway(kind, own);
  }
}

void SignPillarScript::AddCollidedPairSign(SignPillarScript* sign) {
  if (!sign) return;
  const engine::Handle<SignPillarScript> h(sign);
  if (std::find(collidedPairSigns.begin(), collidedPairSigns.end(), h) == collidedPairSigns.end()) {
    collidedPairSigns.push_back(h);
  }
}

void SignPillarScript::MoveAwayFromCollisionOnRotatingKostka(Vec3 secondCubePosition) {
  MoveAway(ClashKind::Rotation, secondCubePosition);
}

void SignPillarScript::MoveAwayFromCollisionOnMovingSide(Vec3 secondCubePosition) {
  MoveAway(ClashKind::Slide, secondCubePosition);
}

void SignPillarScript::MoveAway(ClashKind kind, Vec3 secondCubePosition) {
  // One clone per sign, however often the checks run.
  if (collisionSignClone) return;
  engine::World& world = *GetWorld();
  engine::Node* self = GetNode();

  if (kind == ClashKind::Rotation) {
    world.Service<engine::AudioManager>().Play(AudioConfig::LIFT_DOWN, 0.15f, 0.7f);
  }
  const Vec3 offset = kind == ClashKind::Rotation ? DetectTargetCollisionPositionOnRotatingKostka(secondCubePosition)
                                                  : DetectTargetCollisionPositionOnMovingSide(secondCubePosition);

  // The copy is taken while the sign's own mesh still shows, so the clone shows it.
  engine::Node* clone = world.Instantiate(*self, nullptr, true);
  collisionSignClone = clone;
  if (!rendererDisabled) {
    if (engine::MeshRenderer* mesh = OwnMeshRenderer()) mesh->SetEnabled(false);
  }

  const Vec3 signPosition = self->Position();
  clone->SetPosition(signPosition);
  if (auto* cloneSign = clone->GetComponent<SignPillarScript>()) {
    if (kind == ClashKind::Rotation) {
      cloneSign->InitializeCloneForCollision();
    } else {
      cloneSign->InitializeCloneForCollisionMovingSide();
    }
  }
  clone->SetParent(self->Parent(), true);

  Vec3 target = signPosition + offset;
  if (kind == ClashKind::Slide) target += clone->Up() * kSlideLift;
  engine::TweenPosition(world.Tweens(), clone, target, kCloneOutTime).SetEase(engine::Ease::OutBounce);
}

Vec3 SignPillarScript::DetectTargetCollisionPositionOnRotatingKostka(Vec3 secondCubePosition) const {
  const Vec3 own = AncestorPosition(kCubeDepthRotation);
  const Vec3 sign = GetNode()->Position();
  auto offsetOf = [this](Push p) {
    switch (p) {
      case Push::LeftDown: return leftDown;
      case Push::LeftUp: return leftUp;
      case Push::RightDown: return rightDown;
      case Push::Up: return up;
    }
    return engine::vec3::zero;
  };

  // A partner position of zero stands for several partners; a single partner whose cube node sits
  // at the world origin reads the same and takes these rules too.
  if (engine::ApproxEqual(secondCubePosition, engine::vec3::zero)) {
    const Vec3 d = own - sign;
    for (const LooseRow& row : kLooseRows) {
      if (HoldsAll(row.d, d)) return offsetOf(row.push);
    }
    return engine::vec3::zero;
  }

  const Vec3 a = MathHelper::RoundVector(own - secondCubePosition, 1);
  const Vec3 b = MathHelper::RoundVector(own - sign, 1);
  for (const PushRow& row : kPartnerRows) {
    if (HoldsAll(row.a, a) && HoldsAll(row.b, b)) return offsetOf(row.push);
  }
  return engine::vec3::zero;
}

Vec3 SignPillarScript::DetectTargetCollisionPositionOnMovingSide(Vec3 /*secondCubePosition*/) const {
  return engine::Normalize(AncestorPosition(kCubeDepthSlide) - GetNode()->Position());
}

void SignPillarScript::InitializeCloneForCollision() {
  engine::Node* self = GetNode();
  self->SetLocalScale(engine::vec3::one * kCloneScale);
  const int defaultLayer = engine::LayerMask::NameToLayer(LayersAndTags::Layer::DEFAULT);
  self->SetTag(LayersAndTags::Tag::UNTAGGED);
  self->SetLayer(defaultLayer);
  if (engine::MeshRenderer* mesh = OwnMeshRenderer()) {
    mesh->GetNode()->SetTag(LayersAndTags::Tag::UNTAGGED);
    mesh->GetNode()->SetLayer(defaultLayer);
  }
  if (auto* sphere = GetComponentInChildren<engine::SphereCollider>()) sphere->SetEnabled(false);
}

void SignPillarScript::InitializeCloneForCollisionMovingSide() { InitializeCloneForCollision(); }

void SignPillarScript::DestroyCollisionSign(bool destroyBack) {
  if (engine::Node* clone = collisionSignClone.Get()) {
    engine::Handle<SignPillarScript> self(this);
    engine::TweenLocalPosition(GetWorld()->Tweens(), clone, originalLocalPosition, kCloneBackTime)
        .SetEase(engine::Ease::OutQuint)
        .OnComplete([self] {
          if (SignPillarScript* s = self.Get()) s->DestroyCloneSign();
        });
  }
  if (destroyBack) {
    const std::vector<engine::Handle<SignPillarScript>> partners = collidedPairSigns;
    for (const auto& h : partners) {
      if (SignPillarScript* sign = h.Get()) sign->DestroyCollisionSign(false);
    }
  }
}

void SignPillarScript::DestroyCloneSign() {
  if (engine::Node* clone = collisionSignClone.Get()) {
    engine::World& world = *GetWorld();
    // Cleared first: a second return tween (the clash ended twice) must not come back here.
    collisionSignClone.Reset();
    world.Tweens().Kill(clone, false);
    world.Destroy(clone);
    collidedPairSigns.clear();
  }
  if (!rendererDisabled) {
    if (engine::MeshRenderer* mesh = OwnMeshRenderer()) mesh->SetEnabled(true);
  }
  if (isMovingSide) {
    CheckCollisionOnMovableSide();
  } else {
    CheckCollisionOnRotatingKostka();
  }
}

// --- pairing ---

void SignPillarScript::AnimatePairing(bool animateBack, float extraDelay, float pitch) {
  extraDelay += kPairingBaseDelay;
  StartCoroutine(PlaySFX(extraDelay, pitch));

  engine::World& world = *GetWorld();
  engine::TweenService& tweens = world.Tweens();
  engine::Node* self = GetNode();
  const Vec3 grown = self->LocalScale() * kPairingGrow;
  engine::Sequence seq = engine::NodeSequence(tweens, self);
  if (isCube) {
    seq.Append(engine::TweenLocalScale(tweens, self, grown, kPairingGrowTime).SetEase(engine::Ease::InQuad));
    seq.Append(engine::TweenLocalRotation(tweens, self, {90, 0, 0}, kPairingTurnTime, engine::RotateMode::LocalAxisAdd)
                   .SetEase(engine::Ease::InQuad));
  } else if (isSphere) {
    seq.Append(engine::TweenLocalScale(tweens, self, grown, kPairingSphereGrowTime).SetEase(engine::Ease::InQuad));
  } else if (isTriangle) {
    seq.Append(engine::TweenLocalScale(tweens, self, grown, kPairingGrowTime).SetEase(engine::Ease::InQuad));
    seq.Append(engine::TweenLocalRotation(tweens, self, {0, 0, 90}, kPairingTurnTime, engine::RotateMode::LocalAxisAdd)
                   .SetEase(engine::Ease::InQuad));
    // The cube sign this one landed on pairs with it (once: that one does not pass it back).
    if (animateBack) {
      if (SignPillarScript* paired = pairedSign.Get()) paired->AnimatePairing(false, 0, 1);
    }
  }
  engine::Handle<SignPillarScript> handle(this);
  seq.SetDelay(extraDelay).OnComplete([handle] {
    if (SignPillarScript* s = handle.Get()) s->AnimatePairingBack();
  });
}

void SignPillarScript::AnimatePairingBack() {
  engine::TweenService& tweens = GetWorld()->Tweens();
  engine::Node* self = GetNode();
  // Back to the recorded pose, not a turn added on top of the pairing turn.
  engine::TweenLocalRotation(tweens, self, originalRotation, kPairingBackTime, engine::RotateMode::Fast)
      .SetEase(engine::Ease::OutQuad);
  engine::Handle<SignPillarScript> handle(this);
  engine::TweenLocalScale(tweens, self, originalScale, kPairingBackTime)
      .SetEase(engine::Ease::OutQuad)
      .OnComplete([handle] {
        if (SignPillarScript* s = handle.Get()) s->DisableRenderer();
      });
}

void SignPillarScript::DisableRenderer() {
  // Signs on landed blocks hide after pairing; signs on cubes stay visible.
  if (rendererDisabled) return;
  engine::Node* ancestor = GetNode();
  for (int i = 0; i < 3 && ancestor; ++i) ancestor = ancestor->Parent();
  KlocekScript* block = ancestor ? ancestor->GetComponent<KlocekScript>() : nullptr;
  NadKlocekScript* group = block ? block->GetNadKlocek() : nullptr;
  if (!group || group->IsLifted()) return;
  if (engine::MeshRenderer* r = OwnMeshRenderer()) r->SetEnabled(false);
}

engine::Routine SignPillarScript::PlaySFX(float delay, float pitch) {
  co_await engine::WaitSeconds{delay};
  auto& audio = GetWorld()->Service<engine::AudioManager>();
  audio.Play(AudioConfig::PILLAR_SIGN_PAIR, PairCueVolume(pitch), 1.0f + 0.5f * pitch, 0.2f);
  audio.Play(AudioConfig::PAIR_CONNECTORS_SFX_2, 0.25f, 1.0f);
}

float SignPillarScript::PairCueVolume(float pitch) {
  // From the sixth sign of a group on, the falling volume would go negative.
  return std::max(0.0f, 0.2f - pitch / 20.0f);
}

// --- helpers ---

Vec3 SignPillarScript::AncestorPosition(int n) const {
  engine::Node* node = GetNode();
  for (int i = 0; i < n && node; ++i) node = node->Parent();
  return node ? node->Position() : engine::vec3::zero;
}

engine::MeshRenderer* SignPillarScript::OwnMeshRenderer() const {
  return GetComponentInChildren<engine::MeshRenderer>();
}
