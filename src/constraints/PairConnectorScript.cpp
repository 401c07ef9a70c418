// Pair connectors: the ray tests that join and break them, their light bars and their state.
#include "constraints/PairConnectorScript.h"

#include "audio/AudioConfig.h"
#include "constraints/PairConnectorMesh.h"
#include "constraints/PairConnectorsSwitchBehaviour.h"
#include "constraints/SignScript.h"
#include "cubes/InnerCubeScript.h"
#include "cubes/MathHelper.h"
#include "cubes/OuterCornerScript.h"
#include "cubes/OuterShellScript.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Tween.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "engine/render/MeshFilter.h"
#include "flow/LayersAndTags.h"
#include "presentation/AssetsHolder.h"

namespace {

constexpr const char* kSingleMesh = "Models/pair_connector_single";
constexpr const char* kDoubleMesh = "Models/pair_connector_double";
constexpr engine::Vec3 kSingleMeshAngles{0, 0, 180};
constexpr engine::Vec3 kDoubleMeshAngles{0, 0, 270};

// Distance the visibility test starts from: every hit on the 100-unit ray is nearer.
constexpr float kNoHitDistance = 1000.0f;

// The cues of a connector that turns connected.
constexpr float kBeamLightUpVolume = 0.1f;
constexpr float kBeamLightUpDelay = 0.2f;
constexpr float kConnectSfxVolume = 0.25f;

// Directions compare after rounding each component to one decimal.
bool SameDirection(engine::Vec3 a, engine::Vec3 b) { return MathHelper::CompareVectorsRoundTo(a, b, 1); }

}  // namespace

void PairConnectorScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "isConnected", isConnected);
  engine::Field(v, "sign", sign);
  engine::Field(v, "pairType", pairType);
  engine::Field(v, "collider", collider);
  engine::Field(v, "connectionBarOuterShell", connectionBarOuterShell);
  engine::Field(v, "connectionBarCornerShell", connectionBarCornerShell);
  engine::Field(v, "outerShell", outerShell);
  engine::Field(v, "outerCorner", outerCorner);
  engine::Field(v, "isConnectedOuter", isConnectedOuter);
  engine::Field(v, "isConnectedCorner", isConnectedCorner);
  engine::Field(v, "isOnSingleRotationKostka", isOnSingleRotationKostka);
  engine::Field(v, "raycastSearchDistance", raycastSearchDistance);
  engine::Field(v, "isCorner", isCorner);
  engine::Field(v, "switchBehaviour", switchBehaviour);
  engine::Field(v, "isKillingOuterShell", isKillingOuterShell);
  engine::Field(v, "isKillingCornerShell", isKillingCornerShell);
}

void PairConnectorScript::Awake() {
  engine::Node* self = GetNode();
  sign = self->GetComponentInChildren<SignScript>();
  collider = self->GetComponent<engine::BoxCollider>();
  outerShell = self->GetComponentInChildren<OuterShellScript>();
  outerCorner = self->GetComponentInChildren<OuterCornerScript>();
  if (GetWorld()->FindObjectOfType<PairConnectorsSwitchBehaviour>()) switchBehaviour = true;
}

void PairConnectorScript::Init() {
  SetConnected(false);
  if (SignScript* s = sign.Get()) s->SetPairType(pairType);
  if (isOnSingleRotationKostka) raycastSearchDistance = kSingleRotationSearchDistance;
}

// --- rays ---

PairConnectorScript::ConnectorRay PairConnectorScript::RayOf(RayName name) const {
  const engine::Node* self = GetNode();
  const engine::Vec3 p = self->Position();
  const engine::Vec3 up = self->Up();
  const engine::Vec3 right = self->Right();
  const engine::Vec3 forward = self->Forward();
  const float d = raycastSearchDistance;
  switch (name) {
    case RayName::K1: return {p, -right, d, -right, true};
    case RayName::K2: return {p - right * kSideRayOffset, forward, kSideRayLength, -right, true};
    case RayName::K3: return {p - right * kSideRayOffset, -forward, kSideRayLength, -right, true};
    case RayName::M1: return {p, up, d, up, false};
    case RayName::M2: return {p + up * kSideRayOffset, forward, kSideRayLength, up, false};
    case RayName::M3: return {p + up * kSideRayOffset, -forward, kSideRayLength, up, false};
  }
  return {p, up, d, up, false};
}

