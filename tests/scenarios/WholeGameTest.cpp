// The whole game played through once, in process, from a fresh data folder: the logo, the boot
// scene and then every level of the build list in order, each played by its solution
// (content/solutions) through the pointer, up to the closing level, whose finish goes back to
// "1a". Run it alone with `ctest --preset default -L whole-game`.
#include "scenario/LevelRun.h"
#include "scenario/Scenario.h"

#include "engine/LevelList.h"
#include "engine/StoreService.h"
#include "engine/World.h"
#include "flow/PrefsConfig.h"
#include "platform/headless/InputScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace scenario {
namespace {

// Frames a scene change may take: the logo and boot scenes before "1a", the finish sequence of a
// solved level after its last move.
constexpr int kMaxFramesToNextScene = static_cast<int>(12.0 / kStep);

std::string ActiveName(LevelRun& run) {
  const engine::Scene* scene = run.World().ActiveScene();
  return scene ? scene->Name() : std::string();
}

int ActiveIndex(LevelRun& run) {
  const engine::Scene* scene = run.World().ActiveScene();
  return scene ? scene->BuildIndex() : -1;
}

TEST(WholeGame, EveryLevelIsSolvedByItsSolutionInBuildOrderAndTheClosingLevelGoesBackToTheFirst) {
  std::vector<std::string> build;
  std::string error;
  ASSERT_TRUE(engine::LoadBuildList(ContentRoot() / "build.json", build, error)) << error;
  ASSERT_GE(build.size(), 4u);
  ASSERT_EQ(build[2], "1a");
  ASSERT_EQ(build.back(), "level_select");
  const int closing = static_cast<int>(build.size()) - 2;

  LevelRun run;
  ASSERT_TRUE(run.Start("", error)) << error;
  ASSERT_EQ(ActiveIndex(run), 0) << "the game starts with the logo";
  engine::PreferenceStore& prefs = run.World().Service<engine::StoreService>().Prefs();
  const engine::Vec2 screen{static_cast<float>(kScreenWidth), static_cast<float>(kScreenHeight)};

  // The logo and the boot scene hand over to the first level.
  for (int i = 0; i < kMaxFramesToNextScene && ActiveIndex(run) != 2; ++i) run.Step();
  ASSERT_EQ(ActiveName(run), "1a") << "the boot flow of a fresh install opens the first level";

  for (int b = 2; b <= closing; ++b) {
    const std::string& level = build[b];
    SCOPED_TRACE("build index " + std::to_string(b) + ", " + level);
    ASSERT_EQ(ActiveName(run), level) << "the levels come in build order";
    ASSERT_EQ(ActiveIndex(run), b);

    const headless::InputScriptResult solution = headless::LoadInputScript(ContentRoot() / "solutions" / (level + ".json"));
    ASSERT_TRUE(solution.ok) << solution.error;
    // The solution counts its times from the first frame of the level opened alone; it plays from
    // the moment this level has become playable, as it would after the start measured alone.
    const int aloneStart = PlayableAfterFrames(level);
    EXPECT_EQ(run.StepUntilPlayable(), aloneStart) << "its start sequence lasts as long as when it is opened alone";
    headless::InputScriptPlayer player(solution.script, screen);
    const headless::NodeViewportResolver resolve = [&run](const std::string& path) { return run.ViewportOf(path); };
    double end = 0;
    for (const headless::ScriptEvent& e : solution.script.events) end = std::max(end, e.at + e.duration);
    const int budget = static_cast<int>((end - aloneStart * kStep) / kStep) + kMaxFramesToNextScene;

    ASSERT_LT(prefs.GetInt(PrefsConfig::LEVEL_PROGRESS, -1), b - 1) << "solved before its solution played";
    // Played until a scene loads: another level, or this one again (a list of one level).
    bool loaded = false;
    int frame = 0;
    for (; frame < budget && !loaded; ++frame) {
      ASSERT_TRUE(player.Advance((aloneStart + frame) * kStep, resolve, error)) << error;
      run.SetInput(player.State());
      const double sinceLoad = run.World().GetTime().timeSinceLevelLoad;
      run.Step();
      loaded = ActiveName(run) != level || run.World().GetTime().timeSinceLevelLoad < sinceLoad;
    }
    ASSERT_TRUE(loaded) << "not solved " << frame * kStep << " s after it became playable";
    EXPECT_EQ(prefs.GetInt(PrefsConfig::LEVEL_PROGRESS, -1), b - 1) << "the progress rises to this level";
    run.SetInput(engine::RawInput{});
    const std::string next = b == closing ? "1a" : build[b + 1];
    ASSERT_EQ(ActiveName(run), next) << (b == closing ? "the closing level goes back to the first" : "the next level");
    if (b == closing) {
      EXPECT_EQ(ActiveIndex(run), 2);
      // The first level plays again, as after any level change.
      run.StepUntilPlayable();
      EXPECT_EQ(ActiveName(run), "1a");
      EXPECT_EQ(run.World().GetTime().timeScale, 1.0f);
    }
  }
}

}  // namespace
}  // namespace scenario
