// Side facing, press and release handling, the choice of the rotation axis, and the side's arrows.
#include "cubes/SideScript.h"

#include "audio/AudioConfig.h"
#include "blocks/KlocekScript.h"
#include "blocks/MiniCubeScript.h"
#include "blocks/MiniKlocekScript.h"
#include "blocks/NadKlocekScript.h"
#include "blocks/RevertKlocekButton.h"
#include "blocks/StagingContainer.h"
#include "constraints/CollidersBaseScript.h"
#include "constraints/PillarScript.h"
#include "constraints/SignPillarScript.h"
#include "cubes/ArrowSpriteHelper.h"
#include "cubes/ArrowsHelperGroup.h"
#include "cubes/KostkaScript.h"
#include "cubes/MathHelper.h"
#include "cubes/SideClickScript.h"
#include "cubes/SideTargetCollider.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "flow/GameManagerScript.h"
#include "flow/LayersAndTags.h"
#include "input/TouchManager.h"
#include "movers/MovableSideScript.h"
#include "presentation/AssetsHolder.h"

#include <cmath>

using engine::Vec3;

namespace {

constexpr float kDefaultSensitivity = 0.04f;
// Arrows are hint content of the early levels only.
constexpr int kLastLevelWithArrows = 12;
// How far a highlight stands off its side, world units.
constexpr float kHighlightOffset = 0.3f;
// Length of the visibility ray, world units.
constexpr float kVisibilityRayLength = 100.0f;

bool IsLeftOrRightWall(EDirection d) { return d == EDirection::X_BACK || d == EDirection::Z_BACK; }

// Up and down bands turn about X on the right wall and about Z on the left wall.
ERotationAxis UpAxis(EDirection directionIn) {
  return directionIn == EDirection::Z_BACK ? ERotationAxis::X_UP : ERotationAxis::Z_UP;
}
ERotationAxis DownAxis(EDirection directionIn) {
  return directionIn == EDirection::Z_BACK ? ERotationAxis::X_DOWN : ERotationAxis::Z_DOWN;
}


}  // namespace

void SideScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "facingDirection", facingDirection);
  engine::Field(v, "facingBehindDirection", facingBehindDirection);
  engine::Field(v, "rightWallX", rightWallX);
  engine::Field(v, "rightWallY", rightWallY);
  engine::Field(v, "rightWallZ", rightWallZ);
  engine::Field(v, "upWallX", upWallX);
  engine::Field(v, "upWallY", upWallY);
  engine::Field(v, "upWallZ", upWallZ);
  engine::Field(v, "leftWallX", leftWallX);
  engine::Field(v, "leftWallY", leftWallY);
  engine::Field(v, "leftWallZ", leftWallZ);
  engine::Field(v, "isTouch", isTouch);
  engine::Field(v, "isRotating", isRotating);
  engine::Field(v, "currentFacingVector", currentFacingVector);
  engine::Field(v, "touchDownPosition", touchDownPosition);
  engine::Field(v, "kostkaParent", kostkaParent);
  engine::Field(v, "miniCubes", miniCubes);
  engine::Field(v, "kloceksOnSide", kloceksOnSide);
  engine::Field(v, "isAnyKlocekSelected", isAnyKlocekSelected);
  engine::Field(v, "selectedKlocek", selectedKlocek);
  engine::Field(v, "directionToParent", directionToParent);
  engine::Field(v, "rotateAroundThisIfOuterCube", rotateAroundThisIfOuterCube);
  engine::Field(v, "arrowsHelperGrouop", arrowsHelperGrouop);
  engine::Field(v, "targetCollider", targetCollider);
  engine::Field(v, "movableSide", movableSide);
  engine::Field(v, "dontProcessUpClick", dontProcessUpClick);
  engine::Field(v, "collidersBase", collidersBase);
  engine::Field(v, "pillars", pillars);
  engine::Field(v, "signPillars", signPillars);
  engine::Field(v, "klocekToLiftByPillar", klocekToLiftByPillar);
  engine::Field(v, "cancelMovable", cancelMovable);
  engine::Field(v, "takeOutFromSideSensitivityRatio", takeOutFromSideSensitivityRatio);
}

// --- lifecycle ---

