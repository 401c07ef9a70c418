// The camera's own image effects, each a stage that can be switched on and off with a strength
// (0..1): colour lookup tables, sharpening, brightness, gamma correction and colourising.
// Put it on the camera's node; the renderer applies the enabled stages after post-processing.
#pragma once

#include "engine/Component.h"
#include "engine/render/PostProcessProfile.h"

#include <string>

namespace engine {

struct CameraEffectStage : EffectStage {
  float amount = 1.0f;
};

class CameraEffects final : public Component {
  QT_COMPONENT(CameraEffects)
 public:
  CameraEffectStage lookupTable;
  std::string lookupTableTexture;  // texture resource name of the table
  CameraEffectStage lookupTable2;
  std::string lookupTable2Texture;
  CameraEffectStage sharpen;
  CameraEffectStage brightness;
  CameraEffectStage gammaCorrection;
  CameraEffectStage colorize;
  Color colorizeColor = Color::White();

  // "<stage>Enabled" and "<stage>Amount" for each stage, plus "lookupTableTexture",
  // "lookupTable2Texture" and "colorizeColor".
  void Fields(FieldVisitor& v) override;

  // Switches all six stages at once.
  void SetAllEnabled(bool enabled);
};

}  // namespace engine
