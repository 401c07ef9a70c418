// The game's own executable, run headless as a player reproducing a turn would run it:
//   quarterturn --headless --scene 1a
//               --input tests/scenarios/scripts/drag_left_wall_right.json --dump out.json
#include "scenario/Scenario.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace scenario {
namespace {

namespace fs = std::filesystem;

// The executable sits next to the tests in the build tree: <build>/app/quarterturn.
fs::path GameExecutable() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path().parent_path() / "app" / "quarterturn";
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(BinaryScenario, HeadlessRunTurnsTheCubeAndDumpsTheSnappedState) {
  const fs::path exe = GameExecutable();
  if (!fs::exists(exe)) GTEST_SKIP() << "the game executable is not built: " << exe;

  testsupport::TempFolder temp;
  const fs::path dump = temp.path() / "out.json";
  std::string command = Quoted(exe) + " --headless --scene 1a";
  command += " --input " + Quoted(ScenarioScript("drag_left_wall_right.json"));
  command += " --dump " + Quoted(dump) + " --data-dir " + Quoted(temp.path() / "data");
  command += " > " + Quoted(temp.path() / "stdout") + " 2> " + Quoted(temp.path() / "stderr");
  const int status = std::system(command.c_str());
  std::ifstream errFile(temp.path() / "stderr");
  const std::string err((std::istreambuf_iterator<char>(errFile)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status)) << command;
  ASSERT_EQ(WEXITSTATUS(status), 0) << err;

  std::ifstream in(dump);
  ASSERT_TRUE(in) << "no dump written";
  const Dump d(json::parse(in));
  // The default run lasts 10 seconds: the level is still there, with the cube turned.
  EXPECT_EQ(d.ActiveScene(), "1a");
  EXPECT_EQ(d.Pref("last_level"), 2);

  // A drag to the right on the left wall turns the cube Y_RIGHT: the left side now faces the
  // right wall, the side behind the right wall faces the left wall, the top stays on top.
  const json* rotator = d.Node("Level/Kostka/Rotator");
  ASSERT_NE(rotator, nullptr);
  EXPECT_LT(AngleBetween(Dump::Rotation(*rotator), QuarterTurn("Y_RIGHT")), 0.5f);
  const std::vector<std::pair<const char*, const char*>> facings = {
      {"SideLeft", "Z_BACK"},     {"SideRight", "BEHIND"},       {"SideTop", "Y_FRONT"},
      {"SideBehindLeft", "BEHIND"}, {"SideBehindRight", "X_BACK"}, {"SideBottom", "BEHIND"}};
  for (const auto& [side, facing] : facings) {
    const json* s = d.Fields(std::string("Level/Kostka/Rotator/") + side, "SideScript");
    ASSERT_NE(s, nullptr) << side;
    EXPECT_EQ(s->at("facingDirection"), facing) << side;
  }

  std::vector<std::string> cues;
  for (const CueCall& c : d.PlayCues()) {
    cues.push_back(c.cue + " " + std::to_string(c.volume) + " " + std::to_string(c.pitch));
  }
  EXPECT_EQ(cues, (std::vector<std::string>{"CLICK 0.200000 0.500000", "ROTATE 1.000000 0.500000",
                                            "ROTATE_1 1.000000 0.700000"}));
}

}  // namespace
}  // namespace scenario