void SideScript::Awake() {
  targetCollider = GetComponentInChildren<SideTargetCollider>();
  collidersBase = nullptr;
  for (CollidersBaseScript* layout : GetNode()->GetComponentsInChildren<CollidersBaseScript>(true)) {
    // Blocks standing on the side carry layouts of their own below their shape pieces.
    engine::Node* shape = layout->GetNode()->Parent();
    if (shape && shape->GetComponent<MiniKlocekScript>()) continue;
    collidersBase = layout;
    break;
  }
  pillars.clear();
  signPillars.clear();
  engine::Node* parent = GetNode()->Parent();
  if (engine::Node* grandparent = parent ? parent->Parent() : nullptr) {
    for (PillarScript* pillar : grandparent->GetComponentsInChildren<PillarScript>()) pillars.emplace_back(pillar);
    for (SignPillarScript* sign : grandparent->GetComponentsInChildren<SignPillarScript>()) signPillars.emplace_back(sign);
  }
}

void SideScript::Start() {
  engine::Node* parent = GetNode()->Parent();
  engine::Node* grandparent = parent ? parent->Parent() : nullptr;
  kostkaParent = grandparent ? grandparent->GetComponent<KostkaScript>() : nullptr;
  miniCubes.clear();
  for (MiniCubeScript* mini : GetNode()->GetComponentsInChildren<MiniCubeScript>()) miniCubes.emplace_back(mini);
  // (The block list is kept as the level set it.)
  movableSide = GetComponent<MovableSideScript>();
  UpdateFacingDirection();
  // Cube signs stay ready for the placement checks of blocks.
  for (auto& sign : signPillars) {
    if (sign) sign->ActivateCollidersBase();
  }
}

void SideScript::Update() {
  if (!isTouch || isRotating || facingDirection == EDirection::BEHIND) return;
  KostkaScript* kostka = kostkaParent.Get();
  GameManagerScript* gm = GameManagerScript::Get();

  takeOutFromSideSensitivityRatio = HasLiftedKlocek() ? 3.0f : 1.0f;
  const Vec3 pointer = PointerViewport();
  const float d = MathHelper::Distance2D(touchDownPosition, pointer);
  const float threshold = gm ? gm->ROTATION_SENSITIVITY : kDefaultSensitivity;
  if (!(d > threshold / takeOutFromSideSensitivityRatio)) return;

  if (HasLiftedKlocek()) {
    // A showing revert button goes away, lowering the lifted blocks, before the rotation starts.
    RevertKlocekButton* revert = RevertKlocekButton::Get();
    if (revert && revert->AnimateButtonOut()) {
      if (gm) gm->DeselectSelectedKlocekOnKostkas();
      if (TouchManager* touch = TouchManager::Get()) touch->SerPillarRotatingCubeLiftLock(true);
    }
    isRotating = true;
    HideArrows();
  } else {
    isRotating = true;
    HideArrows();
    if (gm) gm->DeselectSelectedKlocekOnKostkas();
    if (TouchManager* touch = TouchManager::Get()) touch->SerPillarRotatingCubeLiftLock(true);
  }

  // The axis is chosen once per press, from the drag direction in viewport units.
  const float radAngle = std::atan2(pointer.y - touchDownPosition.y, pointer.x - touchDownPosition.x);
  if (kostka && kostka->IsOuterCube()) {
    if (gm) gm->UpdateSideScriptsFacingDirections();
    kostka->StartRotatingByOuterSide(radAngle, touchDownPosition);
  } else {
    StartRotating(radAngle, touchDownPosition);
  }
}

// --- queries ---

bool SideScript::IsVisible() const {
  engine::World* world = GetWorld();
  SideTargetCollider* target = targetCollider.Get();
  engine::Camera* camera = world ? engine::Camera::Main(*world) : nullptr;
  if (!camera || !target) return false;

  const Vec3 screenPoint = camera->WorldToScreenPoint(target->GetNode()->Position());
  const engine::Ray ray = camera->ScreenPointToRay(screenPoint);
  auto hits = world->Service<engine::PhysicsWorld>().RaycastAll(ray, kVisibilityRayLength);
  float nearest = 1000.0f;
  const SideScript* chosen = nullptr;
  for (const engine::RaycastHit& hit : hits) {
    if (!hit.node->CompareTag(LayersAndTags::Tag::SIDE_TARGET_COLLIDER)) continue;
    engine::Node* parent = hit.node->Parent();
    SideScript* side = parent ? parent->GetComponent<SideScript>() : nullptr;
    if (!side) continue;
    // Strictly nearer wins, so the first of equal hits stays.
    if (hit.distance < nearest) {
      nearest = hit.distance;
      chosen = side;
    }
  }
  return chosen == this;
}

