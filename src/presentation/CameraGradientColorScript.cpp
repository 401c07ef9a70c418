// The background gradient texture and its sprite.
#include "presentation/CameraGradientColorScript.h"

#include "engine/Assets.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"

namespace {
constexpr const char* kGradientName = "CameraGradient";
}

void CameraGradientColorScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "isInitRoot", isInitRoot);
  engine::Field(v, "gradientTop", gradientTop);
  engine::Field(v, "gradientBottom", gradientBottom);
}

void CameraGradientColorScript::Awake() {
  texture_ = std::make_shared<engine::Texture>(kGradientName, 1, 2);
  texture_->mipmaps = false;
  texture_->filterMode = engine::FilterMode::Bilinear;
  // Clamped, so the stretched ends show the pure colours instead of blending into each other.
  texture_->wrapMode = engine::WrapMode::Clamp;
  // Pixel (0, 0) is the bottom one.
  texture_->SetPixel(0, 0, isInitRoot ? gradientBottom : gradientTop);
  texture_->SetPixel(0, 1, isInitRoot ? gradientTop : gradientBottom);
  texture_->Apply();

  engine::SpriteRenderer* renderer = GetComponentInChildren<engine::SpriteRenderer>();
  if (!renderer) return;
  std::shared_ptr<const engine::Sprite> sprite = GetWorld()->Service<engine::AssetCatalog>().CreateSprite(
      kGradientName, texture_, engine::PixelRect{0, 0, 1, 2}, {0.5f, 0.5f}, 1.0f);
  renderer->SetSprite(sprite);
}
