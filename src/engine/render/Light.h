// A scene light: directional, point or spot, with colour, intensity, range and render mode.
// Intensity tweens target the light.
#pragma once

#include "engine/Component.h"

#include <span>

namespace engine {

enum class LightType { Directional, Point, Spot };
// Auto lets the renderer choose; ForcePixel lights per pixel, ForceVertex per vertex (cheaper).
enum class LightRenderMode { Auto, ForcePixel, ForceVertex };
enum class LightShadows { None, Hard, Soft };

template <>
struct EnumTraits<LightType> {
  static std::span<const EnumEntry> Entries() {
    static constexpr EnumEntry k[] = {{0, "Directional"}, {1, "Point"}, {2, "Spot"}};
    return k;
  }
};
template <>
struct EnumTraits<LightRenderMode> {
  static std::span<const EnumEntry> Entries() {
    static constexpr EnumEntry k[] = {{0, "Auto"}, {1, "ForcePixel"}, {2, "ForceVertex"}};
    return k;
  }
};
template <>
struct EnumTraits<LightShadows> {
  static std::span<const EnumEntry> Entries() {
    static constexpr EnumEntry k[] = {{0, "None"}, {1, "Hard"}, {2, "Soft"}};
    return k;
  }
};

class Light final : public Component {
  QT_COMPONENT(Light)
 public:
  LightType type = LightType::Directional;
  Color color = Color::White();
  float intensity = 1.0f;
  // Reach of point and spot lights, world units.
  float range = 10.0f;
  // Full cone angle of a spot light, degrees.
  float spotAngle = 30.0f;
  LightRenderMode renderMode = LightRenderMode::Auto;
  LightShadows shadows = LightShadows::None;
  float shadowStrength = 1.0f;

  // "type", "color", "intensity", "range", "spotAngle", "renderMode", "shadows", "shadowStrength".
  void Fields(FieldVisitor& v) override;

  // A directional light shines along its node's forward axis; point lights have no direction.
  Vec3 Direction() const { return transform()->Forward(); }
  // The light reaches the scene: enabled on an active node, with some intensity.
  bool IsLighting() const { return IsActiveAndEnabled() && intensity > 0.0f; }
};

}  // namespace engine
