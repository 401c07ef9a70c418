// Bloom pulses and swells on the main camera's post-processing profile.
#include "presentation/BloomControl.h"

#include "engine/World.h"

namespace {
constexpr float kBlinkIntensity = 8.0f;
constexpr float kBlinkTime = 0.2f;
constexpr float kBlinkBackTime = 0.3f;
constexpr float kLevelOutIntensity = 20.0f;
constexpr float kLevelOutTime = 1.0f;
constexpr float kPlovikOutIntensity = 10.0f;
constexpr float kPlovikOutTime = 3.0f;
}  // namespace

void BloomControl::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "ppProfile", ppProfile);
  engine::Field(v, "bloomSettingsEnabled", bloomSettings.enabled);
  engine::Field(v, "bloomSettingsIntensity", bloomSettings.intensity);
  engine::Field(v, "bloomSettingsThreshold", bloomSettings.threshold);
  engine::Field(v, "bloomSettingsSoftKnee", bloomSettings.softKnee);
  engine::Field(v, "bloomSettingsDiffusion", bloomSettings.diffusion);
  engine::Field(v, "bloomSettingsTint", bloomSettings.tint);
}

void BloomControl::Start() {
  CopyProfileSettings();
  TweenIntensity(BASE_INTENSITY, 0.0f);
}

void BloomControl::BlinkBloom() {
  CopyProfileSettings();
  engine::Handle<BloomControl> self(this);
  TweenIntensity(kBlinkIntensity, kBlinkTime).OnComplete([self] {
    if (self) self->OnBlinkBack();
  });
}

void BloomControl::OnBlinkBack() { TweenIntensity(BASE_INTENSITY, kBlinkBackTime); }

void BloomControl::BloomLevelOut() {
  CopyProfileSettings();
  TweenIntensity(kLevelOutIntensity, kLevelOutTime).SetEase(engine::Ease::InCirc);
}

void BloomControl::BloomPlovikOut() {
  CopyProfileSettings();
  TweenIntensity(kPlovikOutIntensity, kPlovikOutTime).SetEase(engine::Ease::InCirc);
}

void BloomControl::UpdateBloomValues() {
  if (engine::PostProcessProfile* profile = ppProfile.Get()) profile->bloom = bloomSettings;
}

void BloomControl::CopyProfileSettings() {
  if (engine::PostProcessProfile* profile = ppProfile.Get()) bloomSettings = profile->bloom;
}

engine::Tween BloomControl::TweenIntensity(float target, float duration) {
  // The tween has no target, as every bloom tween: killing the camera node's tweens leaves
  // the glow alone. The handle keeps a destroyed control from being touched.
  engine::Handle<BloomControl> self(this);
  return GetWorld()
      ->Tweens()
      .To([self] { return self ? self->bloomSettings.intensity : 0.0f; },
          [self](float intensity) {
            if (self) self->bloomSettings.intensity = intensity;
          },
          target, duration)
      .OnUpdate([self] {
        // Only the intensity: the working copy was taken when the tween began, and writing its
        // on/off state back would undo a battery-saver switch made while the tween runs.
        if (!self) return;
        if (engine::PostProcessProfile* profile = self->ppProfile.Get()) {
          profile->bloom.intensity = self->bloomSettings.intensity;
        }
      });
}
