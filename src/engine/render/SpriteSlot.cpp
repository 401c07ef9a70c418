// Sprite resolution shared by sprite renderers and screen images.
#include "engine/render/SpriteSlot.h"

#include "engine/Assets.h"
#include "engine/World.h"

namespace engine {

std::shared_ptr<const Sprite> SpriteSlot::Get(World* world, const AssetRef& ref) const {
  if (ref.name.empty()) return nullptr;
  if (!cached_ || resolvedName_ != ref.name) {
    cached_ = world ? world->Service<AssetCatalog>().FindSprite(ref.name) : nullptr;
    resolvedName_ = ref.name;
  }
  return cached_;
}

void SpriteSlot::Set(World* world, AssetRef& ref, std::shared_ptr<const Sprite> s) {
  if (world) world->Service<AssetCatalog>().AdoptSprite(s);
  ref.name = s ? s->name : std::string();
  resolvedName_ = ref.name;
  cached_ = std::move(s);
}

}  // namespace engine
