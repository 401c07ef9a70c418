// The boot flow end to end on the shipped content: the level locks rebuilt from the stored
// progress, the last level resumed, the level-selection screen and its icons, and progress that
// outlives the process.
#include "scenario/LevelRun.h"
#include "scenario/Scenario.h"

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Stores.h"
#include "engine/StoreService.h"
#include "engine/World.h"
#include "flow/LoadLevelInitScript.h"
#include "flow/PrefsConfig.h"
#include "ui/UIScript.h"
#include "support/ListedContent.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace scenario {
namespace {

constexpr const char* kGrid = "InitRoot/LevelSelectRoot/Screen/Grid";

std::string IconPath(const std::string& level) { return std::string(kGrid) + "/Level_" + level; }

// The level list's flags as the dump has them, by build index.
struct Flags {
  bool locked;
  bool completed;
};
std::vector<Flags> LevelFlags(const Dump& dump) {
  std::vector<Flags> out;
  for (const json& level : dump.Json().at("levels")) out.push_back({level.at("locked"), level.at("completed")});
  return out;
}

// Stored values written into a data folder before a run, as an earlier run would leave them.
void StorePrefs(const std::filesystem::path& dataDir, int progress, int lastLevel) {
  engine::PreferenceStore prefs(dataDir);
  prefs.SetInt(PrefsConfig::LEVEL_PROGRESS, progress);
  prefs.SetInt(PrefsConfig::LAST_LEVEL, lastLevel);
}

// The boot scene run over `contentRoot` (empty: the shipped content).
ScenarioResult Boot(const std::filesystem::path& dataDir, const std::filesystem::path& contentRoot = {}) {
  ScenarioOptions o;
  o.scene = "boot";
  o.seconds = 0.6;
  o.dataDir = dataDir;
  o.contentRoot = contentRoot;
  return RunScenario(o);
}

TEST(BootScenario, FreshInstallOpensTheFirstLevelAndLoadsTheMenuOutOfSight) {
  testsupport::TempFolder data;
  const ScenarioResult r = Boot(data.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.dump.ActiveBuildIndex(), 2);
  EXPECT_EQ(r.dump.ActiveScene(), "1a");

  const std::vector<Flags> flags = LevelFlags(r.dump);
  ASSERT_GE(flags.size(), 4u) << "the logo, the boot scene, \"1a\" and the level-select root";
  for (std::size_t k = 0; k < flags.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(flags[k].locked, k != 1 && k != 2);
    EXPECT_EQ(flags[k].completed, k == 1);
  }
  EXPECT_EQ(r.dump.Json()["application"]["multiTouch"], false);

  // The init root survives the level load, pushed back, with its menu hidden and switched off.
  const json* root = r.dump.Node("InitRoot");
  ASSERT_NE(root, nullptr);
  EXPECT_FLOAT_EQ(Dump::LocalPosition(*root).z, -48.0f);
  const json* camera = r.dump.Node("InitRoot/Camera 2D");
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(Dump::LocalPosition(*camera).y, 1000.0f);
  EXPECT_EQ((*camera)["components"][0]["enabled"], false);
  const json* screen = r.dump.Node("InitRoot/LevelSelectRoot");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ((*screen)["activeSelf"], false);
  EXPECT_NE(r.dump.Node("Boot"), nullptr) << "the boot component survives the level load";
}

TEST(BootScenario, StoredProgressRebuildsTheLocksAndTheLastLevelIsResumedWhenPlayable) {
  struct Case {
    int progress;
    int lastLevel;
  } cases[] = {
      {5, 17},   // 17 is a level only in a list that long
      {5, 9},    // a level in the list
      {-4, 0},   // damaged progress: read as none; no last level
      {3, 1},    // the boot scene itself
      {3, -1},   // before the list
      {40, 99},  // progress and last level beyond the list (levels removed since)
  };
  // A list of the slice levels, long enough for every case.
  const testsupport::ListedContent content;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "progress " << c.progress << ", last level " << c.lastLevel);
    testsupport::TempFolder data;
    StorePrefs(data.path(), c.progress, c.lastLevel);
    const ScenarioResult r = Boot(data.path(), content.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Flags> flags = LevelFlags(r.dump);
    const int n = static_cast<int>(flags.size());
    ASSERT_EQ(n, static_cast<int>(content.Scenes().size()));
    const int initRoot = n - 1;
    const int expected = c.lastLevel >= 2 && c.lastLevel < initRoot ? c.lastLevel : 2;
    EXPECT_EQ(r.dump.ActiveBuildIndex(), expected);

    const int p = std::max(0, c.progress);
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE(k);
      const bool behind = k >= 1 && k <= p + 1;
      EXPECT_EQ(flags[k].completed, behind);
      EXPECT_EQ(flags[k].locked, !behind && k != p + 2);
    }
    // Nothing beyond the list was written.
    for (const std::string& line : r.dump.Log()) EXPECT_EQ(line.find("level"), std::string::npos) << line;
  }
}

