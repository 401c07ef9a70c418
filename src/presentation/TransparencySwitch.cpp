// Swaps a subtree's materials for the see-through one.
#include "presentation/TransparencySwitch.h"

#include "engine/Assets.h"
#include "engine/World.h"
#include "engine/render/Renderer.h"

void TransparencySwitch::Fields(engine::FieldVisitor& v) {
  engine::AssetField(v, "transparentMat", transparentMat, "material");
}

void TransparencySwitch::Start() {
  // A level that sets no see-through material keeps its look.
  if (transparentMat.name.empty()) return;
  std::shared_ptr<engine::Material> material =
      GetWorld()->Service<engine::AssetCatalog>().FindMaterial(transparentMat.name);
  for (engine::Renderer* r : GetNode()->GetComponentsInChildren<engine::Renderer>()) {
    // The inner cube stays opaque so that it still shows through the see-through shell.
    if (r->GetNode()->Name() == kKeepOpaqueNodeName) continue;
    r->SetSharedMaterial(material);
  }
}
