// A block group: the release decision for all its blocks, its lift and return state, its places.
#include "blocks/NadKlocekScript.h"

#include "audio/AudioConfig.h"
#include "tutorial/FingerSnapTargetScript.h"
#include "blocks/KlocekScript.h"
#include "blocks/MiniKlocekScript.h"
#include "blocks/RevertButtonPosition.h"
#include "blocks/StagingPage.h"
#include "constraints/SignPillarScript.h"
#include "cubes/KostkaCornerScript.h"
#include "cubes/KostkaEdgeScript.h"
#include "cubes/KostkaScript.h"
#include "cubes/SideScript.h"
#include "cubes/SideTargetCollider.h"
#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "flow/GameManagerScript.h"
#include "flow/LayersAndTags.h"
#include "input/TouchManager.h"
#include "presentation/AssetsHolder.h"
#include "presentation/RipplesContainer.h"

#include <utility>

using engine::Vec3;

namespace {
constexpr float kAnchorRayLength = 100.0f;
// World Euler angles (degrees) of a group facing the level camera.
constexpr Vec3 kCameraFacingEuler{26.671f, 45.0f, 0.0f};
}  // namespace

void NadKlocekScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "klocki", klocki);
  engine::Field(v, "originalPosition", originalPosition);
  engine::Field(v, "originalScale", originalScale);
  engine::Field(v, "fingetSnapTarget", fingetSnapTarget);
  engine::Field(v, "isLifted", isLifted);
  engine::Field(v, "isSmaller", isSmaller);
  engine::Field(v, "isReverting", isReverting);
  engine::AssetField(v, "klockiMaterial", klockiMaterial, "material");
  engine::Field(v, "edges", edges);
  engine::Field(v, "corners", corners);
  engine::Field(v, "signPillars", signPillars);
  engine::Field(v, "staginPageParent", staginPageParent);
  engine::Field(v, "shadeType", shadeType);
}

// --- lifecycle ---

void NadKlocekScript::Awake() {
  engine::Node* self = GetNode();
  if (engine::Node* parent = self->Parent()) staginPageParent = parent->GetComponent<StagingPage>();
  originalScale = self->LocalScale();
  edges.clear();
  for (KostkaEdgeScript* e : GetNode()->GetComponentsInChildren<KostkaEdgeScript>()) edges.emplace_back(e);
  // Corners that carry a sign are the signs' business; the others cover cube signs.
  corners.clear();
  for (KostkaCornerScript* c : GetNode()->GetComponentsInChildren<KostkaCornerScript>()) {
    if (!c->GetComponentInChildren<SignPillarScript>()) corners.emplace_back(c);
  }
  // The sprite is an authoring aid.
  if (auto* sprite = self->GetComponent<engine::SpriteRenderer>()) sprite->SetEnabled(false);
  signPillars.clear();
  for (SignPillarScript* s : GetNode()->GetComponentsInChildren<SignPillarScript>()) signPillars.emplace_back(s);
}

void NadKlocekScript::Start() {
  if (!klocki.empty()) {
    originalPosition = kFilledListReturnPosition;
  } else {
    for (KlocekScript* k : GetNode()->GetComponentsInChildren<KlocekScript>()) klocki.emplace_back(k);
    originalPosition = GetNode()->Position();
  }
  fingetSnapTarget = GetComponentInChildren<FingerSnapTargetScript>();
}

// --- the release ---

void NadKlocekScript::FindAnchor(KlocekScript*& anchor, SideScript*& anchorSide) const {
  anchor = nullptr;
  anchorSide = nullptr;
  engine::World& world = *GetWorld();
  engine::Camera* cam = engine::Camera::Main(world);
  if (!cam) return;
  auto& physics = world.Service<engine::PhysicsWorld>();

  std::size_t count = 0;
  KlocekScript* lastBlock = nullptr;
  SideScript* lastSide = nullptr;
  for (const auto& h : klocki) {
    KlocekScript* k = h.Get();
    if (!k) continue;
    const engine::Ray ray = cam->ScreenPointToRay(cam->WorldToScreenPoint(k->GetNode()->Position()));
    const bool pillar = k->IsPillar();
    for (const engine::RaycastHit& hit : physics.RaycastAll(ray, kAnchorRayLength, engine::LayerMask::kAllLayers)) {
      if (!hit.node->CompareTag(LayersAndTags::Tag::SIDE_TARGET_COLLIDER)) continue;
      engine::Node* parent = hit.node->Parent();
      SideScript* side = parent ? parent->GetComponent<SideScript>() : nullptr;
      if (!side) continue;
      const KostkaScript* kostka = side->GetKostkaParent();
      const bool oneSide = kostka && kostka->IsOneSide();
      const bool visible = side->IsVisible();
      if (!(visible || (pillar && oneSide))) continue;
      if (!k->IsFacedBy(*side)) continue;
      const bool hasPillar = pillar && side->HasPillarOfType(k->GetPillarType());
      const bool fits = !pillar || (oneSide && hasPillar) ||
                        (!oneSide && side->IsVisibleForPillarOnRotationCube() && hasPillar);
      if (!fits) continue;
      // Matching hits are counted, not blocks: a ray through two matching sides counts twice.
      ++count;
      lastBlock = k;
      lastSide = side;
    }
  }
  if (count == klocki.size()) {
    anchor = lastBlock;
    anchorSide = lastSide;
  }
}

