// Post-processing profile fields and stage lookup.
#include "engine/render/PostProcessProfile.h"

namespace engine {

// Exposes the stage settings to a field visitor under flat names and switches stages by name. Each
// Field call binds a name to a member of one of the four stage records, so visitor and component
// work on the same state. Stage maps a name to its record, and SetStageEnabled builds on it.
void PostProcessProfile::Fields(FieldVisitor& v) {
  Field(v, "bloomEnabled", bloom.enabled);
  Field(v, "bloomIntensity", bloom.intensity);
  Field(v, "bloomThreshold", bloom.threshold);
  Field(v, "bloomSoftKnee", bloom.softKnee);
  Field(v, "bloomDiffusion", bloom.diffusion);
  Field(v, "bloomTint", bloom.tint);
  Field(v, "antiAliasingEnabled", antiAliasing.enabled);
  Field(v, "antiAliasingMode", antiAliasing.mode);
  Field(v, "vignetteEnabled", vignette.enabled);
  Field(v, "vignetteIntensity", vignette.intensity);
  Field(v, "vignetteColor", vignette.color);
  Field(v, "colorGradingEnabled", colorGrading.enabled);
  Field(v, "colorGradingPostExposure", colorGrading.postExposure);
  Field(v, "colorGradingContrast", colorGrading.contrast);
  Field(v, "colorGradingSaturation", colorGrading.saturation);
}

// Names match exactly, case included. The pointer leads into this profile, so it is valid only as
// long as the profile is.
EffectStage* PostProcessProfile::Stage(std::string_view name) {
  if (name == "bloom") return &bloom;
  if (name == "antiAliasing") return &antiAliasing;
  if (name == "vignette") return &vignette;
  if (name == "colorGrading") return &colorGrading;
  return nullptr;
}

bool PostProcessProfile::SetStageEnabled(std::string_view name, bool enabled) {
  EffectStage* stage = Stage(name);
  if (!stage) return false;
  stage->enabled = enabled;
  return true;
}

}  // namespace engine