std::vector<engine::RaycastHit> PairConnectorScript::Cast(const ConnectorRay& ray) const {
  return GetWorld()->Service<engine::PhysicsWorld>().RaycastAll(ray.origin, ray.direction, ray.length);
}

PairConnectorScript* PairConnectorScript::AcceptableConnector(const engine::RaycastHit& hit) const {
  engine::Node* node = hit.node;
  if (!node || !node->CompareTag(LayersAndTags::Tag::PAIR_CONNECTOR)) return nullptr;
  auto* other = node->GetComponent<PairConnectorScript>();
  if (!other || other == this) return nullptr;
  const engine::Node* self = GetNode();
  // Connectors of one piece never pair with each other.
  if (node->Parent() == self->Parent()) return nullptr;
  if (other->pairType != pairType) return nullptr;
  // Exactly opposite forward axes never pair.
  if (SameDirection(node->Forward(), -self->Forward())) return nullptr;
  return other;
}

// --- connection ---

void PairConnectorScript::CheckConnection(bool checkBack) {
  if (!collider || !collider->Enabled()) {
    SetConnected(false);
    return;
  }

  const bool wasConnected = isConnected;
  isConnected = false;
  isConnectedCorner = false;
  isConnectedOuter = false;

  // Every ray is scanned, each stopping at its first partner.
  if (isCorner) {
    for (RayName name : {RayName::K1, RayName::K2, RayName::K3}) {
      const ConnectorRay ray = RayOf(name);
      CheckHitsForConnection(Cast(ray), ray.barDirection, wasConnected, true, checkBack, false);
    }
  }
  for (RayName name : {RayName::M1, RayName::M2, RayName::M3}) {
    const ConnectorRay ray = RayOf(name);
    CheckHitsForConnection(Cast(ray), ray.barDirection, wasConnected, false, checkBack, name == RayName::M2);
  }

  if (isConnected && !wasConnected) {
    engine::AudioManager& audio = GetWorld()->Service<engine::AudioManager>();
    audio.Play(AudioConfig::BEAM_LIGHT_UP, kBeamLightUpVolume, 1.0f, kBeamLightUpDelay);
    audio.Play(AudioConfig::PAIR_CONNECTORS_SFX_2, kConnectSfxVolume, 1.0f);
  }

  if (!isConnected) {
    SetConnected(false);
    return;
  }
  // Connected, but perhaps no longer in one of the directions: that direction's bar goes.
  if (connectionBarOuterShell && !isConnectedOuter && !isKillingOuterShell) {
    AnimateDestroyConnectionBar(connectionBarOuterShell.Get(), false);
  }
  if (connectionBarCornerShell && !isConnectedCorner && !isKillingCornerShell) {
    AnimateDestroyConnectionBar(connectionBarCornerShell.Get(), true);
  }
}

bool PairConnectorScript::CheckHitsForConnection(const std::vector<engine::RaycastHit>& hits, engine::Vec3 direction,
                                                 bool /*wasConnected*/, bool isCornerCheck, bool checkBack,
                                                 bool growBiggerConnectorForOuterCorner) {
  for (const engine::RaycastHit& hit : hits) {
    PairConnectorScript* other = AcceptableConnector(hit);
    if (!other) continue;
    if (checkBack && !other->CheckBack(this)) continue;
    isConnected = true;
    SetConnected(true);
    CreateConnectionBar(direction, isCornerCheck, growBiggerConnectorForOuterCorner);
    return true;
  }
  return false;
}

PairConnectorScript* PairConnectorScript::ScanBack(RayName name, bool growBigger) {
  const ConnectorRay ray = RayOf(name);
  return CheckBackHitsForConnection(Cast(ray), ray.barDirection, ray.isCornerCheck, growBigger);
}

