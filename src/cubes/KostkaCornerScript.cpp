// Corner pieces of blocks: their tag and the switching of their box collider.
#include "cubes/KostkaCornerScript.h"

#include "constraints/SignScript.h"
#include "engine/Collider.h"
#include "flow/LayersAndTags.h"

void KostkaCornerScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "sign", sign);
  engine::Field(v, "pairType", pairType);
  engine::Field(v, "wasCheckedForDuplicates", wasCheckedForDuplicates);
  engine::Field(v, "collider", collider);
  engine::Field(v, "neverCollide", neverCollide);
}

void KostkaCornerScript::Awake() {
  collider = GetComponent<engine::BoxCollider>();
  GetNode()->SetTag(LayersAndTags::Tag::KOSTKA_CORNER);
}

void KostkaCornerScript::ActivateCollider() {
  if (auto* box = collider.Get()) box->SetEnabled(true);
}

void KostkaCornerScript::DeactivateCollider() {
  if (auto* box = collider.Get()) box->SetEnabled(false);
}
