// Level descriptions with movable sides: what the mover keys write, and the mistakes they refuse.
#include "LevelBuild.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Looks among the direct children only and gives the first match. A node with no "children" key
// yields null just as an unknown name does, so callers assert on the pointer before they use it.
// The pointer leads into the parsed scene and lives no longer than that.
const json* Child(const json& node, const std::string& name) {
  if (!node.contains("children")) return nullptr;
  for (const json& c : node.at("children"))
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

// Same search over the scene's top-level nodes. Here the "nodes" key is required: at() throws when
// it is missing, whereas an unknown name gives null.
const json* Root(const json& scene, const std::string& name) {
  for (const json& n : scene.at("nodes"))
    if (n.value("name", "") == name) return &n;
  return nullptr;
}

}  // namespace

TEST(MoverLevelBuild, MoversStandOnTheirWallsPlaceAndTheirPiecesInItsPlane) {
  // L needs stops beside two cells: sliding up from 0 0 0 it halts one cell short of the stop at 0
  // 2 0, so it can come to stand at 0 1 0, and that place must be bounded along z as well.
  const std::string text =
      "level m\ngrid 3 2 1\n"
      "mover M 0 1 0 top shape new_shape_circle_out trail\n"
      "beam M 0 1 0 2 1 0\npoint M 1 1 0\nend-stop M 3 1 0 half\nmover-connector M +x plus\n"
      "mover L 0 0 0 left\n"
      "group G 0 -3 -5\nblock 2 1 0 top new_shape_circle_in\n"
      // A cube on M's beam, its top facing M's way, keeps M from the half stop (from half a cell
      // beyond the beam's end a slide across the beam would meet nothing); the end stops bound
      // every other slide.
      "cube C 2 1 0\n"
      "end-stop M -1 1 0\nend-stop M 0 1 -1\nend-stop M 0 1 1\nend-stop M 1 1 -1\nend-stop M 1 1 1\n"
      "end-stop L 0 -1 0\nend-stop L 0 2 0\nend-stop L 0 0 -1\nend-stop L 0 0 1\nend-stop L 0 1 -1\nend-stop L 0 1 1\n";
  // The second argument is the path that error messages start with, as the refusal tests below
  // spell out.
  const levelbuild::BuildResult r = levelbuild::BuildLevel(text, "levels/m.level", "m");
  ASSERT_TRUE(r.ok) << r.error;
  // Parsed only after the build is known to have succeeded. Every pointer and reference below
  // leads into this object, so it has to outlive them.
  const json scene = json::parse(r.scene);
  const json* level = Root(scene, "Level");
  ASSERT_NE(level, nullptr);
  const json* m = Child(*level, "M");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->at("prefab"), "MovableSide");
  // Cells are 3.25 apart and a wall lies 1.5 from its cell's centre: 1 * 3.25 + 1.5 = 4.75.
  EXPECT_EQ(m->at("position"), json::parse("[0, 4.75, 0]")) << "the top of cell 0 1 0";
  EXPECT_EQ(m->at("rotation"), json::parse("[0, 0, 90]")) << "facing up";
  EXPECT_TRUE(m->at("overrides").contains("Rotator/Side/MiniCubes"));
  EXPECT_EQ(m->at("overrides").at("Rotator/Side").at("children").size(), 5u) << "the trails and four corners";
  // The connector hangs under its mover, named after the direction as written in the description;
  // it is not among the pieces under Beams.
  const json* connector = Child(*m, "Connector_+x");
  ASSERT_NE(connector, nullptr);
  EXPECT_EQ(connector->at("overrides").at(":PairConnectorScript.pairType"), "PLUS");
  const json* l = Child(*level, "L");
  ASSERT_NE(l, nullptr);
  // The left wall of cell 0 0 0: 1.5 from the centre towards -x.
  EXPECT_EQ(l->at("position"), json::parse("[-1.5, 0, 0]"));

  const json* beams = Root(scene, "Beams");
  ASSERT_NE(beams, nullptr);
  const json& pieces = beams->at("children");
  // 3 pieces, then 5 more end stops for M and 6 for L. This has to be an assertion that ends the
  // test, since indexing a const array past its end is undefined. The indices below rely on pieces
  // keeping the order of the description.
  ASSERT_EQ(pieces.size(), 14u) << "M's beam, point and half stop, then the bounding end stops";
  EXPECT_EQ(pieces[0].at("prefab"), "MoveBelka");
  // 2 * 3.25 = 6.5 between the end cells, plus 1 over.
  EXPECT_EQ(pieces[0].at("scale"), json::parse("[7.5, 0.2, 0.2]")) << "two cube lengths and a little";
  EXPECT_EQ(pieces[1].at("prefab"), "MoveBelkaPoint");
  EXPECT_EQ(pieces[1].at("position"), json::parse("[3.25, 4.75, 0]"));
  EXPECT_EQ(pieces[2].at("prefab"), "MoveTerminator");
  // Cell 3 on a grid of 3 is the first one outside: 3 * 3.25 = 9.75. The half flag leaves the
  // piece's own position alone.
  EXPECT_EQ(pieces[2].at("position"), json::parse("[9.75, 4.75, 0]")) << "one cell beyond the grid";
  EXPECT_EQ(pieces[2].at("overrides").at(":MoveTerminatorScript.isHalf"), true);
}

