// Press target of a side: forwards the dispatcher's press and release to the side.
#include "cubes/SideClickScript.h"

#include "cubes/SideScript.h"
#include "engine/Collider.h"

void SideClickScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "sideParent", sideParent);
  engine::Field(v, "collider", collider);
  engine::Field(v, "isDisabled", isDisabled);
}

void SideClickScript::Awake() {
  sideParent = GetComponentInParent<SideScript>();
  collider = GetComponent<engine::BoxCollider>();
}

void SideClickScript::OnClickDown() {
  if (SideScript* side = sideParent.Get()) side->OnMouseDownX(!isDisabled);
}

void SideClickScript::OnClickUp() {
  SideScript* side = sideParent.Get();
  if (!side) return;
  if (side->dontProcessUpClick) {
    side->dontProcessUpClick = false;
    return;
  }
  side->OnMouseUpX(!isDisabled);
}

engine::Node* SideClickScript::GetTransform() { return GetNode(); }

void SideClickScript::EnableForMove() { isDisabled = true; }

void SideClickScript::DisableCollider() {
  isDisabled = true;
  GetNode()->SetLocalPosition({0.2f, 0, 0});
  GetNode()->SetLocalScale({0.1f, 3, 3});
}