TEST(BootScenario, ProgressFiveOpensTheSeventhEntry) {
  const testsupport::ListedContent content;
  testsupport::TempFolder data;
  StorePrefs(data.path(), 5, 0);
  const ScenarioResult r = Boot(data.path(), content.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<Flags> flags = LevelFlags(r.dump);
  for (int k = 1; k <= 6; ++k) EXPECT_TRUE(!flags[k].locked && flags[k].completed) << k;
  EXPECT_TRUE(!flags[7].locked && !flags[7].completed);
  for (std::size_t k = 8; k < flags.size(); ++k) EXPECT_TRUE(flags[k].locked && !flags[k].completed) << k;
  EXPECT_TRUE(flags[0].locked);
}

// A level left the way a solved one is left (NextLevel): solved by playing its solution, or
// skipped with the development key N of a trailer level. The progress it stores brings the next
// run of the same data folder back to the level after it, with the locks to match.
TEST(BootScenario, LeavingALevelAdvancesTheProgressAndSurvivesARestart) {
  // The trailer level is a slice: both run in the slice list, where a level follows each.
  const testsupport::ListedContent content;
  struct Case {
    const char* level;
    json events;
  } cases[] = {
      {"1a", json::parse(std::ifstream(ContentRoot() / "solutions" / "1a.json")).at("events")},
      {"slice_trailer", json::array({{{"at", 0.5}, {"key", "N"}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    testsupport::TempFolder data;
    ScenarioOptions o;
    o.scene = c.level;
    o.dataDir = data.path();
    o.contentRoot = content.path();
    o.events = c.events;
    // The finish sequence takes about 2.5 s to reach the next level.
    o.seconds = c.events.back().at("at").get<double>() + 5.0;
    const ScenarioResult first = RunScenario(o);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const json& levels = first.dump.Json().at("levels");
    int left = -1;
    for (std::size_t k = 0; k < levels.size(); ++k) {
      if (levels[k].at("name") == c.level) left = static_cast<int>(k);
    }
    ASSERT_GT(left, 1);
    EXPECT_EQ(first.dump.Pref("level_progress"), left - 1);
    EXPECT_EQ(first.dump.ActiveBuildIndex(), left + 1);
    EXPECT_EQ(first.dump.Pref("last_level"), left + 1);

    const ScenarioResult second = Boot(data.path(), content.path());
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.dump.ActiveBuildIndex(), left + 1);
    const std::vector<Flags> flags = LevelFlags(second.dump);
    for (int k = 1; k <= left; ++k) EXPECT_TRUE(!flags[k].locked && flags[k].completed) << k;
    EXPECT_TRUE(!flags[left + 1].locked && !flags[left + 1].completed);
    EXPECT_TRUE(flags[left + 2].locked);
  }
}

// --- the level-selection screen, in process: the menu opened and closed by the HUD's menu
// button, icons pressed, all through the pointer at the centres of their rectangles; in the slice
// list, where the build indices of the cases hold ---

class MenuRun : public testing::Test {
 protected:
  // Starts `scene` with stored progress `progress` and lets the init root load.
  void StartIn(const std::string& scene, int progress) {
    run_.World().Service<engine::StoreService>().Prefs().SetInt(PrefsConfig::LEVEL_PROGRESS, progress);
    std::string error;
    ASSERT_TRUE(run_.Start(scene, error)) << error;
    run_.Step(5);
    ASSERT_NE(Menu(), nullptr);
  }
  LoadLevelInitScript* Menu() { return LoadLevelInitScript::Get(); }
  // A press and a release on an interface element.
  void Press(const std::string& path) {
    std::optional<engine::Vec2> at = run_.ViewportOf(path);
    ASSERT_TRUE(at.has_value()) << path;
    run_.Pointer(true, *at);
    run_.Step();
    run_.Pointer(false, *at);
    run_.Step();
  }
  void ToggleMenu() { Press("HUD/MenuButton"); }
  void OpenMenu() {
    ToggleMenu();
    ASSERT_TRUE(UIScript::Get()->IsMenuOpened());
    run_.Step(12);  // the camera's 0.3 s move
  }
  void PressIcon(const std::string& level) { Press(IconPath(level)); }
  int ClickCues() {
    auto* rec = dynamic_cast<engine::RecordingAudioBackend*>(&run_.World().Service<engine::AudioManager>().Backend());
    if (!rec) return -1;
    return static_cast<int>(std::count_if(rec->Calls().begin(), rec->Calls().end(), [](const engine::AudioCall& c) {
      return c.call == "play" && c.cue == "CLICK" && c.volume == 0.2f && c.pitch == 0.5f;
    }));
  }
  int ActiveIndex() { return run_.World().ActiveScene()->BuildIndex(); }
  bool ScreenOn() {
    engine::Node* n = run_.World().FindByPath("InitRoot/LevelSelectRoot");
    return n && n->ActiveSelf();
  }

  testsupport::ListedContent content_;
  LevelRun run_{content_.path()};
};

TEST_F(MenuRun, ASecondIconPressInOneVisitIsIgnoredAndTheNextLevelReArmsTheIcons) {
  StartIn("slice_disabled", 5);  // build index 5; entries up to 7 are open
  ASSERT_EQ(ActiveIndex(), 5);
  OpenMenu();
  PressIcon("slice_rotator");
  PressIcon("1a");
  run_.Step(12);
  EXPECT_EQ(ClickCues(), 1);
  ASSERT_EQ(ActiveIndex(), 6) << "the first icon's level is loaded, the second press is lost";
  run_.Step(3);
  // The level start closed the menu and re-armed the icons.
  EXPECT_FALSE(UIScript::Get()->IsMenuOpened());
  EXPECT_FALSE(Menu()->IsMenuShown());
  EXPECT_FALSE(Menu()->IsClickHandled());

  // From build index 6 the menu leads back to 5.
  OpenMenu();
  PressIcon("slice_disabled");
  run_.Step(12);
  EXPECT_EQ(ClickCues(), 2);
  EXPECT_EQ(ActiveIndex(), 5);
}

TEST_F(MenuRun, LockedIconsTakeNoPress) {
  StartIn("1a", 0);
  OpenMenu();
  PressIcon("slice_outer");  // build index 4: locked on a fresh install
  run_.Step(12);
  EXPECT_EQ(ClickCues(), 0);
  EXPECT_EQ(ActiveIndex(), 2);
  EXPECT_FALSE(Menu()->IsClickHandled());
}

// An icon pressed and the menu closed before the level loads: the new level, which finds the
// menu closed, still re-arms the icons.
TEST_F(MenuRun, MenuClosedBeforeTheLoadStillLeavesTheIconsArmed) {
  StartIn("slice_disabled", 5);
  OpenMenu();
  PressIcon("slice_rotator");
  ToggleMenu();  // closed within the 0.3 s before the load
  ASSERT_FALSE(UIScript::Get()->IsMenuOpened());
  run_.Step(12);
  ASSERT_EQ(ActiveIndex(), 6);
  run_.Step(3);
  EXPECT_FALSE(Menu()->IsClickHandled());
  OpenMenu();
  PressIcon("slice_disabled");
  run_.Step(12);
  EXPECT_EQ(ActiveIndex(), 5);
}

TEST_F(MenuRun, HiddenScreenSwitchesOffHalfASecondLaterUnlessOpenedAgain) {
  StartIn("1a", 0);
  OpenMenu();
  ASSERT_TRUE(ScreenOn());
  ToggleMenu();   // closes in its second frame
  run_.Step(13);  // 0.47 s since the close
  EXPECT_TRUE(ScreenOn());
  run_.Step(2);
  EXPECT_FALSE(ScreenOn());

  OpenMenu();
  ToggleMenu();
  run_.Step(4);
  ToggleMenu();
  run_.Step(20);
  EXPECT_TRUE(ScreenOn()) << "reopened within half a second";
  engine::Node* camera = run_.World().FindByPath("InitRoot/Camera 2D");
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(camera->LocalPosition().y, 0.0f);
}

}  // namespace
}  // namespace scenario