bool PairConnectorScript::CheckBack(PairConnectorScript* originalConnector) {
  if (!isCorner) {
    PairConnectorScript* found = ScanBack(RayName::M1, false);
    if (!found) found = ScanBack(RayName::M2, true);
    if (!found) found = ScanBack(RayName::M3, false);
    return found == originalConnector;
  }

  // A corner connector scans all six rays (each connecting it as it finds one); the last
  // connector found is compared after each scan until one matches, except after M1.
  PairConnectorScript* found = nullptr;
  bool result = false;
  auto compare = [&] {
    if (found && !result) result = found == originalConnector;
  };
  if (PairConnectorScript* c = ScanBack(RayName::K1, false)) {
    found = c;
    result = found == originalConnector;
  }
  if (PairConnectorScript* c = ScanBack(RayName::K2, true)) found = c;
  compare();
  if (PairConnectorScript* c = ScanBack(RayName::K3, false)) found = c;
  compare();
  if (PairConnectorScript* c = ScanBack(RayName::M1, false)) found = c;
  if (PairConnectorScript* c = ScanBack(RayName::M2, false)) found = c;
  compare();
  if (PairConnectorScript* c = ScanBack(RayName::M3, false)) found = c;
  compare();
  return result;
}

PairConnectorScript* PairConnectorScript::CheckBackHitsForConnection(const std::vector<engine::RaycastHit>& hits,
                                                                     engine::Vec3 direction, bool isCornerCheck,
                                                                     bool growBiggerConnectorForOuterCorner) {
  for (const engine::RaycastHit& hit : hits) {
    PairConnectorScript* other = AcceptableConnector(hit);
    if (!other) continue;
    if (switchBehaviour && (!IsVisible() || !other->IsVisible())) return nullptr;
    isConnected = true;
    SetConnected(true);
    CreateConnectionBar(direction, isCornerCheck, growBiggerConnectorForOuterCorner);
    return other;
  }
  return nullptr;
}

bool PairConnectorScript::IsVisible() const {
  engine::World& world = *GetWorld();
  const engine::Camera* camera = engine::Camera::Main(world);
  if (!camera) return false;
  const engine::Ray ray = camera->ScreenPointToRay(camera->WorldToScreenPoint(GetNode()->Position()));
  float nearest = kNoHitDistance;
  const PairConnectorScript* candidate = nullptr;
  for (const engine::RaycastHit& hit :
       world.Service<engine::PhysicsWorld>().RaycastAll(ray, kVisibilityRayLength)) {
    if (hit.distance >= nearest) continue;
    if (hit.node->CompareTag(LayersAndTags::Tag::PAIR_CONNECTOR)) {
      if (const auto* c = hit.node->GetComponent<PairConnectorScript>()) {
        candidate = c;
        nearest = hit.distance;
      }
    } else if (hit.node->CompareTag(LayersAndTags::Tag::INNER_CUBE) && hit.node->GetComponent<InnerCubeScript>()) {
      candidate = nullptr;
      nearest = hit.distance;
    }
  }
  return candidate == this;
}

// --- bars ---

void PairConnectorScript::CreateConnectionBar(engine::Vec3 direction, bool /*isCornerCheck*/,
                                              bool growBiggerConnectorForOuterCorner) {
  const OuterCornerScript* corner = outerCorner.Get();
  const OuterShellScript* shell = outerShell.Get();
  const bool cornerMatch = corner && SameDirection(direction, corner->GetNode()->Up());
  if (cornerMatch) isConnectedCorner = true;
  const bool outerMatch = shell && SameDirection(direction, shell->GetNode()->Up());
  if (outerMatch) {
    isConnectedOuter = true;
    if (connectionBarOuterShell) return;
  }
  if (cornerMatch && connectionBarCornerShell) return;
  // A direction along neither marker has no bar to show (and no field to keep one in).
  if (!outerMatch && !cornerMatch) return;

  // The other kind's bar is left as it is: stopping its tweens here would freeze a bar that is
  // still growing, or one that is shrinking and only goes when its shrink completes.
  AssetsHolder* assets = AssetsHolder::Get();
  if (!assets || !assets->outerShellConnectorTemplate) return;
  engine::World& world = *GetWorld();
  engine::Node* bar = world.Instantiate(*assets->outerShellConnectorTemplate, GetNode(), false);
  if (outerMatch) {
    bar->SetRotation(shell->GetNode()->Rotation());
    bar->SetLocalRotation(shell->GetNode()->LocalRotation());
  } else {
    bar->SetRotation(corner->GetNode()->Rotation());
    bar->SetLocalRotation(corner->GetNode()->LocalRotation());
    bar->SetPosition(corner->GetNode()->Position());
  }

  const engine::Vec3 scale = bar->LocalScale();
  const float length = growBiggerConnectorForOuterCorner ? kBarLengthBigger : kBarLength;
  engine::TweenLocalScale(world.Tweens(), bar, {scale.x, length, scale.z}, kBarGrowTime);

  if (outerMatch) connectionBarOuterShell = bar;
  if (cornerMatch) connectionBarCornerShell = bar;
}

