// The touch dispatcher.
#include "input/TouchManager.h"

#include "blocks/RevertKlocekButton.h"
#include "cubes/KostkaScript.h"
#include "cubes/MathHelper.h"
#include "cubes/SideScript.h"
#include "engine/Application.h"
#include "engine/CachedInstance.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "flow/GameManagerScript.h"
#include "flow/LayersAndTags.h"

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
  // The HUD arrives later: its menu is never visible until then.
  return false;
}

bool TouchManager::IsPointerOverUIObject() {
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
    // The block logic arrives later: DeselectSelectedKlocekOnKostkasEmergency() of the level
    // controller lowers them here.
  }

  // 2. A press on a block waiting in the staging area gets through the gate below.
  const bool stagingPress = input.PointerDown() && DetectKlocekOnStagingClick() && !isLiftingKlocek;

  // 3. Gate: the touch lock, a level sequence and a running lift (not a lowering) block input,
  // except for a dragged block or a staging press. The level animator arrives later; until
  // then no level sequence runs.
  const bool isAnimatingLevel = false;
  const bool blocked = isTouchLock || isAnimatingLevel || (isLiftingKlocek && !isLiftingKlocekDown);
  if (blocked && !isDraggingKlocek && !stagingPress) return;

  // 4. Escape (the back button): with the menu open the application goes to the background;
  // otherwise the HUD's menu opens (the HUD arrives later).
  if (input.GetKeyDown(engine::Key::Escape)) {
    if (IsMenuVisible()) world.Service<engine::Application>().SendToBackground();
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
      // Blocks arrive later: when the candidate's own node carries a SideScript, that side's
      // klocekToLiftByPillar is cleared here.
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
      // Blocks arrive later: when C's own node carries a SideScript, its klocekToLiftByPillar
      // is cleared here.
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
      // Blocks arrive later: a block press target (tag KLOCEK_CLICK with a KlocekClickScript)
      // at a screen distance at most the best so far takes that distance; a block that is not
      // on a side becomes the candidate while no pillar was found, and a pillar block on a side
      // offers itself as the pillar-lift candidate through the edges of its group.
      if (node->CompareTag(LayersAndTags::Tag::REVERT_KLOCEK_BUTTON)) {
        // The revert button beats every earlier hit and ends the walk.
        foundRevertButtonClick = true;
        pressTarget = node->GetComponent<ITouchable>();
        break;
      }
    }
  }

  // Blocks arrive later: a pillar found through an edge is written into klocekToLiftByPillar of
  // the side it stands on, and foundPillarToLift is set.

  if (!pressTarget) pressTarget = candidate;
  clickedSide = pressTarget;
  if (!pressTarget) return;

  // The staging area arrives later: a block of another staging page is kept as the press
  // target (so that it still hears the release) but is not pressed.

  pressTarget->OnClickDown();
}

bool TouchManager::DetectKlocekOnStagingClick() {
  if (clickedSide) return false;
  // Blocks arrive later: the camera ray's block press targets are walked in hit order with a
  // best screen distance starting at 1000; the answer is true once any press target that was
  // the nearest so far at its turn belongs to a block in the staging area.
  return false;
}
