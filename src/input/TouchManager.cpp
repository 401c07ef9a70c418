// The touch dispatcher.
#include "input/TouchManager.h"

#include "blocks/KlocekClickScript.h"
#include "blocks/KlocekScript.h"
#include "blocks/NadKlocekScript.h"
#include "cubes/KostkaEdgeScript.h"
#include "blocks/RevertKlocekButton.h"
#include "blocks/StagingContainer.h"
#include "cubes/KostkaScript.h"
#include "cubes/MathHelper.h"
#include "cubes/SideScript.h"
#include "engine/Application.h"
#include "engine/CachedInstance.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/render/UiEvents.h"
#include "engine/World.h"
#include "flow/GameManagerScript.h"
#include "flow/LevelAnimator.h"
#include "flow/LayersAndTags.h"
#include "ui/UIScript.h"

#include <glm/geometric.hpp>

namespace {
// Click threshold when no level controller is loaded (its default).
constexpr float kDefaultClickSensitivity = 0.04f;

// The side on the parent of a press collider's node, when that side faces the camera.
SideScript* ActiveSideOfParent(engine::Node* hitNode) {
  engine::Node* parent = hitNode->Parent();
  SideScript* side = parent ? parent->GetComponent<SideScript>() : nullptr;
  return (side && side->IsActive()) ? side : nullptr;
}

// The side on a press target's own node (not its parent's), when there is one.
SideScript* SideOnOwnNode(ITouchable* target) {
  engine::Node* node = target ? target->GetTransform() : nullptr;
  return node ? node->GetComponent<SideScript>() : nullptr;
}
}  // namespace

engine::Handle<TouchManager> TouchManager::instance;

void TouchManager::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "clickedSide", clickedSide);
  engine::Field(v, "klocekFoundToLift", klocekFoundToLift);
  engine::Field(v, "isTouchLock", isTouchLock);
  engine::Field(v, "isDraggingKlocek", isDraggingKlocek);
  engine::Field(v, "touchDownPosition", touchDownPosition);
  engine::Field(v, "foundPillarToLift", foundPillarToLift);
  engine::Field(v, "foundRevertButtonClick", foundRevertButtonClick);
  engine::Field(v, "isLiftingKlocek", isLiftingKlocek);
  engine::Field(v, "isLiftingKlocekUp", isLiftingKlocekUp);
  engine::Field(v, "isLiftingKlocekDown", isLiftingKlocekDown);
  engine::Field(v, "pillarRotatingCubeLiftLock", pillarRotatingCubeLiftLock);
  engine::Field(v, "isTouchHeld", isTouchHeld);
}

TouchManager* TouchManager::Get() { return engine::CachedInstance(instance); }

void TouchManager::SetLiftingKlocek(bool state) {
  if (pillarRotatingCubeLiftLock) {
    isLiftingKlocek = false;
    pillarRotatingCubeLiftLock = false;
    return;
  }
  isLiftingKlocek = state;
}

void TouchManager::SerPillarRotatingCubeLiftLock(bool state) {
  pillarRotatingCubeLiftLock = state;
  isLiftingKlocek = false;
}

float TouchManager::ClickSensitivity() const {
  GameManagerScript* gm = GameManagerScript::Get();
  return gm ? gm->CLICK_SENSITIVITY : kDefaultClickSensitivity;
}

bool TouchManager::IsMenuVisible() const {
  UIScript* ui = UIScript::Get();
  return ui && ui->isMenuVisible;
}

bool TouchManager::IsPointerOverUIObject() {
  // A press that went down on a HUD button is the HUD's from its press to its release, also
  // when the button closed the menu (a press on the menu button must not reach the level).
  if (GetWorld()->Service<engine::UiEvents>().IsPressOnInterface()) return true;
  if (!IsMenuVisible()) return false;
  return GetWorld()->Service<engine::Input>().IsPointerOverUi();
}

