// Base of everything drawn in the 3D scene (meshes, sprites, trails, lines): its materials,
// shadow settings and sorting order.
//
// Materials. Each slot names a shared material (the serialised field "materials", resolved
// through the world's AssetCatalog). Changing a shared material changes every renderer that uses
// it. material() gives the renderer a private copy of slot 0 on its first call and the same copy
// afterwards; assigning a shared material to a slot drops the copy. A renderer copied from a
// template refers to the same materials as its template (copies included) until it asks for
// its own.
//
// The renderer draws while it is enabled on an active node and not held back (SetHeldBack).
#pragma once

#include "engine/Component.h"
#include "engine/render/Material.h"

#include <memory>
#include <span>
#include <vector>

namespace engine {

class AssetCatalog;

enum class ShadowCasting { Off, On, TwoSided, ShadowsOnly };

template <>
struct EnumTraits<ShadowCasting> {
  static std::span<const EnumEntry> Entries() {
    static constexpr EnumEntry k[] = {{0, "Off"}, {1, "On"}, {2, "TwoSided"}, {3, "ShadowsOnly"}};
    return k;
  }
};

class Renderer : public Component {
 public:
  bool receiveShadows = true;
  ShadowCasting shadowCasting = ShadowCasting::On;
  // Order among renderers of the same render queue (higher draws later, on top).
  int sortingOrder = 0;

  // Declares "materials", "receiveShadows", "shadowCasting", "sortingOrder".
  void Fields(FieldVisitor& v) override;

  std::size_t MaterialCount() const { return slots_.size(); }

  // The material of slot 0, or nullptr when the renderer has none.
  std::shared_ptr<Material> sharedMaterial() const { return SharedMaterialAt(0); }
  std::shared_ptr<Material> SharedMaterialAt(std::size_t slot) const;
  std::vector<std::shared_ptr<Material>> sharedMaterials() const;
  // Uses `m` (shared, not copied) in slot 0; nullptr empties the slot.
  void SetSharedMaterial(std::shared_ptr<Material> m) { SetSharedMaterialAt(0, std::move(m)); }
  // Grows the slot list when needed.
  void SetSharedMaterialAt(std::size_t slot, std::shared_ptr<Material> m);
  void SetSharedMaterials(const std::vector<std::shared_ptr<Material>>& ms);

  // This renderer's private copy of slot 0, made on the first call (from the shared material,
  // or from the renderer kind's default material when it has none). Never nullptr while the
  // renderer is on a node of a world.
  std::shared_ptr<Material> material() { return MaterialAt(0); }
  std::shared_ptr<Material> MaterialAt(std::size_t slot);
  // Private copies of every slot.
  std::vector<std::shared_ptr<Material>> materials();
  // True when the slot holds a copy this renderer made.
  bool HasOwnMaterial(std::size_t slot = 0) const { return slot < slots_.size() && slots_[slot].owned; }

  // The material to draw slot `slot` with: the slot's material, or the default one.
  std::shared_ptr<Material> MaterialForDrawing(std::size_t slot = 0) const;

  bool IsVisible() const { return IsActiveAndEnabled() && !heldBack_; }

  // Keeps the renderer from drawing without touching its enabled state, which other code owns
  // (for a node that stands out of play, e.g. on a staging page at its hidden place). Not
  // serialised; only the code that holds a renderer back should release it.
  void SetHeldBack(bool held) { heldBack_ = held; }
  bool IsHeldBack() const { return heldBack_; }

  // Material used when a slot is empty.
  virtual const char* DefaultMaterialName() const;

 protected:
  Renderer() = default;
  AssetCatalog* Catalog() const;

 private:
  struct Slot {
    AssetRef ref;                       // serialised: the material's name
    mutable std::string resolvedName;   // the name `cached` was resolved from
    mutable std::shared_ptr<Material> cached;
    mutable bool owned = false;         // `cached` is this renderer's private copy
  };
  class SlotList;
  std::shared_ptr<Material> Resolve(const Slot& s) const;

  std::vector<Slot> slots_;
  bool heldBack_ = false;
};

}  // namespace engine
