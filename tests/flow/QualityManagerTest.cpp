// The battery saver's quality manager: the first-run decision on each side of its thresholds,
// the stored state applied per scene, what switching off restores, and scenes without the main
// light or the post-processing profile.
#include "flow/QualityManager.h"

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/StoreService.h"
#include "engine/render/CameraEffects.h"
#include "engine/render/Light.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/render/RenderSettings.h"
#include "flow/PrefsConfig.h"
#include "presentation/DirectionalLightMain.h"
#include "support/LevelWorld.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr float kAuthoredIntensity = 1.3f;
constexpr int kAuthoredSamples = 4;

// A level with a quality manager, the main light, and a profile and camera effects on the main
// camera; the measured rates and the stored state are written before the level opens.
struct QualityLevel : testsupport::LevelWorld {
  QualityManager* manager = nullptr;
  DirectionalLightMain* light = nullptr;
  engine::PostProcessProfile* profile = nullptr;
  engine::CameraEffects* effects = nullptr;

  void Store(std::optional<int> maxFps, std::optional<int> minFps, std::optional<int> state = std::nullopt) {
    engine::SettingsStore& s = Settings();
    if (maxFps) s.SetInt(PrefsConfig::ANDROID_FPS_MAX, *maxFps);
    if (minFps) s.SetInt(PrefsConfig::ANDROID_FPS_MIN, *minFps);
    if (state) s.SetInt(PrefsConfig::BATTERY_SAVE_STATE, *state);
  }

  // Opens "1a" with the pieces asked for and runs its first frame.
  void OpenLevel(bool withLight = true, bool withProfile = true) {
    Boot();
    Open("1a");
    engine::Node* cam = engine::Camera::Main(world)->GetNode();
    if (withProfile) profile = cam->AddComponent<engine::PostProcessProfile>();
    effects = cam->AddComponent<engine::CameraEffects>();
    if (withLight) {
      engine::Node* l = world.CreateNode("Directional Light");
      l->AddComponent<engine::Light>()->intensity = kAuthoredIntensity;
      light = l->AddComponent<DirectionalLightMain>();
    }
    manager = world.CreateNode("QualityManager")->AddComponent<QualityManager>();
    world.Service<engine::RenderSettings>().antiAliasingSamples = kAuthoredSamples;
    Step();
  }

  engine::SettingsStore& Settings() { return world.Service<engine::StoreService>().Settings(); }
  int Stored() { return Settings().GetInt(PrefsConfig::BATTERY_SAVE_STATE, PrefsConfig::BATTERY_SAVE_UNDECIDED); }
  int Quality() { return world.Service<engine::Application>().QualityLevel(); }
  int Samples() { return world.Service<engine::RenderSettings>().antiAliasingSamples; }
  // Every switchable stage on, or every one off; anything mixed fails both.
  bool AllStages(bool on) {
    for (const engine::EffectStage* s : {static_cast<engine::EffectStage*>(&effects->lookupTable),
                                         static_cast<engine::EffectStage*>(&effects->lookupTable2),
                                         static_cast<engine::EffectStage*>(&effects->sharpen),
                                         static_cast<engine::EffectStage*>(&effects->brightness),
                                         static_cast<engine::EffectStage*>(&effects->gammaCorrection),
                                         static_cast<engine::EffectStage*>(&effects->colorize)}) {
      if (s->enabled != on) return false;
    }
    return !profile || (profile->bloom.enabled == on && profile->antiAliasing.enabled == on);
  }
};