engine::Vec3 TouchManager::PointerViewport() const { return engine::PointerViewportPoint(*GetWorld()); }

float TouchManager::ScreenDistance(engine::Vec3 worldPosition) const {
  engine::World& world = *GetWorld();
  engine::Camera* cam = engine::Camera::Main(world);
  if (!cam) return kNoDistance;
  const engine::Vec3 px = world.Service<engine::Input>().PointerPosition();
  return glm::distance(cam->WorldToScreenPoint(worldPosition), engine::Vec3(px.x, px.y, 0.0f));
}

void TouchManager::Update() {
  engine::World& world = *GetWorld();
  engine::Input& input = world.Service<engine::Input>();
  GameManagerScript* gm = GameManagerScript::Get();
  RevertKlocekButton* revert = RevertKlocekButton::Get();

  // 1. Stale lift guard: blocks still lifted on cube sides while the level's revert button is
  // neither shown nor in its after-close cooldown.
  if (revert && gm && !revert->IsVisible() && !revert->IsAfterCloseCooldown() &&
      !gm->GetSelectedKloceksOnKostka().empty()) {
    gm->DeselectSelectedKlocekOnKostkasEmergency();
  }

  // 2. A press on a block waiting in the staging area gets through the gate below.
  const bool stagingPress = input.PointerDown() && DetectKlocekOnStagingClick() && !isLiftingKlocek;

  // 3. Gate: the touch lock, a level sequence and a running lift (not a lowering) block input,
  // except for a dragged block or a staging press.
  LevelAnimator* animator = LevelAnimator::Get();
  const bool isAnimatingLevel = animator && animator->IsAnimatingLevel();
  const bool blocked = isTouchLock || isAnimatingLevel || (isLiftingKlocek && !isLiftingKlocekDown);
  if (blocked && !isDraggingKlocek && !stagingPress) return;

  // 4. Escape (the back button): with the menu open the application goes to the background;
  // otherwise the HUD's menu opens.
  if (input.GetKeyDown(engine::Key::Escape)) {
    if (IsMenuVisible()) {
      world.Service<engine::Application>().SendToBackground();
    } else if (UIScript* ui = UIScript::Get()) {
      ui->ToggleMenu();
    }
  }

  // 5. X finishes the level at once.
  if (input.GetKeyDown(engine::Key::X) && gm) gm->PlayLevelFinishAnimation();

  // 6. An open menu takes every touch.
  if (IsMenuVisible()) return;

  // 7. Press.
  if (input.PointerDown() && !IsPointerOverUIObject() && !isDraggingKlocek) {
    isTouchHeld = true;
    DetectClickDown(true);
    touchDownPosition = PointerViewport();
  }

  // 8. Hold (the press frame included).
  if (input.PointerHeld()) {
    const float d = MathHelper::Distance2D(touchDownPosition, PointerViewport());
    const float click = ClickSensitivity();
    // 8.1 Moving cancels a pillar lift.
    if (foundPillarToLift && d >= click && klocekFoundToLift) {
      if (SideScript* side = SideOnOwnNode(klocekFoundToLift.Get())) side->SetKlocekToLiftByPillar(nullptr);
      foundPillarToLift = false;
      klocekFoundToLift.Reset();
      isDraggingKlocek = false;
    }
    if (foundRevertButtonClick) {
      // 8.2 Sliding off the revert button drops the press (the button gets no release) and
      // hides the button, lowering the lifted blocks when it was showing.
      if (d >= click) {
        foundRevertButtonClick = false;
        clickedSide.Reset();
        HideRevertButtonAndLowerLifted();
      }
    } else if (revert && revert->IsVisible()) {
      // 8.3 Holding anywhere else hides a visible revert button and lowers the lifted blocks.
      HideRevertButtonAndLowerLifted();
    }
  }

  // 9. Late press: a drag that began on empty space presses the first side it slides onto.
  if (input.PointerHeld() && !IsPointerOverUIObject() && !isDraggingKlocek) DetectClickDown(false);

  // 10. Release.
  if (input.PointerUp()) {
    ApplyRelease();
    foundPillarToLift = false;
    foundRevertButtonClick = false;
    isTouchHeld = false;
    clickedSide.Reset();
    klocekFoundToLift.Reset();
  }
}