void NadKlocekScript::SendClickUpToKlocki() {
  // Phase 1: the anchor, and the shift D that would centre it on its side; every other block is
  // tested as if the group had been shifted by D.
  KlocekScript* anchor = nullptr;
  SideScript* anchorSide = nullptr;
  FindAnchor(anchor, anchorSide);
  Vec3 d{0, 0, 0};
  if (anchor && anchorSide) {
    if (SideTargetCollider* target = anchorSide->GetSideTargetCollider()) {
      d = target->GetNode()->Position() - anchor->GetNode()->Position();
    }
  }
  auto offsetOf = [&](const KlocekScript* k) { return k == anchor ? Vec3{0, 0, 0} : d; };

  // Phase 2: every block must see a side; one that does not sends the whole group back.
  for (const auto& h : klocki) {
    KlocekScript* k = h.Get();
    if (!k || k->CheckIsSideVisible(offsetOf(k))) continue;
    for (const auto& other : klocki) {
      if (KlocekScript* o = other.Get()) o->RevertSomeSidesInvisible();
    }
    return;
  }

  // Phase 3: one candidate block per side, the first in group order.
  std::vector<std::pair<SideScript*, KlocekScript*>> candidates;
  for (const auto& h : klocki) {
    KlocekScript* k = h.Get();
    if (!k) continue;
    SideScript* side = k->GetSideToMoveCandidate(offsetOf(k));
    if (!side) continue;
    bool taken = false;
    for (const auto& c : candidates) taken = taken || c.first == side;
    if (!taken) candidates.emplace_back(side, k);
  }

  // Phase 4: every placement check runs (each refusal starts its own return); the first refusal
  // decides.
  bool refused = false;
  for (const auto& [side, k] : candidates) {
    const bool r = k->ShouldRevert(side);
    if (!refused) refused = r;
  }

  // Phase 5: the outcome.
  if (!refused) {
    for (const auto& h : klocki) {
      if (KlocekScript* k = h.Get()) k->ClickUp(offsetOf(k), true);
    }
    for (std::size_t i = 0; i < signPillars.size(); ++i) {
      const float fi = static_cast<float>(i);
      if (SignPillarScript* s = signPillars[i].Get()) s->AnimatePairing(true, fi / 10.0f, fi);
    }
    return;
  }
  if (RipplesContainer* ripples = RipplesContainer::Get()) ripples->StartShockwave(true);
  GetWorld()->Service<engine::AudioManager>().Play(AudioConfig::KLOCEK_DENY_MOVE, 0.4f, 1.0f);
}

// --- state ---

void NadKlocekScript::SetLifted(bool state) {
  if (IsMovingToSide() || isReverting) return;
  isLifted = state;
  for (const auto& h : klocki) {
    if (KlocekScript* k = h.Get()) k->SetLifted(state, true);
  }
}

bool NadKlocekScript::IsMovingToSide() const {
  for (const auto& h : klocki) {
    if (KlocekScript* k = h.Get(); k && k->IsMovingToSide()) return true;
  }
  return false;
}

void NadKlocekScript::SetIsReverting(bool state) {
  isReverting = state;
  if (state) {
    if (TouchManager* touch = TouchManager::Get()) touch->SetTouchLock(true);
  }
}

// --- places ---

Vec3 NadKlocekScript::GetFingetSnapTargetPosition() const {
  FingerSnapTargetScript* anchor = fingetSnapTarget.Get();
  return anchor ? anchor->GetNode()->Position() : Vec3{0, 0, 0};
}

Vec3 NadKlocekScript::GetPositionWithStagingDelta() const {
  if (auto* spot = GetComponentInChildren<RevertButtonPosition>()) return spot->GetNode()->Position();
  // A hidden page stands off its shown place; the button goes where the group will be shown.
  const StagingPage* page = staginPageParent.Get();
  if (page && !page->IsVisible()) return GetNode()->Position() - StagingPage::HiddenPlace();
  return GetNode()->Position();
}

Vec3 NadKlocekScript::GetOriginalPosition() const {
  // The place recorded on the first frame lies on the group's page as the page stood then: page 0
  // shown, a page above 0 hidden. The group goes back to that place on its page wherever the page
  // stands now; a group of page 0 sent to its shown place while the page is hidden would hang over
  // the shown page, and come back 20 units off with its page.
  const StagingPage* page = staginPageParent.Get();
  if (!page) return originalPosition;
  const Vec3 recordedOn = page->index > 0 ? StagingPage::HiddenPlace() : Vec3{0, 0, 0};
  const Vec3 standsOn = page->IsVisible() ? Vec3{0, 0, 0} : StagingPage::HiddenPlace();
  return originalPosition - recordedOn + standsOn;
}

