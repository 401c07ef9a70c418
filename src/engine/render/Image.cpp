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

std::shared_ptr<const Sprite> Image::GetSprite() const { return spriteSlot_.Get(GetWorld(), sprite); }

void Image::SetSprite(std::shared_ptr<const Sprite> s) { spriteSlot_.Set(GetWorld(), sprite, std::move(s)); }

}  // namespace engine
