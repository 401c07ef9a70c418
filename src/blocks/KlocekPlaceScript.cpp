// The block place marker: hides its authoring mesh when play starts.
#include "blocks/KlocekPlaceScript.h"

#include "engine/render/MeshRenderer.h"

void KlocekPlaceScript::Fields(engine::FieldVisitor& v) { engine::Field(v, "meshRenderer", meshRenderer); }

void KlocekPlaceScript::Start() {
  meshRenderer = GetComponentInChildren<engine::MeshRenderer>();
  if (engine::MeshRenderer* r = meshRenderer.Get()) r->SetEnabled(false);
}
