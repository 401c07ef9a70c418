// Draws a sprite as a flat quad in the scene, tinted by a colour with alpha.
#pragma once

#include "engine/render/SpriteSlot.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderAssets.h"

#include <memory>
#include <string>

namespace engine {

class SpriteRenderer final : public Renderer {
  QT_COMPONENT(SpriteRenderer)
 public:
  // The sprite's resource name; empty: none. Serialised as "sprite".
  AssetRef sprite;
  // Multiplies the sprite's pixels; alpha fades it (alpha tweens target this renderer).
  Color color = Color::White();
  bool flipX = false;
  bool flipY = false;

  // Declares the renderer's fields, then "sprite", "color", "flipX", "flipY".
  void Fields(FieldVisitor& v) override;
  const char* DefaultMaterialName() const override;

  // The sprite of `sprite` (a placeholder for an unknown name), or nullptr when none is set.
  std::shared_ptr<const Sprite> GetSprite() const;
  // Shows `s`; nullptr clears. A sprite made in code is registered in the catalogue under its
  // name (unless that name is taken) so that copies of this renderer find it again.
  void SetSprite(std::shared_ptr<const Sprite> s);
  void SetSprite(std::string resourceName) { sprite.name = std::move(resourceName); }

  float Alpha() const { return color.a; }
  void SetAlpha(float a) { color.a = a; }

 private:
  SpriteSlot spriteSlot_;
};

}  // namespace engine