bool SideScript::HasPillarOfType(EPillarType pillarType) const {
  for (const auto& pillar : pillars) {
    if (pillar && pillar->GetPillarType() == pillarType) return true;
  }
  return false;
}

// --- facing ---

void SideScript::UpdateFacingDirection() {
  facingDirection = DetectFacingDirection();
  KostkaScript* kostka = kostkaParent.Get();
  if (!kostka || !kostka->IsOuterCube()) return;
  KostkaScript* parentKostka = kostka->GetParentKostka();
  if (!parentKostka) return;
  directionToParent = engine::Normalize(GetNode()->Position() - parentKostka->GetNode()->Position());
  rotateAroundThisIfOuterCube = MathHelper::CompareVectorsRoundTo(currentFacingVector, directionToParent, 1);
}

EDirection SideScript::DetectFacingDirection() {
  currentFacingVector = MathHelper::RoundVector(GetNode()->Right(), 1);
  const Vec3 left{leftWallX, leftWallY, leftWallZ};
  const Vec3 right{rightWallX, rightWallY, rightWallZ};
  const Vec3 up{upWallX, upWallY, upWallZ};
  // Exact comparison of the rounded axis; a later match overrides an earlier one.
  auto same = [this](Vec3 wall) {
    return currentFacingVector.x == wall.x && currentFacingVector.y == wall.y && currentFacingVector.z == wall.z;
  };

  EDirection result = EDirection::BEHIND;
  if (same(left)) result = EDirection::X_BACK;
  if (same(right)) result = EDirection::Z_BACK;
  if (same(up)) result = EDirection::Y_FRONT;

  if (result == EDirection::BEHIND) {
    if (same(-left)) facingBehindDirection = EDirection::X_BACK;
    if (same(-right)) facingBehindDirection = EDirection::Z_BACK;
    if (same(-up)) facingBehindDirection = EDirection::Y_FRONT;
  }
  return result;
}

// --- blocks on the side ---

void SideScript::AddKlocekOnSide(KlocekScript* klocek) {
  for (const auto& k : kloceksOnSide) {
    if (k == klocek) return;
  }
  kloceksOnSide.emplace_back(klocek);
}

void SideScript::RemoveKlocekFromSide(KlocekScript* klocek) {
  std::erase_if(kloceksOnSide, [klocek](const engine::Handle<KlocekScript>& k) { return k == klocek; });
}

void SideScript::SetSelectedKlocek(KlocekScript* klocek) {
  if (klocek) {
    const NadKlocekScript* group = klocek->GetNadKlocek();
    if (klocek->IsMovingToSide() || (group && group->IsMovingToSide())) return;
  }
  selectedKlocek = klocek;
}

void SideScript::SetKlocekToLiftByPillar(KlocekScript* klocek) { klocekToLiftByPillar = klocek; }

void SideScript::DeselectSelectedKlocek() {
  KlocekScript* selected = selectedKlocek.Get();
  if (!selected) return;
  selected->SetLifted(false, false);
  selectedKlocek.Reset();
}

void SideScript::EnableForMove() {
  if (auto* click = GetComponentInChildren<SideClickScript>(true)) click->EnableForMove();
}

void SideScript::DisableCollider() {
  if (auto* click = GetComponentInChildren<SideClickScript>(true)) click->DisableCollider();
}

void SideScript::ActivateCollidersBase() {
  if (auto* layout = collidersBase.Get()) layout->GetNode()->SetActive(true);
  for (auto& k : kloceksOnSide) {
    if (k) k->ActivateCollidersBase();
  }
}

void SideScript::DeactivateCollidersBase() {
  if (auto* layout = collidersBase.Get()) layout->GetNode()->SetActive(false);
  for (auto& k : kloceksOnSide) {
    if (k) k->DeactivateCollidersBase();
  }
}

