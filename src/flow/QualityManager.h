// Decides the battery saver once, from the frame rates the logo scene measured, and applies its
// stored state in every scene that carries a quality manager: the rendering quality level, the
// main light's target brightness and, on very slow devices, anti-aliasing and the heavier camera
// effects.
#pragma once

#include "engine/Component.h"

namespace engine {
class PostProcessProfile;
}
class DirectionalLightMain;

class QualityManager final : public engine::Component {
  QT_COMPONENT(QualityManager)
 public:
  // The saver starts on when the highest measured rate is below this, or the lowest below
  // FIRST_RUN_MIN_FPS (frames per second).
  static constexpr int FIRST_RUN_MAX_FPS = 50;
  static constexpr int FIRST_RUN_MIN_FPS = 30;
  // At or below this lowest measured rate the saver also switches off anti-aliasing, the camera
  // effects and the profile's bloom and anti-aliasing stages.
  static constexpr int HEAVY_EFFECTS_MIN_FPS = 12;
  // The main light's target brightness while the saver is on (or the quality level is low).
  static constexpr float SAVER_LIGHT_INTENSITY = 0.9f;
  static constexpr int LOW_QUALITY = 0;
  static constexpr int HIGH_QUALITY = 1;

  // Scene setting: the profile whose bloom and anti-aliasing stages the saver switches; when
  // empty, the main camera's profile is taken on the first frame (none: those stages are skipped).
  engine::Handle<engine::PostProcessProfile> ppProfile;
  // True while the saver is off.
  bool isHighQuality = true;
  // The main light's target brightness as found on the first frame.
  float originalDirectionalLightIntensity = 1.0f;
  // The main light, found on the first frame; empty in a scene without one (its steps are skipped).
  engine::Handle<DirectionalLightMain> light;

  // The scene's quality manager, found among the loaded scenes when not cached; nullptr in a
  // scene without one.
  static QualityManager* Get();

  // "ppProfile", "isHighQuality", "originalDirectionalLightIntensity", "light".
  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  // Finds the main light, decides the saver on the first run (stored in the settings store) and
  // applies the stored state.
  void Start() override;

  // Quality level 0, the light's target to SAVER_LIGHT_INTENSITY and, when the lowest measured
  // rate is HEAVY_EFFECTS_MIN_FPS or less, anti-aliasing 0 samples with the effect stages off.
  // Stores nothing (the callers do).
  void BatterySaveOn();
  // The light's target back to originalDirectionalLightIntensity, quality level 1, every effect
  // stage on. The anti-aliasing sample count stays as it is. Stores nothing.
  void BatterySaveOff();

  // The first-run decision for measured rates (frames per second): true means the saver on.
  static bool DecideBatterySave(int maxFps, int minFps);

 private:
  static engine::Handle<QualityManager> instance;
  void SetEffectStages(bool on);
};
