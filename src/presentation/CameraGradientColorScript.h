// Paints a two-colour vertical gradient behind a scene: a 1x2 texture made in code, filtered
// bilinearly and stretched as a sprite.
#pragma once

#include "engine/Component.h"
#include "engine/render/RenderAssets.h"

#include <memory>

class CameraGradientColorScript : public engine::Component {
  QT_COMPONENT(CameraGradientColorScript)
 public:
  // Set on the menu scene's gradient: the two pixels swap places.
  bool isInitRoot = false;
  // The two colours (set per scene).
  engine::Color gradientTop = engine::Color::White();
  engine::Color gradientBottom = engine::Color::Black();

  void Fields(engine::FieldVisitor& v) override;
  // Builds the texture and its sprite and gives the sprite to the first sprite renderer on
  // this node or below (nothing is shown when there is none).
  void Awake() override;

  // The texture made in Awake; nullptr before.
  const std::shared_ptr<engine::Texture>& GetTexture() const { return texture_; }

 private:
  std::shared_ptr<engine::Texture> texture_;
};
