// The press relay of a block.
#include "blocks/KlocekClickScript.h"

#include "blocks/KlocekScript.h"
#include "cubes/KostkaEdgeScript.h"
#include "cubes/SideScript.h"
#include "engine/Collider.h"
#include "flow/LayersAndTags.h"
#include "flow/LevelAnimator.h"
#include "input/TouchManager.h"
#include "ui/UIScript.h"

void KlocekClickScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "klocekParent", klocekParent);
  engine::Field(v, "collider", collider);
  engine::Field(v, "canDisableCollider", canDisableCollider);
}

void KlocekClickScript::Awake() {
  engine::Node* node = GetNode();
  if (node->GetComponent<KostkaEdgeScript>()) {
    // A target on an edge piece belongs to the block above the edge, and stays pressable while
    // its staging page is hidden.
    engine::Node* parent = node->Parent();
    klocekParent = parent ? parent->GetComponentInParent<KlocekScript>() : nullptr;
    canDisableCollider = false;
  } else {
    klocekParent = node->GetComponentInParent<KlocekScript>();
  }
  collider = node->GetComponent<engine::BoxCollider>();
  node->SetTag(LayersAndTags::Tag::KLOCEK_CLICK);
}

bool KlocekClickScript::IgnoresTouch() const {
  KlocekScript* b = klocekParent.Get();
  if (!b) return true;
  // An open menu and a running level sequence refuse the touch.
  if (UIScript* ui = UIScript::Get(); ui && ui->IsMenuOpened()) return true;
  if (LevelAnimator* animator = LevelAnimator::Get(); animator && animator->IsAnimatingLevel()) return true;
  TouchManager* touch = TouchManager::Get();
  if (touch && touch->IsTouchLock() && !b->isOnStaging) return true;
  return b->IsLifting();
}

void KlocekClickScript::OnClickDown() {
  if (IgnoresTouch()) return;
  KlocekScript* b = klocekParent.Get();
  TouchManager* touch = TouchManager::Get();
  if (!b->isOnSide && !b->IsMovingToSide()) {
    if (touch) touch->SetIsDraggingKlocek(true);
    b->ClickDown(false);
  } else if (b->isOnSide && b->IsPillar()) {
    // The side, not the cube, handles this press: the drag flag keeps it from turning the cube.
    if (touch) touch->SetIsDraggingKlocek(true);
  }
}

void KlocekClickScript::OnClickUp() {
  if (IgnoresTouch()) return;
  KlocekScript* b = klocekParent.Get();
  if (!b->isOnSide && !b->IsMovingToSide()) {
    b->ClickUp({0, 0, 0}, false);
  } else if (b->isOnSide && b->IsPillar()) {
    if (SideScript* side = b->GetSideKlocekIsOn()) side->OnClickConfirmed(true);
    StartCoroutine(CooldownDraggingKlocekByPillar());
  }
}

void KlocekClickScript::SetEnabled(bool state) {
  if (!canDisableCollider) return;
  if (engine::BoxCollider* c = collider.Get()) c->SetEnabled(state);
}

engine::Routine KlocekClickScript::CooldownDraggingKlocekByPillar() {
  co_await engine::WaitFixedStep{};
  if (TouchManager* touch = TouchManager::Get()) touch->SetIsDraggingKlocek(false);
}