void PairConnectorScript::SetConnected(bool state) {
  if (SignScript* s = sign.Get()) s->SetConnected(state);
  if (state) return;
  RemoveBar(connectionBarOuterShell, isKillingOuterShell, false);
  RemoveBar(connectionBarCornerShell, isKillingCornerShell, true);
  isConnectedOuter = false;
  isConnectedCorner = false;
}

void PairConnectorScript::RemoveBar(engine::Handle<engine::Node>& bar, bool shrinking, bool corner) {
  // A connector that stays disconnected is told so on every check, twice in one pass when two
  // lists hold it; a shrink already under way is left alone, as its completion is what removes
  // the bar.
  if (!bar || shrinking) return;
  AnimateDestroyConnectionBar(bar.Get(), corner);
}

void PairConnectorScript::AnimateDestroyConnectionBar(engine::Node* bar, bool corner) {
  if (!bar) return;
  (corner ? isKillingCornerShell : isKillingOuterShell) = true;
  engine::TweenService& tweens = GetWorld()->Tweens();
  tweens.Kill(bar);
  engine::Handle<engine::Node> b(bar);
  engine::Handle<PairConnectorScript> self(this);
  tweens
      .To([b] { return b ? b->LocalScale().y : 0.0f; },
          [b](float y) {
            if (!b) return;
            engine::Vec3 s = b->LocalScale();
            s.y = y;
            b->SetLocalScale(s);
          },
          0.0f, kBarShrinkTime, bar)
      .SetEase(engine::Ease::OutCirc)
      .OnComplete([self, b, corner] {
        if (self) self->DestroyConnectionBar(b.Get(), corner);
      });
}

void PairConnectorScript::DestroyConnectionBar(engine::Node* bar, bool corner) {
  if (bar) GetWorld()->Tweens().Kill(bar);
  StartCoroutine(DestroyConnectionBarCO(bar, corner));
}

engine::Routine PairConnectorScript::DestroyConnectionBarCO(engine::Handle<engine::Node> bar, bool corner) {
  co_await engine::EndOfFrame{};
  engine::World& world = *GetWorld();
  if (engine::Node* b = bar.Get()) {
    world.Tweens().Kill(b);
    world.Destroy(b);
  }
  // The field lets go at once (the node itself goes at the end of the next frame).
  engine::Handle<engine::Node>& field = corner ? connectionBarCornerShell : connectionBarOuterShell;
  if (field == bar) field.Reset();
  (corner ? isKillingCornerShell : isKillingOuterShell) = false;
}

void PairConnectorScript::EnableCollider(bool state) {
  if (engine::BoxCollider* c = collider.Get()) c->SetEnabled(state);
}

// --- authoring ---

void PairConnectorScript::ToggleCorner() {
  engine::Node* cornerNode = nullptr;
  engine::Node* meshNode = nullptr;
  for (const auto& child : GetNode()->Children()) {
    if (!cornerNode && child->GetComponent<OuterCornerScript>()) cornerNode = child.get();
    if (!meshNode && child->GetComponent<PairConnectorMesh>()) meshNode = child.get();
  }
  if (cornerNode) cornerNode->SetActive(!isCorner);
  if (meshNode) {
    auto* filter = meshNode->GetComponent<engine::MeshFilter>();
    if (!filter) filter = meshNode->AddComponent<engine::MeshFilter>();
    filter->SetMesh(isCorner ? kSingleMesh : kDoubleMesh);
    meshNode->SetLocalEulerAngles(isCorner ? kSingleMeshAngles : kDoubleMeshAngles);
  }
  isCorner = !isCorner;
}
