// A screen-space image: a sprite stretched over its UiRect, tinted by a colour with alpha.
#pragma once

#include "engine/render/SpriteSlot.h"
#include "engine/render/Graphic.h"
#include "engine/render/RenderAssets.h"

#include <memory>
#include <string>

namespace engine {

class Image final : public Graphic {
  QT_COMPONENT(Image)
 public:
  // The sprite's resource name; empty: a plain coloured rectangle.
  AssetRef sprite;
  // Keeps the sprite's proportions inside the rectangle.
  bool preserveAspect = false;

  // "color", "raycastTarget", "sprite", "preserveAspect".
  void Fields(FieldVisitor& v) override;

  // As for SpriteRenderer: a placeholder for an unknown name, nullptr when none is set.
  std::shared_ptr<const Sprite> GetSprite() const;
  void SetSprite(std::shared_ptr<const Sprite> s);
  void SetSprite(std::string resourceName) { sprite.name = std::move(resourceName); }

 private:
  SpriteSlot spriteSlot_;
};

}  // namespace engine