// --- press and release ---

void SideScript::OnMouseDownX(bool processClick) {
  KostkaScript* kostka = kostkaParent.Get();
  if (kostka && (kostka->IsRotating() || kostka->IsAnyChildSnapping())) return;
  if (facingDirection == EDirection::BEHIND) return;

  touchDownPosition = PointerViewport();

  if (processClick) {
    if (kostka && kostka->IsOuterCube()) {
      kostka->ShowArrowsByOuterSide(true);
    } else if (!HasLiftedKlocek()) {
      ShowArrows(true);
    }
    GetWorld()->Service<engine::AudioManager>().Play(AudioConfig::CLICK, 0.2f, 0.5f);
    isTouch = true;
    return;
  }

  // The cube cannot be turned: the press only serves the blocks and the movable side. A block
  // lifted here that is still rising or sinking takes the press.
  if (KlocekScript* selected = selectedKlocek.Get(); selected && selected->IsLifting()) return;
  isTouch = true;
  if (MovableSideScript* movable = movableSide.Get(); movable && !cancelMovable) movable->OnClickDown(facingDirection);
}

void SideScript::OnMouseUpX(bool processClick) {
  KostkaScript* kostka = kostkaParent.Get();
  if (kostka && kostka->IsAnyChildSnapping()) return;

  if (processClick) {
    isTouch = false;
    if (MovableSideScript* movable = movableSide.Get()) movable->OnClickUp();
    HideArrows();
    if (isRotating) {
      // The axis is not used when a drag ends.
      if (kostka) kostka->UpdateRotation(this, ERotationAxis::X_DOWN, false, touchDownPosition, touchDownPosition);
    } else if (!kostka || !kostka->IsRotating()) {
      OnClickConfirmed(false);
    }
    isRotating = false;
    return;
  }

  if (KlocekScript* selected = selectedKlocek.Get(); selected && selected->IsLifting()) return;
  if (kostka && kostka->IsOuterCube()) {
    kostka->ShowArrowsByOuterSide(false);
  } else if (kostka && kostka->GetParentKostka()) {
    kostka->GetParentKostka()->ShowAllArrowsByOuterSide(false);
  } else {
    ShowArrows(false);
  }
  OnClickConfirmed(false);
  if (MovableSideScript* movable = movableSide.Get()) movable->OnClickUp();
  isTouch = false;
}

void SideScript::ClickUp(bool processClick) {
  if (dontProcessUpClick) {
    dontProcessUpClick = false;
    return;
  }
  OnMouseUpX(processClick);
}