TEST(QualityManager, FirstRunDecidesFromTheMeasuredRatesOnEachSideOfTheThresholds) {
  struct Case {
    const char* name;
    std::optional<int> maxFps, minFps;
    bool saver;
    bool heavyOff;  // anti-aliasing and the effect stages switched off too
  } cases[] = {
      {"fast device", 55, 35, false, false},
      {"both rates on their thresholds", 50, 30, false, false},
      {"highest just below 50", 49, 30, true, false},
      {"lowest just below 30", 50, 29, true, false},
      {"lowest 25", 60, 25, true, false},
      {"lowest 13", 60, 13, true, false},
      {"lowest on 12", 60, 12, true, true},
      {"very slow", 40, 10, true, true},
      // What the logo scene stores when no measurement completed (every frame time 0).
      {"no measurement", 0, 99999, true, false},
      {"nothing stored", std::nullopt, std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QualityLevel q;
    q.Store(c.maxFps, c.minFps);
    q.OpenLevel();
    EXPECT_EQ(q.Stored(), c.saver ? 1 : 0);
    EXPECT_EQ(q.manager->isHighQuality, !c.saver);
    EXPECT_EQ(q.Quality(), c.saver ? 0 : 1);
    EXPECT_FLOAT_EQ(q.light->intensity, c.saver ? QualityManager::SAVER_LIGHT_INTENSITY : kAuthoredIntensity);
    EXPECT_FLOAT_EQ(q.manager->originalDirectionalLightIntensity, kAuthoredIntensity);
    EXPECT_EQ(q.Samples(), c.heavyOff ? 0 : kAuthoredSamples);
    EXPECT_TRUE(q.AllStages(!c.heavyOff));
  }
}

TEST(QualityManager, AStoredStateIsAppliedAndAnUnknownOneChangesNothing) {
  struct Case {
    int stored;
    int quality;
    float intensity;
  } cases[] = {{0, 1, kAuthoredIntensity}, {1, 0, QualityManager::SAVER_LIGHT_INTENSITY}, {7, 1, kAuthoredIntensity}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    QualityLevel q;
    // Rates that would decide the other way on a first run: the stored state wins.
    q.Store(c.stored == 1 ? 60 : 10, c.stored == 1 ? 60 : 5, c.stored);
    q.OpenLevel();
    EXPECT_EQ(q.Stored(), c.stored);
    EXPECT_EQ(q.Quality(), c.quality);
    EXPECT_FLOAT_EQ(q.light->intensity, c.intensity);
  }
}

TEST(QualityManager, SwitchingOffRestoresTheLightQualityAndEffectsButNotTheSampleCount) {
  QualityLevel q;
  q.Store(40, 10);
  q.OpenLevel();
  ASSERT_EQ(q.Samples(), 0);
  ASSERT_TRUE(q.AllStages(false));

  q.manager->BatterySaveOff();
  EXPECT_TRUE(q.manager->isHighQuality);
  EXPECT_EQ(q.Quality(), 1);
  EXPECT_FLOAT_EQ(q.light->intensity, kAuthoredIntensity);
  EXPECT_TRUE(q.AllStages(true));
  EXPECT_EQ(q.Samples(), 0);
  EXPECT_EQ(q.Stored(), 1) << "the manager stores only its first-run decision; the button stores the rest";
}

TEST(QualityManager, ALowQualityLevelOnTheFirstFrameDimsTheLightBeforeTheStoredStateApplies) {
  QualityLevel q;
  q.world.SetQualityLevel(0);
  q.Store(60, 60, 7);  // a state that applies nothing
  q.OpenLevel();
  EXPECT_FLOAT_EQ(q.light->intensity, QualityManager::SAVER_LIGHT_INTENSITY);
  EXPECT_FLOAT_EQ(q.manager->originalDirectionalLightIntensity, kAuthoredIntensity);
}

TEST(QualityManager, ASceneWithoutTheMainLightOrTheProfileStillDecidesAndStores) {
  QualityLevel q;
  q.Store(40, 10);
  q.OpenLevel(/*withLight=*/false, /*withProfile=*/false);
  EXPECT_EQ(q.manager->light.Get(), nullptr);
  EXPECT_EQ(q.Stored(), 1);
  EXPECT_EQ(q.Quality(), 0);
  EXPECT_TRUE(q.AllStages(false));
  q.manager->BatterySaveOff();
  EXPECT_EQ(q.Quality(), 1);
  EXPECT_TRUE(q.AllStages(true));
}

TEST(QualityManager, GetFindsTheScenesManagerAndNoneInALevelWithout) {
  QualityLevel q;
  q.Store(55, 35);
  q.OpenLevel();
  EXPECT_EQ(QualityManager::Get(), q.manager);
  q.Open("1b");
  q.Step();
  EXPECT_EQ(QualityManager::Get(), nullptr);
}

}  // namespace
