// Wrong moves in the last levels (7a..7d) through the headless runner: each is refused for the reason
// its level means (a sign not yet turned round, a movable side slid from the wrong end, a pillar
// block on a cube without the pillar, a family member held by another member's sweep, a hole not
// yet turned to the top), and where a row continues with the right move, that move is then taken,
// so a refusal is the rule's and not a drop that missed. Judged by the state dump: which groups'
// blocks rest on sides, how many pair connectors are connected, where a family member stands.
#include "scenario/Scenario.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace scenario {
namespace {

struct Place {
  const char* node;
  engine::Vec3 position;
};

struct WrongMoveCase {
  const char* name;
  const char* level;
  const char* events;  // an input script's events; times count from the start of the run
  double seconds;
  std::vector<std::string> resting;  // groups whose blocks all rest on sides at the end
  std::vector<std::string> waiting;  // groups whose blocks all wait in the staging area
  int connected;                     // pair connectors connected at the end; -1: not checked
  std::optional<Place> place;        // a node that must stand there at the end
};

// A failing row names itself rather than its bytes.
void PrintTo(const WrongMoveCase& c, std::ostream* os) { *os << c.name; }

// The drop that centres a group's first block on a side: the grab holds the group's anchor 30
// pixels above the pointer (0.0417 of the 720-pixel screen).
#define DROP(at, group, side) \
  R"({"at": )" #at R"(, "drag": {"from": {"node": ")" group R"(/Klocek_1/Click"}, "to": {"node": ")" side R"(", "offset": [0, -0.0417]}, "duration": 0.4}})"
#define SWIPE(at, side, dx, dy) \
  R"({"at": )" #at R"(, "drag": {"from": {"node": ")" side R"("}, "to": {"node": ")" side R"(", "offset": [)" #dx ", " #dy R"(]}, "duration": 0.3}})"

#define MEMBER_P "Level/H/ArmP/P/Rotator"
#define MEMBER_Q "Level/H/ArmQ/Q/Rotator"

const std::vector<WrongMoveCase>& Cases() {
  static const std::vector<WrongMoveCase> cases = {
      {"BridgeBeforeTheTurnMeetsNoSignThenLandsOnceTheCubeTurned", "7a",
       "[" SWIPE(1.8, "Level/M/Rotator/Side", 0.04, 0.04) "," DROP(3.0, "Staging/Bridge", "Level/A/Rotator/SideTop") ","
       SWIPE(4.4, "Level/A/Rotator/SideLeft", 0.12, 0) "," DROP(5.8, "Staging/Bridge", "Level/A/Rotator/SideTop") "]",
       7.5, {"Bridge"}, {"Cross"}, -1, std::nullopt},
      {"BridgeBeforeTheTurnStaysHome", "7a",
       "[" SWIPE(1.8, "Level/M/Rotator/Side", 0.04, 0.04) "," DROP(3.0, "Staging/Bridge", "Level/A/Rotator/SideTop") "]",
       4.3, {}, {"Bridge", "Cross"}, -1, std::nullopt},
      {"CrossSlidTowardsTheCubeTakesTheBridgesPlace", "7a",
       "[" SWIPE(1.8, "Level/N/Rotator/Side", -0.04, -0.04) "," SWIPE(3.0, "Level/A/Rotator/SideLeft", 0.12, 0) ","
       DROP(4.4, "Staging/Bridge", "Level/A/Rotator/SideTop") "]",
       6.0, {}, {"Bridge", "Cross"}, -1, Place{"Level/N", {6.5f, 1.5f, 0.0f}}},
      {"PostOnTheMiddleCubeIsRefusedAndOnTheLastCubeLooksAway", "7b",
       "[" DROP(2.0, "Staging/Post", "Level/B/Rotator/SideTop") "," DROP(3.3, "Staging/Post", "Level/C/Rotator/SideTop") ","
       DROP(4.5, "Staging/Disc", "Level/A/Rotator/SideTop") "," SWIPE(5.7, "Level/B/Rotator/SideRight", -0.12, 0) ","
       DROP(7.1, "Staging/Cap", "Level/B/Rotator/SideTop") "]",
       9.0, {"Post", "Disc", "Cap"}, {}, 0, std::nullopt},
      {"CapBeforeTheTurnStaysHome", "7b", "[" DROP(2.0, "Staging/Cap", "Level/B/Rotator/SideTop") "]", 3.5, {},
       {"Cap", "Post", "Disc"}, -1, std::nullopt},
      {"EyeOnAMemberBroughtRoundUnspunIsRefused", "7c",
       "[" SWIPE(2.2, MEMBER_P "/SideRight", -0.12, 0) "," DROP(3.6, "Staging/Eye", MEMBER_P "/SideBehindLeft") "]", 5.0,
       {}, {"Eye", "Hook"}, -1, Place{"Level/H/ArmP/P", {3.25f, 0.0f, 0.0f}}},
      {"CrownOnTheFixedCubeMeetsTheCubeSign", "7d", "[" DROP(2.4, "Staging/Page_0/Crown", "Level/F/Rotator/SideTop") "]",
       3.9, {}, {"Crown", "Hook"}, -1, std::nullopt},
      {"MemberHeldByTheOtherMembersSweep", "7d", "[" SWIPE(2.4, MEMBER_P "/SideRight", -0.12, 0) "]", 3.8, {},
       {"Crown", "Hook"}, -1, Place{"Level/H/ArmP/P", {6.5f, 0.0f, 3.25f}}},
      {"CrownRefusedOnTheHeadWithTheMemberTurnedUnderneath", "7d",
       "[" SWIPE(2.4, MEMBER_Q "/SideTop", 0, 0.12) "," DROP(3.8, "Staging/Page_0/Crown", "Level/H/Rotator/SideTop") "]",
       5.3, {}, {"Crown"}, -1, Place{"Level/H/ArmQ/Q", {3.25f, -3.25f, 3.25f}}},
  };
  return cases;
}

// The group a block belongs to: the last name of its group's path ("Staging/Page_0/Hook:..." → Hook).
std::string GroupOf(const json& block) {
  const json* fields = Dump::ComponentFields(block, "KlocekScript");
  if (!fields || !fields->contains("nadKlocek") || !fields->at("nadKlocek").is_string()) return "";
  std::string path = fields->at("nadKlocek").get<std::string>();
  path = path.substr(0, path.find(':'));
  return path.substr(path.rfind('/') + 1);
}

class ClosingLevelsScenario : public ::testing::TestWithParam<WrongMoveCase> {};

TEST_P(ClosingLevelsScenario, TheWrongMoveIsRefusedForItsReason) {
  const WrongMoveCase& c = GetParam();
  ScenarioOptions o;
  o.scene = (ContentRoot() / "scenes" / (std::string(c.level) + ".json")).string();
  o.events = json::parse(c.events);
  o.seconds = c.seconds;
  o.afterLevelStart = false;
  const ScenarioResult r = RunScenario(o);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  auto blocksOf = [&](const std::string& group) {
    std::vector<bool> onSide;
    for (const json* n : r.dump.NodesWith("KlocekScript")) {
      if (GroupOf(*n) == group) onSide.push_back(Dump::ComponentFields(*n, "KlocekScript")->at("isOnSide").get<bool>());
    }
    return onSide;
  };
  for (const std::string& g : c.resting) {
    const std::vector<bool> onSide = blocksOf(g);
    ASSERT_FALSE(onSide.empty()) << "no group " << g;
    for (bool b : onSide) EXPECT_TRUE(b) << g << " should rest on its sides";
  }
  for (const std::string& g : c.waiting) {
    const std::vector<bool> onSide = blocksOf(g);
    ASSERT_FALSE(onSide.empty()) << "no group " << g;
    for (bool b : onSide) EXPECT_FALSE(b) << g << " should have been sent home";
  }
  if (c.connected >= 0) {
    int connected = 0;
    for (const json* n : r.dump.NodesWith("PairConnectorScript")) {
      connected += Dump::ComponentFields(*n, "PairConnectorScript")->at("isConnectedOuter").get<bool>();
    }
    EXPECT_EQ(connected, c.connected);
  }
  if (c.place) {
    const json* node = r.dump.Node(c.place->node);
    ASSERT_NE(node, nullptr) << c.place->node;
    const engine::Vec3 at = Dump::Position(*node);
    EXPECT_NEAR(at.x, c.place->position.x, 0.05f) << c.place->node;
    EXPECT_NEAR(at.y, c.place->position.y, 0.05f) << c.place->node;
    EXPECT_NEAR(at.z, c.place->position.z, 0.05f) << c.place->node;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, ClosingLevelsScenario, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<WrongMoveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenario
