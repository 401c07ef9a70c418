// Renderer materials: shared slots resolved by name, private copies on first access.
#include "engine/render/Renderer.h"

#include "engine/Assets.h"
#include "engine/World.h"

namespace engine {

class Renderer::SlotList final : public ListSlot {
 public:
  explicit SlotList(std::vector<Slot>& slots) : slots_(slots) {}
  std::size_t Size() const override { return slots_.size(); }
  void Resize(std::size_t n) override { slots_.resize(n); }
  void VisitElement(FieldVisitor& v, std::size_t i) override { AssetField(v, "", slots_[i].ref, "material"); }

 private:
  std::vector<Slot>& slots_;
};

void Renderer::Fields(FieldVisitor& v) {
  SlotList list(slots_);
  v.VisitList("materials", list);
  Field(v, "receiveShadows", receiveShadows);
  Field(v, "shadowCasting", shadowCasting);
  Field(v, "sortingOrder", sortingOrder);
}

const char* Renderer::DefaultMaterialName() const { return kDefaultLitMaterial; }

AssetCatalog* Renderer::Catalog() const {
  World* w = GetWorld();
  return w ? &w->Service<AssetCatalog>() : nullptr;
}

std::shared_ptr<Material> Renderer::Resolve(const Slot& s) const {
  if (s.ref.name != s.resolvedName || (!s.cached && !s.ref.name.empty())) {
    // The name changed under us (a scene file or a template copy wrote it): look it up again.
    AssetCatalog* catalog = Catalog();
    s.cached = catalog ? catalog->FindMaterial(s.ref.name) : nullptr;
    s.resolvedName = s.ref.name;
    s.owned = false;
  }
  return s.ref.name.empty() ? nullptr : s.cached;
}

std::shared_ptr<Material> Renderer::SharedMaterialAt(std::size_t slot) const {
  return slot < slots_.size() ? Resolve(slots_[slot]) : nullptr;
}

std::vector<std::shared_ptr<Material>> Renderer::sharedMaterials() const {
  std::vector<std::shared_ptr<Material>> out;
  out.reserve(slots_.size());
  for (auto& s : slots_) out.push_back(Resolve(s));
  return out;
}

void Renderer::SetSharedMaterialAt(std::size_t slot, std::shared_ptr<Material> m) {
  if (slot >= slots_.size()) slots_.resize(slot + 1);
  Slot& s = slots_[slot];
  if (m) {
    if (AssetCatalog* catalog = Catalog()) catalog->Adopt(m);
    s.ref.name = m->name;
  } else {
    s.ref.name.clear();
  }
  s.resolvedName = s.ref.name;
  s.cached = std::move(m);
  s.owned = false;
}

void Renderer::SetSharedMaterials(const std::vector<std::shared_ptr<Material>>& ms) {
  slots_.clear();
  for (std::size_t i = 0; i < ms.size(); ++i) SetSharedMaterialAt(i, ms[i]);
}

std::shared_ptr<Material> Renderer::MaterialAt(std::size_t slot) {
  if (slot >= slots_.size()) slots_.resize(slot + 1);
  Slot& s = slots_[slot];
  std::shared_ptr<Material> shared = Resolve(s);
  if (s.owned && shared) return shared;

  AssetCatalog* catalog = Catalog();
  if (!shared && catalog) shared = catalog->FindMaterial(DefaultMaterialName());
  std::shared_ptr<Material> copy =
      shared ? shared->Clone(shared->name + " (copy)") : std::make_shared<Material>(DefaultMaterialName());
  if (catalog) catalog->Adopt(copy);
  s.ref.name = copy->name;
  s.resolvedName = copy->name;
  s.cached = copy;
  s.owned = true;
  return copy;
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
  std::vector<std::shared_ptr<Material>> out;
  out.reserve(slots_.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) out.push_back(MaterialAt(i));
  return out;
}

std::shared_ptr<Material> Renderer::MaterialForDrawing(std::size_t slot) const {
  if (auto m = SharedMaterialAt(slot)) return m;
  AssetCatalog* catalog = Catalog();
  return catalog ? catalog->FindMaterial(DefaultMaterialName()) : nullptr;
}

}  // namespace engine