TEST(MoverLevelBuild, MistakesAreRefusedWithTheirLine) {
  const std::string head = "level m\ngrid 3 1 1\n";
  struct Case {
    std::string body;
    std::string error;
  };
  // Several bodies also leave M free to slide without a stop, yet the expected error is the one
  // for the faulty line. Such mistakes must therefore be reported ahead of the check on slides.
  const std::vector<Case> cases = {
      {"mover M 0 0 0 bottom\n", "levels/m.level:3: a movable side faces a wall the camera sees (left, right or top), not bottom"},
      {"mover M 0 0 0 top\nmover M 1 0 0 top\n", "levels/m.level:4: movable side \"M\" is declared twice (first at line 3)"},
      {"cube M 0 0 0\nmover M 1 0 0 top\n", "levels/m.level:4: cube \"M\" has that name (line 3)"},
      {"mover M 0 0 0 top\nbeam M 0 0 0 0 0 0\n", "levels/m.level:4: a beam runs between two different cells along one axis"},
      {"beam M 0 0 0 2 0 0\n", "levels/m.level:3: no movable side \"M\""},
      {"mover M 0 0 0 left\nbeam M 0 0 0 2 0 0\n", "levels/m.level:4: a beam lies in its movable side's plane, not across it"},
      {"mover M 0 0 0 top\nend-stop M 5 0 0\n", "levels/m.level:4: an end stop stands on the grid or one cell beyond it, got 5"},
      {"mover M 0 0 0 top\nend-stop M 3 0 0 full\n", "levels/m.level:4: unknown key \"full\""},
      {"mover M 0 0 0 top\nmover-connector M +y sphere\n",
       "levels/m.level:4: a movable side's connector looks along its plane, not across it"},
      {"mover M 0 0 0 top\nmover-connector M up sphere\n",
       "levels/m.level:4: unknown direction \"up\" (one of +x, -x, +y, -y, +z, -z)"},
      {"mover M 0 0 0 top\ngroup G 0 0 0\nblock 2 0 0 top new_shape_circle_in\n",
       "levels/m.level:5: no cube stands on cell 2 0 0"},
  };
  for (const Case& c : cases) {
    const levelbuild::BuildResult r = levelbuild::BuildLevel(head + c.body, "levels/m.level", "m");
    EXPECT_FALSE(r.ok) << c.body;
    // The whole text is compared, so path, line number and wording are all pinned, and nothing may
    // follow the first mistake.
    EXPECT_EQ(r.error, c.error) << c.body;
  }
}

