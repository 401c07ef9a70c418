// The battery saver's first-run decision and its state applied to the scene.
#include "flow/QualityManager.h"

#include "engine/Application.h"
#include "engine/CachedInstance.h"
#include "engine/Camera.h"
#include "engine/StoreService.h"
#include "engine/World.h"
#include "engine/render/CameraEffects.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/render/RenderSettings.h"
#include "flow/PrefsConfig.h"
#include "presentation/DirectionalLightMain.h"

// Turns the stored battery-saver state into quality level, light intensity and effect switches for
// the current scene. Start gathers the light and the post-process profile, then applies the stored
// state or, when none exists, decides one from the measured frame rates and stores it.
// BatterySaveOn and BatterySaveOff do the switching and rely on the references and the original
// intensity that Start collected.
engine::Handle<QualityManager> QualityManager::instance;

void QualityManager::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "ppProfile", ppProfile);
  engine::Field(v, "isHighQuality", isHighQuality);
  engine::Field(v, "originalDirectionalLightIntensity", originalDirectionalLightIntensity);
  engine::Field(v, "light", light);
}

QualityManager* QualityManager::Get() { return engine::CachedInstance(instance); }

void QualityManager::Awake() { instance = this; }

// Either rate below its threshold is enough to turn the saver on; a rate equal to its threshold
// passes.
bool QualityManager::DecideBatterySave(int maxFps, int minFps) {
  return maxFps < FIRST_RUN_MAX_FPS || minFps < FIRST_RUN_MIN_FPS;
}

void QualityManager::Start() {
  engine::World& world = *GetWorld();
  light = world.FindObjectOfType<DirectionalLightMain>();
  // A profile already assigned is kept; the main camera's is only the fallback.
  if (!ppProfile) {
    if (engine::Camera* cam = engine::Camera::Main(world)) {
      ppProfile = cam->GetNode()->GetComponent<engine::PostProcessProfile>();
    }
  }
  auto& app = world.Service<engine::Application>();
  if (DirectionalLightMain* l = light.Get()) {
    // The original intensity has to be read before the next line can dim the light, because
    // BatterySaveOff restores this value.
    originalDirectionalLightIntensity = l->intensity;
    if (app.QualityLevel() == LOW_QUALITY) l->intensity = SAVER_LIGHT_INTENSITY;
  }

  engine::SettingsStore& settings = world.Service<engine::StoreService>().Settings();
  const int s = settings.GetInt(PrefsConfig::BATTERY_SAVE_STATE, PrefsConfig::BATTERY_SAVE_UNDECIDED);
  // Once 0 or 1 is stored, later starts skip this branch and the measured rates no longer affect
  // the choice.
  if (s == PrefsConfig::BATTERY_SAVE_UNDECIDED) {
    const int maxFps = settings.GetInt(PrefsConfig::ANDROID_FPS_MAX, 0);
    const int minFps = settings.GetInt(PrefsConfig::ANDROID_FPS_MIN, 0);
    if (DecideBatterySave(maxFps, minFps)) {
      BatterySaveOn();
      isHighQuality = false;
      settings.SetInt(PrefsConfig::BATTERY_SAVE_STATE, 1);
    } else {
      BatterySaveOff();
      settings.SetInt(PrefsConfig::BATTERY_SAVE_STATE, 0);
      isHighQuality = true;
    }
  } else if (s == 0) {
    BatterySaveOff();
  } else if (s == 1) {
    BatterySaveOn();
  }
  // Any other stored value is left alone, as it stands.
}

void QualityManager::BatterySaveOn() {
  engine::World& world = *GetWorld();
  world.Service<engine::Application>().SetQualityLevel(LOW_QUALITY);
  const int minFps = world.Service<engine::StoreService>().Settings().GetInt(PrefsConfig::ANDROID_FPS_MIN, 0);
  // The heavy effects go off only on devices whose lowest measured rate is at or below the limit.
  // A missing rate reads as 0; faster devices keep their effects and get just the lower quality
  // level and the dimmer light.
  if (minFps <= HEAVY_EFFECTS_MIN_FPS) {
    world.Service<engine::RenderSettings>().antiAliasingSamples = 0;
    SetEffectStages(false);
  }
  isHighQuality = false;
  if (DirectionalLightMain* l = light.Get()) l->intensity = SAVER_LIGHT_INTENSITY;
}

void QualityManager::BatterySaveOff() {
  engine::World& world = *GetWorld();
  // Needs the intensity saved by Start, so it must not run before that.
  if (DirectionalLightMain* l = light.Get()) l->intensity = originalDirectionalLightIntensity;
  world.Service<engine::Application>().SetQualityLevel(HIGH_QUALITY);
  SetEffectStages(true);
  isHighQuality = true;
}

// The effects sit in two places, the main camera's effect component and the profile, and each is
// switched if present. The profile need not belong to the main camera, so it is handled outside
// the camera test.
void QualityManager::SetEffectStages(bool on) {
  if (engine::Camera* cam = engine::Camera::Main(*GetWorld())) {
    if (auto* effects = cam->GetNode()->GetComponent<engine::CameraEffects>()) effects->SetAllEnabled(on);
  }
  if (engine::PostProcessProfile* profile = ppProfile.Get()) {
    profile->bloom.enabled = on;
    profile->antiAliasing.enabled = on;
  }
}
