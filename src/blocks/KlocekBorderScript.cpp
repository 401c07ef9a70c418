// The block border marker: hides its authoring mesh when play starts.
#include "blocks/KlocekBorderScript.h"

#include "engine/render/MeshRenderer.h"

void KlocekBorderScript::Fields(engine::FieldVisitor& v) { engine::Field(v, "meshRenderer", meshRenderer); }

void KlocekBorderScript::Start() {
  meshRenderer = GetComponent<engine::MeshRenderer>();
  if (engine::MeshRenderer* r = meshRenderer.Get()) r->SetEnabled(false);
}
