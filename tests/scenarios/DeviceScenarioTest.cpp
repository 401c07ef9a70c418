// Device settings end to end through the headless runner: the battery saver's first-run decision
// on each side of its thresholds (and for the values a logo scene stores when it measured
// nothing), the rating prompt asked once per installation, the camera widening per screen, and
// the publisher edition switched on in a copy of the content.
#include "scenario/LevelRun.h"
#include "scenario/Scenario.h"

#include "engine/Application.h"
#include "engine/Stores.h"
#include "engine/World.h"
#include "flow/OstrelPersister.h"
#include "flow/PrefsConfig.h"
#include "support/PublisherContent.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace scenario {
namespace {

TEST(DeviceScenario, TheBatterySaverDecidesFromTheStoredRatesOnEachSideOfItsThresholds) {
  struct Case {
    const char* name;
    std::optional<int> maxFps, minFps;
    int state;    // stored "battery_save_state"
    int quality;  // the quality level the level plays at
    int samples;  // anti-aliasing samples
    bool bloom;   // the bloom level's glow stage
  } cases[] = {
      {"fast", 60, 60, 0, 1, 4, true},
      {"on the thresholds", 50, 30, 0, 1, 4, true},
      {"highest below 50", 49, 45, 1, 0, 4, true},
      {"lowest below 30", 60, 29, 1, 0, 4, true},
      {"lowest 13", 60, 13, 1, 0, 4, true},
      {"lowest 12", 60, 12, 1, 0, 0, false},
      // Every frame of the logo with a frame time of 0: no measurement, stored as 0 and 99999.
      {"zero frame time in the logo", 0, 99999, 1, 0, 4, true},
      {"never measured", std::nullopt, std::nullopt, 1, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempFolder data;
    {
      engine::SettingsStore settings(data.path());
      if (c.maxFps) settings.SetInt(PrefsConfig::ANDROID_FPS_MAX, *c.maxFps);
      if (c.minFps) settings.SetInt(PrefsConfig::ANDROID_FPS_MIN, *c.minFps);
    }
    ScenarioOptions o;
    o.scene = "slice_bloom";
    o.seconds = 0.5;
    o.dataDir = data.path();
    const ScenarioResult r = RunScenario(o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json& d = r.dump.Json();
    EXPECT_EQ(d["settings"].value(PrefsConfig::BATTERY_SAVE_STATE, -1), c.state);
    EXPECT_EQ(d["application"]["qualityLevel"], c.quality);
    EXPECT_EQ(d["application"]["antiAliasingSamples"], c.samples);
    const json* profile = r.dump.Fields("Main Camera", "PostProcessProfile");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ((*profile)["bloomEnabled"].get<bool>(), c.bloom);
    EXPECT_EQ((*profile)["antiAliasingEnabled"].get<bool>(), c.bloom);
    // A second run with the same stores keeps the decision, whatever the rates.
    {
      engine::SettingsStore settings(data.path());
      settings.SetInt(PrefsConfig::ANDROID_FPS_MAX, c.state ? 60 : 1);
      settings.SetInt(PrefsConfig::ANDROID_FPS_MIN, c.state ? 60 : 1);
    }
    const ScenarioResult again = RunScenario(o);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.dump.Json()["settings"].value(PrefsConfig::BATTERY_SAVE_STATE, -1), c.state);
    EXPECT_EQ(again.dump.Json()["application"]["qualityLevel"], c.quality);
  }
}

// 1a with a rating prompt of the given number, as a scene file of the run's own.
std::filesystem::path LevelWithPrompt(const std::filesystem::path& folder, int showNumber) {
  json level;
  std::ifstream(ContentRoot() / "scenes" / "1a.json") >> level;
  level["nodes"].push_back({{"name", "RateApp"},
                            {"components", json::array({{{"type", "RateAppScript"}, {"fields", {{"showNumber", showNumber}}}}})}});
  const std::filesystem::path file = folder / ("1a_rate" + std::to_string(showNumber) + ".json");
  std::ofstream(file) << level.dump(2);
  return file;
}

int Prompts(const Dump& d) {
  int n = 0;
  for (const std::string& line : d.Log()) n += line == "NativeServices: rating prompt requested";
  return n;
}

TEST(DeviceScenario, TheRatingPromptIsAskedOncePerInstallation) {
  testsupport::TempFolder folder;
  const std::filesystem::path data = folder.path() / "data";
  ScenarioOptions o;
  o.scene = LevelWithPrompt(folder.path(), 1).string();
  o.seconds = 0.5;
  o.dataDir = data;
  const ScenarioResult first = RunScenario(o);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(Prompts(first.dump), 1);
  EXPECT_EQ(first.dump.Pref(PrefsConfig::RATE_APP_SHOW_1), 1);
  const ScenarioResult second = RunScenario(o);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(Prompts(second.dump), 0);

  // The third prompt waits for a progress of 90 in the same installation.
  o.scene = LevelWithPrompt(folder.path(), 3).string();
  const ScenarioResult early = RunScenario(o);
  EXPECT_EQ(Prompts(early.dump), 0);
  EXPECT_EQ(early.dump.Pref(PrefsConfig::RATE_APP_SHOW_3), -1);
}

TEST(DeviceScenario, TheCameraWidensPerAspectSoEveryLevelStaysWhole) {
  json level;
  std::ifstream(ContentRoot() / "scenes" / "1a.json") >> level;
  const float authored = level["nodes"][0]["components"][0]["fields"]["orthographicSize"].get<float>();
  struct Case {
    int width, height;
    float factor;
  } cases[] = {{1280, 720, 1.0f},
               {2560, 1080, 1.0f},
               {2048, 1536, (16.0f / 9.0f) / (2048.0f / 1536.0f)},
               {720, 1600, (16.0f / 9.0f) / (720.0f / 1600.0f)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ScenarioOptions o;
    o.scene = "1a";
    o.seconds = 0.2;
    o.screenWidth = c.width;
    o.screenHeight = c.height;
    const ScenarioResult r = RunScenario(o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json* cam = r.dump.Fields("Main Camera", "Camera");
    ASSERT_NE(cam, nullptr);
    EXPECT_NEAR((*cam)["orthographicSize"].get<float>(), authored * c.factor, 1e-3f);
    const json* ratio = r.dump.Fields("Main Camera", "CameraRatioScript");
    ASSERT_NE(ratio, nullptr);
    EXPECT_FLOAT_EQ((*ratio)["initWidth"].get<float>(), float(c.width));
    EXPECT_FLOAT_EQ((*ratio)["initOrtoSize"].get<float>(), authored);
  }
}

}  // namespace
}  // namespace scenario

namespace scenario {
namespace {

using testsupport::PublisherContent;

TEST(DeviceScenario, ThePublisherEditionPutsItsSplashAtIndexTwoAndItLoadsTheBootScene) {
  PublisherContent content;
  LevelRun run(content.folder.path());
  std::string error;
  ASSERT_TRUE(run.Start("ostrel", error)) << error;
  engine::World& world = run.World();
  EXPECT_EQ(world.BuildIndexOf("ostrel"), 2);
  EXPECT_EQ(world.BuildIndexOf("1a"), 3);
  ASSERT_NE(world.FindObjectOfType<OstrelPersister>(), nullptr);
  EXPECT_EQ(world.ActiveScene()->BuildIndex(), 2);
  run.Step(int(4.9 / kStep));
  EXPECT_EQ(world.ActiveScene()->BuildIndex(), 2) << "still in the splash";
  run.Step(int(0.3 / kStep));
  // After 5 s the splash loads the boot scene, which goes straight on to the level after the
  // splash (not to build index 2, the splash itself, as the level after boot would be).
  EXPECT_EQ(world.ActiveScene()->BuildIndex(), 3) << "the first level, through the boot scene, after 5 s";
  EXPECT_NE(world.FindObjectOfType<OstrelPersister>(), nullptr) << "the persister survives";

  // The shipped content is the normal edition.
  LevelRun normal;
  ASSERT_TRUE(normal.Start("1a", error)) << error;
  EXPECT_EQ(normal.World().BuildIndexOf("ostrel"), -1);
  EXPECT_EQ(normal.World().FindObjectOfType<OstrelPersister>(), nullptr);
}

}  // namespace
}  // namespace scenario