// --- fan-out ---

void NadKlocekScript::ActivateCornerColliders() {
  for (auto& c : corners) {
    if (c) c->ActivateCollider();
  }
}

void NadKlocekScript::DeactivateCornerColliders() {
  for (auto& c : corners) {
    if (c) c->DeactivateCollider();
  }
}

void NadKlocekScript::SendRemoveFromSideToKlocki() {
  for (const auto& h : klocki) {
    if (KlocekScript* k = h.Get()) k->RemoveFromSideFromNadKlocek();
  }
}

void NadKlocekScript::DeselectKlocki() {
  for (const auto& h : klocki) {
    if (KlocekScript* k = h.Get()) k->SetIsSelected(false);
  }
}

void NadKlocekScript::RevertKlockiToOriginalLocalPosition() {
  for (const auto& h : klocki) {
    if (KlocekScript* k = h.Get()) k->RevertToOriginalLocalPosition();
  }
}

void NadKlocekScript::RevertParentBeforeFromSideMove() {
  for (const auto& h : klocki) {
    if (KlocekScript* k = h.Get()) k->RevertParent();
  }
}

void NadKlocekScript::SendBeforeReverToKlocki() {
  SetIsReverting(true);
  KlocekScript* first = nullptr;
  for (const auto& h : klocki) {
    KlocekScript* k = h.Get();
    if (!k) continue;
    if (!first) {
      first = k;
      k->OnBeforeRevertFromNadKlocek(true);
      continue;
    }
    // The further blocks turn and move rigidly with the first one.
    k->GetNode()->SetParent(first->GetNode(), true);
    k->OnBeforeRevertFromNadKlocek(false);
  }
}

void NadKlocekScript::SendAfterReverToKlocki() {
  for (const auto& h : klocki) {
    if (KlocekScript* k = h.Get()) k->OnRevertCompleteFromNadKlocek();
  }
  if (GameManagerScript* gm = GameManagerScript::Get()) gm->UpdatePairConnections(GetNode());
  isReverting = false;
}

// --- authoring ---

void NadKlocekScript::ChangeKlockiMaterialInEditor() {
  AssetsHolder* assets = AssetsHolder::Get();
  if (!assets) return;
  const engine::AssetRef* chosen = &assets->levelKlockiMaterial;
  switch (shadeType) {
    case EKlocekShade::LIGHT: chosen = &assets->levelKlockiMaterialLight; break;
    case EKlocekShade::DARK: chosen = &assets->levelKlockiMaterialDark; break;
    case EKlocekShade::VERY_DARK: chosen = &assets->levelKlockiMaterialVeryDark; break;
    default: break;
  }
  if (chosen->name.empty()) chosen = &assets->levelKlockiMaterial;
  if (chosen->name.empty()) return;
  klockiMaterial = *chosen;
  std::shared_ptr<engine::Material> material =
      GetWorld()->Service<engine::AssetCatalog>().FindMaterial(klockiMaterial.name);
  if (!material) return;
  for (MiniKlocekScript* mini : GetNode()->GetComponentsInChildren<MiniKlocekScript>()) {
    if (auto* r = mini->GetComponent<engine::MeshRenderer>()) r->SetSharedMaterial(material);
  }
}

void NadKlocekScript::ToggleScale() {
  engine::Node* self = GetNode();
  if (self->LocalScale().x == SMALL_SCALE) {
    isSmaller = false;
    self->SetLocalScale({1, 1, 1});
  } else {
    isSmaller = true;
    self->SetLocalScale({SMALL_SCALE, SMALL_SCALE, SMALL_SCALE});
  }
}

void NadKlocekScript::ReorientToNewMoves() {
  engine::Node* self = GetNode();
  const std::vector<KlocekScript*> blocks = GetNode()->GetComponentsInChildren<KlocekScript>();
  for (KlocekScript* k : blocks) k->GetNode()->SetParent(nullptr, true);
  self->SetEulerAngles(kCameraFacingEuler);
  for (KlocekScript* k : blocks) k->GetNode()->SetParent(self, true);
  if (FingerSnapTargetScript* anchor = GetComponentInChildren<FingerSnapTargetScript>()) {
    anchor->GetNode()->SetLocalPosition({0, 0, 0});
  }
}

void NadKlocekScript::DestroyWithIndicators() {
  klocki.clear();
  for (KlocekScript* k : GetNode()->GetComponentsInChildren<KlocekScript>()) klocki.emplace_back(k);
  engine::World& world = *GetWorld();
  for (const auto& h : klocki) {
    if (KlocekScript* k = h.Get()) k->DestroyWithIndicator();
  }
  world.DestroyImmediate(GetNode());
}