void SideScript::OnClickConfirmed(bool forcePillarLiftClick) {
  GameManagerScript* gm = GameManagerScript::Get();
  const float clickSensitivity = gm ? gm->CLICK_SENSITIVITY : kDefaultSensitivity;
  // A release after the finger moved away is not a tap.
  if (MathHelper::Distance2D(PointerViewport(), touchDownPosition) >= clickSensitivity && !forcePillarLiftClick &&
      !HasLiftedKlocek()) {
    return;
  }

  isAnyKlocekSelected = false;
  // Blocks lifted on other sides go down; a tap on their own side serves them below.
  if (gm && !gm->GetSelectedKloceksOnKostka().empty()) {
    bool anyOnThisSide = false;
    for (const auto& k : gm->GetSelectedKloceksOnKostka()) {
      anyOnThisSide = anyOnThisSide || (k && k->GetSideKlocekIsOn() == this);
    }
    if (!anyOnThisSide) gm->DeselectSelectedKlocekOnKostkas();
  }

  // A block lifted here that is under the finger is released; one still snapping to it returns.
  if (KlocekScript* selected = selectedKlocek.Get()) {
    if (selected->IsTouch()) {
      selected->ClickUp({0, 0, 0}, false);
      if (KlocekScript* still = selectedKlocek.Get(); still && !still->IsMovingToSide()) RemoveKlocekFromSide(still);
      selectedKlocek.Reset();
      return;
    }
    if (selected->IsSnappingToFinger()) {
      selected->RevertPosition();
      return;
    }
  }

  StagingContainer* staging = StagingContainer::Get();
  KlocekScript* pillarBlock = klocekToLiftByPillar.Get();
  if (!pillarBlock) {
    // Each tap lowers the lifted block and lifts the next one; after the last one the next tap
    // starts again from the first.
    for (std::size_t i = 0; i < kloceksOnSide.size(); ++i) {
      KlocekScript* k = kloceksOnSide[i].Get();
      if (!k || !k->IsSelected()) continue;
      k->SetLifted(false, false);
      selectedKlocek.Reset();
      if (i + 1 < kloceksOnSide.size()) {
        if (KlocekScript* next = kloceksOnSide[i + 1].Get()) {
          next->SetLifted(true, false);
          selectedKlocek = next;
        }
      }
      return;
    }
    // With a staging area only a block of the shown page is lifted: the first one.
    KlocekScript* first = nullptr;
    for (const auto& h : kloceksOnSide) {
      KlocekScript* k = h.Get();
      if (!k || (staging && k->stagingPage != staging->currentPage)) continue;
      first = k;
      break;
    }
    if (first) {
      first->SetLifted(true, false);
      selectedKlocek = first;
    }
    return;
  }

  // With a staging area a pillar block of another page is not lifted, and a selected block of
  // another page is left where it is.
  KlocekScript* selected = selectedKlocek.Get();
  const bool selectedOfShownPage = !staging || (selected && selected->stagingPage == staging->currentPage);
  if (!selected || !selected->IsSelected() || !selectedOfShownPage) {
    bool onThisSide = false;
    for (const auto& k : kloceksOnSide) onThisSide = onThisSide || k == pillarBlock;
    if (!onThisSide) return;
    selectedKlocek = pillarBlock;
    if (staging && pillarBlock->stagingPage != staging->currentPage) {
      selectedKlocek.Reset();
      klocekToLiftByPillar.Reset();
      return;
    }
    pillarBlock->SetIsSelected(true);
    pillarBlock->SetLifted(true, false);
    return;
  }
  selected->SetIsSelected(false);
  selected->SetLifted(false, false);
  selectedKlocek.Reset();
}

// --- rotation ---

void SideScript::StartRotating(float radAngle, Vec3 touchDownPositionIn) {
  ERotationAxis axis = ERotationAxis::X_UP;
  if (IsLeftOrRightWall(facingDirection)) {
    axis = DetectRotationAxisLeftRightWall(radAngle, facingDirection);
  }
  if (facingDirection == EDirection::Y_FRONT) axis = DetectRotationAxisUpWall(radAngle);
  if (rotateAroundThisIfOuterCube && facingDirection == EDirection::BEHIND) {
    if (IsLeftOrRightWall(facingBehindDirection)) {
      axis = DetectRotationAxisLeftRightWall(radAngle, facingBehindDirection);
    } else if (facingBehindDirection == EDirection::Y_FRONT) {
      axis = DetectRotationAxisUpWall(radAngle);
    }
  }
  if (KostkaScript* kostka = kostkaParent.Get()) {
    kostka->UpdateRotation(this, axis, true, PointerViewport(), touchDownPositionIn);
  }
}

ERotationAxis SideScript::DetectRotationAxisLeftRightWall(float radAngle, EDirection directionIn) const {
  using A = ERotationAxis;
  const float t = radAngle * engine::kRad2Deg;
  const KostkaScript* kostka = kostkaParent.Get();

  if (kostka && kostka->IsOuterCube()) {
    // Symmetric bands; a side facing away from the camera turns the other way.
    const bool visible = facingDirection != EDirection::BEHIND;
    if (t >= -65 && t <= 65) return visible ? A::Y_RIGHT : A::Y_LEFT;
    if (t >= 65 && t < 115) return visible ? UpAxis(directionIn) : DownAxis(directionIn);
    if ((t >= 115 && t <= 180) || (t >= -180 && t < -115)) return visible ? A::Y_LEFT : A::Y_RIGHT;
    if (t >= -115 && t < -65) return visible ? DownAxis(directionIn) : UpAxis(directionIn);
    return A::Z_UP;
  }

  // The bands are not symmetric: the left wall's horizontal band is -80..35, the right wall's -35..80.
  if (facingDirection == EDirection::X_BACK) {
    if (t >= -80 && t <= 35) return A::Y_RIGHT;
    if (t >= 35 && t < 100) return UpAxis(directionIn);
    if ((t >= 100 && t <= 180) || (t >= -180 && t < -145)) return A::Y_LEFT;
    if (t >= -145 && t < -80) return DownAxis(directionIn);
    return A::Z_UP;
  }
  if (t >= -35 && t <= 80) return A::Y_RIGHT;
  if (t >= 80 && t < 145) return UpAxis(directionIn);
  if ((t >= 145 && t <= 180) || (t >= -180 && t < -100)) return A::Y_LEFT;
  if (t >= -100 && t < -35) return DownAxis(directionIn);
  return A::Z_UP;
}

