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

std::shared_ptr<const Sprite> SpriteRenderer::GetSprite() const { return spriteSlot_.Get(GetWorld(), sprite); }

void SpriteRenderer::SetSprite(std::shared_ptr<const Sprite> s) { spriteSlot_.Set(GetWorld(), sprite, std::move(s)); }

}  // namespace engine
