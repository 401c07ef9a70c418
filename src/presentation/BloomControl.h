// Drives the glow (bloom) of the main camera's post-processing profile: a short pulse when a
// block starts its move, and slow swells at the end of a level and of the logo splash.
#pragma once

#include "engine/Component.h"
#include "engine/Tween.h"
#include "engine/render/PostProcessProfile.h"

class BloomControl : public engine::Component {
  QT_COMPONENT(BloomControl)
 public:
  // Bloom intensity the pulses settle on (also set on the first frame).
  static constexpr float BASE_INTENSITY = 2.1f;

  // The profile whose bloom is driven (set per scene). Without one every operation animates
  // the working copy only.
  engine::Handle<engine::PostProcessProfile> ppProfile;
  // Working copy of the profile's bloom settings; only its intensity is changed here.
  engine::BloomSettings bloomSettings;

  // "ppProfile", then the copy as "bloomSettingsEnabled", "bloomSettingsIntensity",
  // "bloomSettingsThreshold", "bloomSettingsSoftKnee", "bloomSettingsDiffusion",
  // "bloomSettingsTint".
  void Fields(engine::FieldVisitor& v) override;
  // Brings the intensity to BASE_INTENSITY at the first tween update.
  void Start() override;

  // Each of the next three copies the profile's current bloom settings first, then tweens
  // the copy's intensity from its current value and writes that intensity (only) into the
  // profile after every step, so the stage's on/off switch stays the battery saver's.
  // Earlier bloom tweens keep running: each writes its own value on its steps.
  //
  // A short pulse: to 8 over 0.2 s, then OnBlinkBack.
  void BlinkBloom();
  // The level finish swell: to 20 over 1 s, easing in (circular).
  void BloomLevelOut();
  // The logo splash swell: to 10 over 3 s, easing in (circular).
  void BloomPlovikOut();
  // End of a pulse: back to BASE_INTENSITY over 0.3 s, continuing from the working copy.
  void OnBlinkBack();
  // Stores the whole working copy into the profile's bloom settings.
  void UpdateBloomValues();

 private:
  void CopyProfileSettings();
  engine::Tween TweenIntensity(float target, float duration);
};