void TouchManager::ApplyRelease() {
  ITouchable* c = clickedSide.Get();
  ITouchable* k = klocekFoundToLift.Get();
  if (c) {
    if (!foundPillarToLift || foundRevertButtonClick) {
      if (SideScript* side = SideOnOwnNode(c)) side->SetKlocekToLiftByPillar(nullptr);
      c->OnClickUp();
    } else if (!k) {
      c->OnClickUp();
    } else {
      // The pillar lift: the side hears its release unless its cube is one-sided, then the
      // pillar block gets a whole click.
      engine::Node* parent = c->GetTransform() ? c->GetTransform()->Parent() : nullptr;
      SideScript* side = parent ? parent->GetComponent<SideScript>() : nullptr;
      KostkaScript* kostka = side ? side->GetKostkaParent() : nullptr;
      if (side && !(kostka && kostka->IsOneSide())) c->OnClickUp();
      k->OnClickDown();
      k->OnClickUp();
    }
    return;
  }
  if (foundPillarToLift) {
    if (k) {
      k->OnClickDown();
      k->OnClickUp();
    }
    return;
  }
  // A release on nothing hides a visible revert button and lowers the lifted blocks.
  HideRevertButtonAndLowerLifted();
}

void TouchManager::HideRevertButtonAndLowerLifted() {
  RevertKlocekButton* revert = RevertKlocekButton::Get();
  if (!revert || !revert->AnimateButtonOut()) return;
  if (GameManagerScript* gm = GameManagerScript::Get()) gm->DeselectSelectedKlocekOnKostkas();
}

