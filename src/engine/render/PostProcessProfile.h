// The post-processing applied to the camera image: a bloom stage and switchable effect stages.
// The settings of each stage are a plain record, so a component can take a working copy,
// change it and write the whole record back.
#pragma once

#include "engine/Component.h"

#include <span>
#include <string_view>

namespace engine {

// A stage of the effect chain that can be switched on and off.
struct EffectStage {
  bool enabled = true;
};

// Glow around bright pixels.
struct BloomSettings : EffectStage {
  float intensity = 1.0f;   // strength of the glow added to the image
  float threshold = 1.0f;   // brightness from which pixels glow
  float softKnee = 0.5f;    // 0: hard threshold, 1: soft
  float diffusion = 7.0f;   // spread, 1..10
  Color tint = Color::White();
};

enum class AntiAliasingMode { None, Fxaa, Smaa };

template <>
struct EnumTraits<AntiAliasingMode> {
  static std::span<const EnumEntry> Entries() {
    static constexpr EnumEntry k[] = {{0, "None"}, {1, "Fxaa"}, {2, "Smaa"}};
    return k;
  }
};

struct AntiAliasingSettings : EffectStage {
  AntiAliasingMode mode = AntiAliasingMode::Fxaa;
};

struct VignetteSettings : EffectStage {
  VignetteSettings() { enabled = false; }
  float intensity = 0.3f;
  Color color = Color::Black();
};

struct ColorGradingSettings : EffectStage {
  ColorGradingSettings() { enabled = false; }
  float postExposure = 0.0f;  // stops
  float contrast = 0.0f;      // -100..100
  float saturation = 0.0f;    // -100..100
};

class PostProcessProfile final : public Component {
  QT_COMPONENT(PostProcessProfile)
 public:
  BloomSettings bloom;
  AntiAliasingSettings antiAliasing;
  VignetteSettings vignette;
  ColorGradingSettings colorGrading;

  // Flat names per stage: "bloomEnabled", "bloomIntensity", "bloomThreshold", "bloomSoftKnee",
  // "bloomDiffusion", "bloomTint", "antiAliasingEnabled", "antiAliasingMode", "vignetteEnabled",
  // "vignetteIntensity", "vignetteColor", "colorGradingEnabled", "colorGradingPostExposure",
  // "colorGradingContrast", "colorGradingSaturation".
  void Fields(FieldVisitor& v) override;

  float GetBloomIntensity() const { return bloom.intensity; }
  void SetBloomIntensity(float intensity) { bloom.intensity = intensity; }

  // A stage by name ("bloom", "antiAliasing", "vignette", "colorGrading"), or nullptr.
  EffectStage* Stage(std::string_view name);
  // Switches a stage by name; false when there is no such stage.
  bool SetStageEnabled(std::string_view name, bool enabled);
};

}  // namespace engine
