// Every level solution of the content (content/solutions/<scene>.json, an input script) replayed
// through the headless runner from a fresh data folder: the level must be solved by the moves. A
// level of the build list must store its progress and open the next level of the list; a level
// kept out of the list (a slice the tests use) is opened by name, outside the build, and must
// finish by itself: every block landed, the completion test passed and the finish sequence run
// to its end, where no next level follows. One test per solution file.
#include "scenario/Scenario.h"

#include "engine/LevelList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace scenario {
namespace {

namespace fs = std::filesystem;

// Time the finish sequence and the load of the next level take after the last move, with room to
// spare (a solved level opens the next one about 2.5 s after its last block lands, more with many
// cubes).
constexpr double kAfterLastMove = 5.0;

std::vector<fs::path> SolutionFiles() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(ContentRoot() / "solutions", ec)) {
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// When the script's last event has ended: its `at`, plus a drag's duration and the frame of its
// release.
double EndOfScript(const json& script) {
  double end = 0;
  for (const json& e : script.at("events")) {
    double t = e.at("at").get<double>();
    if (e.contains("drag")) t += e.at("drag").value("duration", 0.0) + kStep;
    end = std::max(end, t);
  }
  return end;
}

// The blocks a scene file holds (nodes carrying a KlocekScript), however deep.
int BlocksIn(const json& node) {
  int n = 0;
  if (node.is_object()) {
    if (node.contains("components")) {
      for (const json& c : node.at("components")) n += c.value("type", "") == "KlocekScript";
    }
    if (node.contains("children")) n += BlocksIn(node.at("children"));
    if (node.contains("nodes")) n += BlocksIn(node.at("nodes"));
  } else if (node.is_array()) {
    for (const json& child : node) n += BlocksIn(child);
  }
  return n;
}

class SolutionReplay : public testing::TestWithParam<fs::path> {};

TEST_P(SolutionReplay, SolvesItsLevelAndOpensTheNextOne) {
  const fs::path& file = GetParam();
  const std::string scene = file.stem().string();
  SCOPED_TRACE(file.string());

  std::vector<std::string> build;
  std::string error;
  ASSERT_TRUE(engine::LoadBuildList(ContentRoot() / "build.json", build, error)) << error;
  const auto at = std::find(build.begin(), build.end(), scene);
  const bool listed = at != build.end();
  const int buildIndex = static_cast<int>(at - build.begin());
  if (listed) {
    ASSERT_GE(buildIndex, 2) << file << ": not a level";
    ASSERT_LT(buildIndex + 1, static_cast<int>(build.size())) << file << ": the level-select root is no level";
  }

  std::ifstream in(file);
  const json script = json::parse(in, nullptr, false);
  ASSERT_TRUE(script.is_object() && script.contains("events")) << file << ": not an input script";
  std::ifstream sceneIn(ContentRoot() / "scenes" / (scene + ".json"));
  ASSERT_TRUE(sceneIn) << file << ": no scene \"" << scene << "\" in the content";
  const int blocks = BlocksIn(json::parse(sceneIn, nullptr, false));
  ASSERT_GT(blocks, 0) << file << ": the level has no block to place";

  ScenarioOptions o;
  o.scene = scene;
  o.input = file;
  // As written: a solution counts its times from the start of the run, as the runner does, so its
  // first touch comes after the level's start sequence, which takes touches away.
  o.afterLevelStart = false;
  o.seconds = EndOfScript(script) + kAfterLastMove;
  const ScenarioResult r = RunScenario(o);
  ASSERT_EQ(r.exitCode, 0) << file << ": " << r.err;
  const Dump& d = r.dump;
  ASSERT_FALSE(d.Empty()) << file << ": no dump";

  // The level was solved by the moves: every block landed at least once (each landing plays its
  // chord note), in a data folder that held no progress before.
  int landings = 0;
  for (const CueCall& cue : d.Cues()) landings += cue.cue.rfind("ON_TARGET_", 0) == 0;
  EXPECT_GE(landings, blocks) << file << ": fewer landings than the level has blocks";
  if (listed) {
    // After the last level comes the level-select root, and the game goes back to the first level.
    const std::string next = buildIndex + 2 == static_cast<int>(build.size()) ? build[2] : build[buildIndex + 1];
    EXPECT_GE(d.Pref("level_progress"), buildIndex - 1) << file << ": the solution does not solve " << scene;
    EXPECT_EQ(d.ActiveScene(), next) << file << ": the next level did not open";
    EXPECT_EQ(d.Json().at("application").at("timeScale").get<float>(), 1.0f) << file << ": the next level has not started";
    return;
  }
  // Outside the build: the level stays, solved, and its finish asked for a next level in vain.
  ASSERT_EQ(d.ActiveScene(), scene);
  EXPECT_EQ(d.ActiveBuildIndex(), -1);
  EXPECT_TRUE(d.LevelSolved()) << file << ": the solution does not solve " << scene;
  EXPECT_TRUE(FinishPlayedOut(d, scene)) << file << ": the finish sequence did not reach its end";
  EXPECT_EQ(d.Pref("level_progress"), -1) << file << ": a level outside the build stores no progress";
}

std::string TestName(const testing::TestParamInfo<fs::path>& info) {
  std::string name = info.param.stem().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Content, SolutionReplay, testing::ValuesIn(SolutionFiles()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SolutionReplay);

}  // namespace
}  // namespace scenario