void TouchManager::DetectClickDown(bool includeKlocekOnSideDetectionClick) {
  if (clickedSide) return;
  engine::World& world = *GetWorld();
  engine::Camera* cam = engine::Camera::Main(world);
  if (!cam) return;
  const engine::Ray ray = cam->ScreenPointToRay(world.Service<engine::Input>().PointerPosition());
  const std::vector<engine::RaycastHit> hits = world.Service<engine::PhysicsWorld>().RaycastAll(ray);

  ITouchable* pressTarget = nullptr;
  float sideTargetDistance = kNoDistance;
  ITouchable* candidate = nullptr;
  float bestScreenDistance = kNoDistance;
  // The pillar-lift candidate: the nearest edge of a pillar block's group standing on a side.
  ITouchable* pillarCandidate = nullptr;
  float pillarScreenDistance = kNoDistance;

  // Hits are walked in the order the ray cast returns them; no sorting.
  for (const engine::RaycastHit& hit : hits) {
    engine::Node* node = hit.node;
    if (!node) continue;
    if (node->CompareTag(LayersAndTags::Tag::SIDE_TARGET_COLLIDER)) {
      // The nearest target collider of a facing side, along the ray, is pressed whatever else
      // is found; between equal distances the earlier hit stays.
      if (ActiveSideOfParent(node) && hit.distance < sideTargetDistance) {
        sideTargetDistance = hit.distance;
        pressTarget = node->Parent()->GetComponentInChildren<ITouchable>();
      }
    } else if (node->CompareTag(LayersAndTags::Tag::SIDE)) {
      // A side's press collider competes by screen distance and wins only when strictly nearer.
      if (ActiveSideOfParent(node)) {
        const float sd = ScreenDistance(node->Position());
        if (sd < bestScreenDistance) {
          bestScreenDistance = sd;
          candidate = node->Parent()->GetComponentInChildren<ITouchable>();
        }
      }
    } else if (includeKlocekOnSideDetectionClick) {
      if (node->CompareTag(LayersAndTags::Tag::KLOCEK_CLICK) && node->GetComponent<KlocekClickScript>()) {
        // A block press target wins an exact tie with a side. A block standing on a side takes
        // the distance without becoming the candidate, so it hides sides farther from the
        // pointer; a pillar block on a side offers itself through the nearest edge of its group.
        const float sd = ScreenDistance(node->Position());
        engine::Node* blockNode = node->Parent();
        KlocekScript* block = blockNode ? blockNode->GetComponent<KlocekScript>() : nullptr;
        if (sd <= bestScreenDistance) {
          bestScreenDistance = sd;
          if (block && pillarScreenDistance == kNoDistance && !block->isOnSide) {
            candidate = blockNode->GetComponentInChildren<ITouchable>();
          }
          NadKlocekScript* group = block ? block->GetNadKlocek() : nullptr;
          if (group && block->IsPillar() && block->isOnSide) {
            for (const auto& edge : group->GetAllEdges()) {
              if (!edge) continue;
              const float ed = ScreenDistance(edge->GetNode()->Position());
              if (ed < pillarScreenDistance) {
                pillarScreenDistance = ed;
                pillarCandidate = blockNode->GetComponentInChildren<ITouchable>();
              }
            }
          }
        }
      } else if (node->CompareTag(LayersAndTags::Tag::REVERT_KLOCEK_BUTTON)) {
        // The revert button beats every earlier hit and ends the walk.
        foundRevertButtonClick = true;
        pressTarget = node->GetComponent<ITouchable>();
        break;
      }
    }
  }

  if (pillarScreenDistance < kNoDistance) {
    klocekFoundToLift = pillarCandidate;
    engine::Node* node = pillarCandidate ? pillarCandidate->GetTransform() : nullptr;
    KlocekScript* pillar = node ? node->GetComponentInParent<KlocekScript>() : nullptr;
    if (pillar) {
      if (SideScript* side = pillar->GetSideKlocekIsOn()) side->SetKlocekToLiftByPillar(pillar);
      foundPillarToLift = true;
    }
  }

  if (!pressTarget) pressTarget = candidate;
  clickedSide = pressTarget;
  if (!pressTarget) return;

  // A block of another staging page is kept as the press target, so that it still hears the
  // release, but it is not pressed; a pillar lift it set up is dropped.
  if (StagingContainer* staging = StagingContainer::Get()) {
    engine::Node* node = pressTarget->GetTransform();
    KlocekScript* block = node ? node->GetComponentInParent<KlocekScript>() : nullptr;
    if (block && block->stagingPage != staging->currentPage) {
      if (SideScript* side = block->GetSideKlocekIsOn()) side->SetKlocekToLiftByPillar(nullptr);
      return;
    }
  }

  pressTarget->OnClickDown();
}

bool TouchManager::DetectKlocekOnStagingClick() {
  if (clickedSide) return false;
  engine::World& world = *GetWorld();
  engine::Camera* cam = engine::Camera::Main(world);
  if (!cam) return false;
  const engine::Ray ray = cam->ScreenPointToRay(world.Service<engine::Input>().PointerPosition());
  float best = kNoDistance;
  bool onStaging = false;
  // Never reset during the walk: any press target that was the nearest so far at its turn and
  // belongs to a staging block makes the answer true.
  for (const engine::RaycastHit& hit : world.Service<engine::PhysicsWorld>().RaycastAll(ray)) {
    engine::Node* node = hit.node;
    if (!node || !node->CompareTag(LayersAndTags::Tag::KLOCEK_CLICK) || !node->GetComponent<KlocekClickScript>()) {
      continue;
    }
    const float sd = ScreenDistance(node->Position());
    if (sd > best) continue;
    best = sd;
    engine::Node* parent = node->Parent();
    KlocekScript* block = parent ? parent->GetComponent<KlocekScript>() : nullptr;
    if (block && block->IsOnStaging()) onStaging = true;
  }
  return onStaging;
}