ERotationAxis SideScript::DetectRotationAxisUpWall(float radAngle) const {
  using A = ERotationAxis;
  const float t = radAngle * engine::kRad2Deg;
  const KostkaScript* kostka = kostkaParent.Get();
  const bool flipped = kostka && kostka->IsOuterCube() && facingDirection == EDirection::BEHIND;
  if (t >= 0 && t < 90) return flipped ? A::Z_DOWN : A::Z_UP;
  if (t >= 90 && t < 180) return flipped ? A::X_DOWN : A::X_UP;
  if (t >= -180 && t < -90) return flipped ? A::Z_UP : A::Z_DOWN;
  if (t >= -90 && t < 0) return flipped ? A::X_UP : A::X_DOWN;
  return A::Z_UP;
}

// --- arrows ---

void SideScript::ShowArrows(bool state) {
  if (!state) {
    if (engine::Node* group = arrowsHelperGrouop.Get()) {
      if (auto* helper = group->GetComponent<ArrowsHelperGroup>()) helper->ShowArrows(false, 1);
      arrowsHelperGrouop.Reset();
    }
    return;
  }

  engine::World* world = GetWorld();
  AssetsHolder* assets = AssetsHolder::Get();
  engine::Node* groupTemplate = assets ? assets->arrowsHelperGroupTemplate.Get() : nullptr;
  if (!groupTemplate) return;

  GameManagerScript* gm = GameManagerScript::Get();
  engine::Scene* scene = world->ActiveScene();
  const bool suppressed = (scene && scene->BuildIndex() > kLastLevelWithArrows) || (gm && gm->isTrailer2);

  engine::Node* self = GetNode();
  engine::Node* group = world->Instantiate(*groupTemplate, self->Position(), self->Rotation(), self);
  arrowsHelperGrouop = group;
  auto* helper = group->GetComponent<ArrowsHelperGroup>();
  if (helper) helper->originalClickedSide = this;

  // Every side that turns with this one and faces the same wall gets a highlight; this side is
  // among them.
  KostkaScript* kostka = kostkaParent.Get();
  engine::Node* rotator = kostka ? kostka->rotateTrans.Get() : nullptr;
  engine::Node* highlightTemplate = assets->touchHighlightSpriteTemplate.Get();
  if (rotator && highlightTemplate) {
    for (SideScript* side : rotator->GetComponentsInChildren<SideScript>()) {
      KostkaScript* sideKostka = side->kostkaParent.Get();
      if (side->facingDirection != facingDirection) continue;
      if (!sideKostka || sideKostka->rotateTrans.Get() != rotator) continue;
      engine::Node* sideNode = side->GetNode();
      engine::Node* highlight = world->Instantiate(*highlightTemplate, sideNode->Position(), sideNode->Rotation(), group);
      highlight->Translate({kHighlightOffset, 0, 0}, false);
      if (auto* sprite = highlight->GetComponentInChildren<ArrowSpriteHelper>()) sprite->ShowArrow(true);
    }
  }

  if (!suppressed && helper) helper->ShowArrows(true, 1);
}

// --- helpers ---

void SideScript::HideArrows() {
  KostkaScript* kostka = kostkaParent.Get();
  if (kostka && kostka->IsOuterCube()) {
    kostka->ShowArrowsByOuterSide(false);
  } else {
    ShowArrows(false);
  }
}

Vec3 SideScript::PointerViewport() const { return engine::PointerViewportPoint(*GetWorld()); }
