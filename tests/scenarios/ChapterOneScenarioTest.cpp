// The first chapter's review level (1h), end to end: its obvious first drop is the wrong one. The
// lone disc fits the front cube's round hole, but the hook needs that hole, and nothing on the back
// cube takes the hook's cross, so only the order that leaves the disc to the back cube lands both.
#include "scenario/Scenario.h"

#include <gtest/gtest.h>

#include <string>

namespace scenario {
namespace {

constexpr const char* kLevel = "1h";

json DropOn(const std::string& group, const std::string& side, double at) {
  return {{"at", at},
          {"drag", {{"from", {{"node", "Staging/" + group + "/Klocek_1/Click"}}},
                    {"to", {{"node", "Level/" + side}, {"offset", {0.0, -0.041667}}}},
                    {"duration", 0.4}}}};
}

// A drag to the right on the cube's right wall: a quarter turn Y_RIGHT, which brings the side
// facing the front cube round to the right wall.
json TurnRight(const std::string& cube, double at) {
  const std::string side = "Level/" + cube + "/Rotator/SideRight";
  return {{"at", at},
          {"drag", {{"from", {{"node", side}}}, {"to", {{"node", side}, {"offset", {0.12, 0.0}}}}, {"duration", 0.3}}}};
}

// How many blocks of `group` rest on a side; a landed block leaves the group's node for its cube,
// so its group is read from the block's own reference.
int Landed(const Dump& dump, const std::string& group) {
  const std::string ref = "Staging/" + group + ":NadKlocekScript";
  int landed = 0;
  for (const json* node : dump.NodesWith("KlocekScript")) {
    const json& k = *Dump::ComponentFields(*node, "KlocekScript");
    if (k.at("nadKlocek") == ref && k.at("isOnSide").get<bool>()) ++landed;
  }
  return landed;
}

TEST(ChapterOneScenario, TheReviewsObviousFirstDropLeavesTheHookNowhere) {
  struct Case {
    const char* name;
    const char* first;   // the group dropped first on the front cube's right wall
    const char* second;  // dropped there next, and again on the back cube once it has turned
    int firstLanded;
    int secondLanded;
  } cases[] = {
      // The disc in the front cube's round hole: the hook is refused there, and on the back cube
      // its cross meets the triangle hole of the top.
      {"disc first", "Disc", "Hook", 1, 0},
      // The hook first: the disc is refused on the front cube and lands on the back cube.
      {"hook first", "Hook", "Disc", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json events = json::array({DropOn(c.first, "A/Rotator/SideRight", 0.5),
                                     DropOn(c.second, "A/Rotator/SideRight", 1.7), TurnRight("B", 2.9),
                                     DropOn(c.second, "B/Rotator/SideLeft", 4.1)});
    const ScenarioResult r = RunEvents(kLevel, events, 6.0);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Landed(r.dump, c.first), c.firstLanded);
    EXPECT_EQ(Landed(r.dump, c.second), c.secondLanded);
  }
}

}  // namespace
}  // namespace scenario
