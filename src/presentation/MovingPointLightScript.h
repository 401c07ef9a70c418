// The level's point light, which sways slowly about its place from the level start until the
// level is left. The sway is one looping punch of the node's world position (0.1 times that
// position, 6 s a swing); a light at the world origin therefore stays still.
#pragma once

#include "engine/Component.h"

namespace engine {
class Light;
}

class MovingPointLightScript : public engine::Component {
  QT_COMPONENT(MovingPointLightScript)
 public:
  // The light's intensity when the component was created (the fade-in target).
  float intensity = 1.0f;
  // Set by KillAndBlockTween: unforced starts are refused.
  bool blockAnimation = false;
  // The Light on this node, taken when created.
  engine::Handle<engine::Light> light;
  // Level setting: the light never sways.
  bool dontAnimate = false;

  static constexpr float kSwayFactor = 0.1f;
  static constexpr float kSwayPeriod = 6.0f;

  void Fields(engine::FieldVisitor& v) override;
  // Takes the light and its intensity (once; see RecordIntensity).
  void Awake() override;

  // Takes `light` and `intensity`, the first time only: the level animator calls it before it
  // darkens the light, whichever of the two is created first.
  void RecordIntensity();

  // Starts the sway (after killing the node's tweens). Does nothing with dontAnimate, or while
  // blocked unless forceStart; a start clears the block.
  void StartAnimation(bool forceStart);
  // Kills the tweens of the light's node (the sway among them).
  void KillTween();
  // Kills them and refuses later unforced starts.
  void KillAndBlockTween();
  // Per-pixel / per-vertex lighting.
  void TurnOn();
  void TurnOff();

 private:
  bool recorded_ = false;
};
