// Camera image effect fields.
#include "engine/render/CameraEffects.h"

namespace engine {

void CameraEffects::Fields(FieldVisitor& v) {
  Field(v, "lookupTableEnabled", lookupTable.enabled);
  Field(v, "lookupTableAmount", lookupTable.amount);
  Field(v, "lookupTableTexture", lookupTableTexture);
  Field(v, "lookupTable2Enabled", lookupTable2.enabled);
  Field(v, "lookupTable2Amount", lookupTable2.amount);
  Field(v, "lookupTable2Texture", lookupTable2Texture);
  Field(v, "sharpenEnabled", sharpen.enabled);
  Field(v, "sharpenAmount", sharpen.amount);
  Field(v, "brightnessEnabled", brightness.enabled);
  Field(v, "brightnessAmount", brightness.amount);
  Field(v, "gammaCorrectionEnabled", gammaCorrection.enabled);
  Field(v, "gammaCorrectionAmount", gammaCorrection.amount);
  Field(v, "colorizeEnabled", colorize.enabled);
  Field(v, "colorizeAmount", colorize.amount);
  Field(v, "colorizeColor", colorizeColor);
}

void CameraEffects::SetAllEnabled(bool enabled) {
  for (CameraEffectStage* s : {&lookupTable, &lookupTable2, &sharpen, &brightness, &gammaCorrection, &colorize}) {
    s->enabled = enabled;
  }
}

}  // namespace engine
