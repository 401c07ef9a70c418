// Screen image: sprite resolution and fields.
#include "engine/render/Image.h"

#include "engine/Assets.h"
#include "engine/World.h"

namespace engine {

void Image::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  AssetField(v, "sprite", sprite, "sprite");
  Field(v, "preserveAspect", preserveAspect);
}

std::shared_ptr<const Sprite> Image::GetSprite() const {
  if (sprite.name.empty()) return nullptr;
  if (!cached_ || resolvedName_ != sprite.name) {
    World* w = GetWorld();
    cached_ = w ? w->Service<AssetCatalog>().FindSprite(sprite.name) : nullptr;
    resolvedName_ = sprite.name;
  }
  return cached_;
}

void Image::SetSprite(std::shared_ptr<const Sprite> s) {
  if (World* w = GetWorld()) w->Service<AssetCatalog>().AdoptSprite(s);
  sprite.name = s ? s->name : std::string();
  resolvedName_ = sprite.name;
  cached_ = std::move(s);
}

}  // namespace engine
