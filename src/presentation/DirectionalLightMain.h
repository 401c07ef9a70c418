// Marks the level's main directional light. Its intensity as authored is the brightness the
// level start fades the light up to; the device settings may lower it.
#pragma once

#include "engine/Component.h"

namespace engine {
class Light;
}

class DirectionalLightMain : public engine::Component {
  QT_COMPONENT(DirectionalLightMain)
 public:
  // The light's intensity when the component was created (the fade-in target).
  float intensity = 1.0f;

  void Fields(engine::FieldVisitor& v) override;
  // Records the light's intensity (once; see RecordIntensity).
  void Awake() override;

  // The Light on this node, or nullptr.
  engine::Light* GetLight() const;
  // Takes `intensity` from the light, the first time only: the level animator calls it before it
  // darkens the light, whichever of the two is created first.
  void RecordIntensity();

 private:
  bool recorded_ = false;
};