// Every slide of every movable side, from where it starts and from every place the slides of all
// the movable sides can bring it to, must meet a stop: a stop point, an end stop or a side facing
// the same way. A description where one does not is refused at the mover's line.
TEST(MoverLevelBuild, ASlideThatMeetsNoStopIsRefusedAtTheMoversLine) {
  const std::string head = "level m\ngrid 3 1 3\n";
  // The middle of the top of a 3 x 3 patch, end stops next to it on all four sides.
  const std::string boxedIn = "mover M 1 0 1 top\nend-stop M 0 0 1\nend-stop M 2 0 1\nend-stop M 1 0 0\nend-stop M 1 0 2\n";
  // An empty error stands for a level that must build, so one table holds both outcomes.
  struct Case {
    const char* what;
    std::string body;
    std::string error;  // empty: built
  };
  // Where a slide ends decides which cells need stops across it: on a point's own cell, one cell
  // before an end stop or a side, half a cell before a half stop (3 - 0.5 = 2.5). With several
  // ways open the message names just one: +x when all four are, +z when both z ways are. In the
  // two-sided cases the end stops are declared for P but bound Q too: the one at 3 0 1 is all that
  // holds Q towards +x.
  const std::vector<Case> cases = {
      {"end stops all round", boxedIn, ""},
      {"nothing at all", "mover M 1 0 1 top\n", "levels/m.level:3: movable side \"M\" can slide +x without meeting a stop"},
      {"one way open", "mover M 1 0 1 top\nend-stop M 0 0 1\nend-stop M 2 0 1\nend-stop M 1 0 0\n",
       "levels/m.level:3: movable side \"M\" can slide +z without meeting a stop"},
      {"a side facing the same way stops it; the way across is open where it stops",
       "cube A 0 0 1\nmover M 2 0 1 top\nend-stop M 3 0 1\nend-stop M 2 0 0\nend-stop M 2 0 2\n",
       "levels/m.level:4: movable side \"M\" can slide +z without meeting a stop once it stands at cell 1 0 1"},
      {"a side facing the same way, the place beside it bounded",
       "cube A 0 0 1\nmover M 2 0 1 top\nend-stop M 3 0 1\nend-stop M 2 0 0\nend-stop M 2 0 2\n"
       "end-stop M 1 0 0\nend-stop M 1 0 2\n",
       ""},
      {"the first slide ends on a point, the way across open there",
       "mover M 2 0 1 top\nbeam M 0 0 1 2 0 1\npoint M 0 0 1\nend-stop M 3 0 1\nend-stop M -1 0 1\n"
       "end-stop M 2 0 0\nend-stop M 2 0 2\n",
       "levels/m.level:3: movable side \"M\" can slide +z without meeting a stop once it stands at cell 0 0 1"},
      {"a half stop leaves the side between the cells",
       "mover M 0 0 1 top\nend-stop M -1 0 1\nend-stop M 0 0 0\nend-stop M 0 0 2\nend-stop M 3 0 1 half\n",
       "levels/m.level:3: movable side \"M\" can slide +z without meeting a stop once it stands at cell 2.5 0 1"},
      // Each slides up to the other, from wherever the other stands.
      {"two sides stopping each other, every place bounded",
       "mover P 0 0 1 top\nmover Q 2 0 1 top\nend-stop P -1 0 1\nend-stop P 3 0 1\n"
       "end-stop P 0 0 0\nend-stop P 0 0 2\nend-stop P 1 0 0\nend-stop P 1 0 2\nend-stop P 2 0 0\nend-stop P 2 0 2\n",
       ""},
      {"two sides stopping each other, the middle open across",
       "mover P 0 0 1 top\nmover Q 2 0 1 top\nend-stop P -1 0 1\nend-stop P 3 0 1\n"
       "end-stop P 0 0 0\nend-stop P 0 0 2\nend-stop P 2 0 0\nend-stop P 2 0 2\n",
       "levels/m.level:3: movable side \"P\" can slide +z without meeting a stop once it stands at cell 1 0 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const levelbuild::BuildResult r = levelbuild::BuildLevel(head + c.body, "levels/m.level", "m");
    // Success is expected exactly when the row has no error text. The comparison after it also
    // shows the reason when a level that should build is refused.
    EXPECT_EQ(r.ok, c.error.empty());
    EXPECT_EQ(r.error, c.error);
  }
}
