// Scene-wide rendering settings of the world: ambient light, fog, the background gradient,
// global shader values every material sees, the anti-aliasing sample count and the graphics
// device's name. Reach it with world.Service<RenderSettings>(). The rendering quality level
// is Time::qualityLevel.
#pragma once

#include "engine/World.h"
#include "engine/render/RenderAssets.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class RenderSettings final : public WorldService {
 public:
  explicit RenderSettings(World&) {}

  Color ambientColor{0.2f, 0.2f, 0.2f, 1.0f};
  float ambientIntensity = 1.0f;
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  float fogDensity = 0.01f;
  // Behind everything: a vertical gradient from bottom to top (equal colours: a plain colour).
  Color backgroundTop = Color::Black();
  Color backgroundBottom = Color::Black();
  // Multisample count of the back buffer (0: none).
  int antiAliasingSamples = 4;
  // As the graphics driver reports it; empty when the platform reports none (headless runs).
  std::string graphicsDeviceName;

  // --- global shader values, by property name ---
  void SetGlobalFloat(std::string_view name, float value);
  // The value, or `fallback` when it was never set.
  float GetGlobalFloat(std::string_view name, float fallback = 0.0f) const;
  void SetGlobalColor(std::string_view name, Color value);
  Color GetGlobalColor(std::string_view name, Color fallback = Color::Clear()) const;
  void SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> texture);
  // nullptr when never set.
  std::shared_ptr<Texture> GetGlobalTexture(std::string_view name) const;
  bool HasGlobal(std::string_view name) const;

  const std::map<std::string, float, std::less<>>& GlobalFloats() const { return floats_; }
  const std::map<std::string, Color, std::less<>>& GlobalColors() const { return colors_; }
  const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& GlobalTextures() const { return textures_; }

 private:
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
};

}  // namespace engine
