// Sprite renderer: sprite resolution and fields.
#include "engine/render/SpriteRenderer.h"

#include "engine/Assets.h"
#include "engine/World.h"

namespace engine {

void SpriteRenderer::Fields(FieldVisitor& v) {
  Renderer::Fields(v);
  AssetField(v, "sprite", sprite, "sprite");
  Field(v, "color", color);
  Field(v, "flipX", flipX);
  Field(v, "flipY", flipY);
}

const char* SpriteRenderer::DefaultMaterialName() const { return kDefaultSpriteMaterial; }

std::shared_ptr<const Sprite> SpriteRenderer::GetSprite() const {
  if (sprite.name.empty()) return nullptr;
  if (!cached_ || resolvedName_ != sprite.name) {
    World* w = GetWorld();
    cached_ = w ? w->Service<AssetCatalog>().FindSprite(sprite.name) : nullptr;
    resolvedName_ = sprite.name;
  }
  return cached_;
}

void SpriteRenderer::SetSprite(std::shared_ptr<const Sprite> s) {
  if (World* w = GetWorld()) w->Service<AssetCatalog>().AdoptSprite(s);
  sprite.name = s ? s->name : std::string();
  resolvedName_ = sprite.name;
  cached_ = std::move(s);
}

}  // namespace engine
