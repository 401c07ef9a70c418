// Slides end to end through the headless runner, driven by scripted pointer input and judged by
// the state dump: the slide direction of each facing by drag angle, each stop rule and a slide
// with nothing in reach, a slide with a block lifted on the side and one under a dragged group,
// and a press while a slide runs. Small levels are written as descriptions and built here; the
// shipped slide levels serve where they already hold the case.
#include "LevelBuild.h"
#include "scenario/Scenario.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace scenario {
namespace {

constexpr float kLength = 3.25f;

// Builds a description into a scene file in `folder` and returns its path.
// A level of `text`, built into `folder`. A level whose blocks are all placed is solved on its
// first completion test and plays its finish, which takes touches away: `spare` ("X Y Z FACE", the
// cell and face of a movable side given a round hole) adds a group for that side that waits in the
// staging area, so that a level without blocks of its own stays in play.
std::string BuiltScene(const testsupport::TempFolder& folder, const std::string& name, std::string text,
                       const std::string& spare = "") {
  if (!spare.empty()) text += "group Spare 4.4 -5.8 -3.1\nblock " + spare + " new_shape_circle_in\n";
  const levelbuild::BuildResult built = levelbuild::BuildLevel(text, name + ".level", name);
  EXPECT_TRUE(built.ok) << built.error;
  const std::filesystem::path path = folder.path() / (name + ".json");
  std::ofstream(path) << built.scene;
  return path.string();
}

// The built scene at `path` with `change` applied to the node named `name` under Beams; with a null
// `change` the node is taken out. Descriptions must bound every slide, so the scenes that show a
// slide with no stop ahead, or a half stop, are built with a full stop and changed here.
void ChangeBeamPiece(const std::string& path, const std::string& name, void (*change)(json&)) {
  json scene = json::parse(std::ifstream(path));
  for (json& root : scene.at("nodes")) {
    if (root.value("name", "") != "Beams") continue;
    json& pieces = root.at("children");
    for (auto it = pieces.begin(); it != pieces.end(); ++it) {
      if (it->value("name", "") != name) continue;
      if (change) change(*it);
      else pieces.erase(it);
      std::ofstream(path) << scene.dump(2) << "\n";
      return;
    }
  }
  ADD_FAILURE() << "no piece " << name << " under Beams in " << path;
}

// A drag on a node's projection, `length` viewport units at `degrees`, over `frames` frames.
json DragOn(const std::string& node, float degrees, double at, float length = 0.06f, int frames = 6) {
  const float rad = degrees * 3.14159265f / 180.0f;
  return {{"at", at},
          {"drag",
           {{"from", {{"node", node}}},
            {"to", {{"node", node}, {"offset", {length * std::cos(rad), length * std::sin(rad)}}}},
            {"duration", frames * kStep}}}};
}

int Count(const Dump& d, const char* cue) {
  int n = 0;
  for (const CueCall& c : d.Cues()) n += c.cue == cue;
  return n;
}

engine::Vec3 PositionOf(const Dump& d, const std::string& path) {
  const json* n = d.Node(path);
  EXPECT_NE(n, nullptr) << path;
  return n ? Dump::Position(*n) : engine::Vec3{0, 0, 0};
}

void ExpectAt(engine::Vec3 a, engine::Vec3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

}  // namespace

// A mover in the middle of a 3 x 3 patch of its wall, a ring of end stops just outside the patch
// (two cells off the middle on every side): each slide goes one cell. The angles sit inside each
// band of the direction table.
TEST(MoverScenario, EachFacingSlidesByTheDragAngle) {
  struct Wall {
    const char* face;
    const char* cell;   // the mover's cell
    int across[2];      // the wall's two axes
    engine::Vec3 start;
  };
  const std::vector<Wall> walls = {
      {"top", "1 0 1", {0, 2}, {kLength, 1.5f, kLength}},
      {"left", "0 1 1", {1, 2}, {-1.5f, kLength, kLength}},
      {"right", "1 1 0", {0, 1}, {kLength, kLength, -1.5f}},
  };
  struct Case {
    const char* face;
    float degrees;
    engine::Vec3 direction;
  };
  const std::vector<Case> cases = {
      {"top", 45, {1, 0, 0}},     {"top", 135, {0, 0, 1}},    {"top", -135, {-1, 0, 0}},  {"top", -45, {0, 0, -1}},
      {"left", -10, {0, 0, -1}},  {"left", 80, {0, 1, 0}},    {"left", 170, {0, 0, 1}},   {"left", -100, {0, -1, 0}},
      {"right", 10, {1, 0, 0}},   {"right", 100, {0, 1, 0}},  {"right", -170, {-1, 0, 0}}, {"right", -80, {0, -1, 0}},
  };
  testsupport::TempFolder folder;
  for (const Wall& w : walls) {
    std::string text = std::string("level walls_") + w.face + "\ngrid 3 3 3\nmover M " + w.cell + " " + w.face +
                       " shape new_shape_circle_out\n";
    // The ring: every place in the patch has a stop one cell beyond the patch along both axes.
    for (int along = 0; along < 3; ++along)
      for (int edge : {-1, 3})
        for (int k = 0; k < 2; ++k) {
          int cell[3] = {0, 0, 0};
          std::sscanf(w.cell, "%d %d %d", &cell[0], &cell[1], &cell[2]);
          cell[w.across[k]] = edge;
          cell[w.across[1 - k]] = along;
          text += "end-stop M " + std::to_string(cell[0]) + " " + std::to_string(cell[1]) + " " + std::to_string(cell[2]) + "\n";
        }
    const std::string scene = BuiltScene(folder, std::string("walls_") + w.face, text, std::string(w.cell) + " " + w.face);
    for (const Case& c : cases) {
      if (std::string(c.face) != w.face) continue;
      SCOPED_TRACE(std::string(c.face) + " at " + std::to_string(c.degrees));
      const ScenarioResult r = RunEvents(scene, json::array({DragOn("Level/M/Rotator/Side", c.degrees, 0.3)}), 1.0);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      ExpectAt(PositionOf(r.dump, "Level/M"), w.start + c.direction * kLength, "one cell along the table's direction");
      EXPECT_EQ(Count(r.dump, "MOVE_1_SIDE"), 1);
    }
  }
}

TEST(MoverScenario, EachStopRuleEndsTheSlideAndNothingInReachCarriesItAway) {
  testsupport::TempFolder folder;
  // Built with a full end stop, made half in the scene: from half a cell off the grid the slides
  // across the beam would meet nothing, which a description may not allow.
  const std::string half = BuiltScene(folder, "half_stop",
                                      "level half_stop\ngrid 4 1 1\nmover M 0 0 0 top shape new_shape_circle_out\nend-stop M 3 0 0\n"
                                      "end-stop M -1 0 0\nend-stop M 0 0 -1\nend-stop M 0 0 1\nend-stop M 2 0 -1\nend-stop M 2 0 1\n",
                                      "0 0 0 top");
  ChangeBeamPiece(half, "EndStop_M_3_0_0", [](json& n) { n["overrides"] = {{":MoveTerminatorScript.isHalf", true}}; });
  // Built with an end stop ahead, which the scene then loses.
  const std::string open = BuiltScene(folder, "open",
                                      "level open\ngrid 2 1 1\nmover M 0 0 0 top shape new_shape_circle_out\nend-stop M 2 0 0\n"
                                      "end-stop M -1 0 0\nend-stop M 0 0 -1\nend-stop M 0 0 1\nend-stop M 1 0 -1\nend-stop M 1 0 1\n",
                                      "0 0 0 top");
  ChangeBeamPiece(open, "EndStop_M_2_0_0", nullptr);
  const std::string shipped = (ContentRoot() / "scenes").string() + "/";
  struct Case {
    const char* what;
    std::string scene;
    std::string mover;
    float degrees;
    engine::Vec3 end;
    int slides;
  };
  const std::vector<Case> cases = {
      {"a beam point: ends on it, short of the cube beyond", shipped + "slice_slide_point.json", "Level/M", -135,
       {2 * kLength, 1.5f, 0}, 1},
      {"an end stop: one cube length before it", shipped + "slice_slide_end.json", "Level/M", 45, {3 * kLength, 1.5f, 0}, 1},
      {"a half end stop: half a cube length before it", half, "Level/M", 45, {2.5f * kLength, 1.5f, 0}, 1},
      {"a side facing the same way: one cube length before it", shipped + "slice_slide_connector.json", "Level/Q", -135,
       {kLength, 1.5f, 0}, 1},
      {"a side facing the same way next door: no slide, no cue", shipped + "slice_slide_end.json", "Level/M", -135,
       {kLength, 1.5f, 0}, 0},
      {"across the beam: the end stop beside it, no slide", shipped + "slice_slide_point.json", "Level/M", 135,
       {4 * kLength, 1.5f, 0}, 0},
      {"nothing in reach: a thousand units", open, "Level/M", 45, {1000, 1.5f, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScenarioResult r = RunEvents(c.scene, json::array({DragOn(c.mover + "/Rotator/Side", c.degrees, 0.3)}), 1.0);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectAt(PositionOf(r.dump, c.mover), c.end, "where the slide ends");
    EXPECT_EQ(Count(r.dump, "MOVE_1_SIDE"), c.slides);
  }
}

// The press that lands while a slide runs is refused: only the first slide happens. Without that
// refusal the second drag (towards +X) would start a slide from wherever the cube is passing. Both
// drags are quick: the first slides from 0.37 s to 0.57 s, the second is pressed at 0.45 s and
// would decide at 0.53 s.
TEST(MoverScenario, APressWhileTheSlideRunsIsRefused) {
  const std::string scene = (ContentRoot() / "scenes/slice_slide_point.json").string();
  const json events = json::array(
      {DragOn("Level/M/Rotator/Side", -135, 0.3, 0.06f, 2), DragOn("Level/M/Rotator/Side", 45, 0.45, 0.06f, 2)});
  const ScenarioResult r = RunEvents(scene, events, 1.5);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectAt(PositionOf(r.dump, "Level/M"), {2 * kLength, 1.5f, 0}, "the first slide's stop");
  EXPECT_EQ(Count(r.dump, "MOVE_1_SIDE"), 1);

  // The same second drag after the slide has ended slides back to the end of the beam.
  const json later = json::array({DragOn("Level/M/Rotator/Side", -135, 0.3), DragOn("Level/M/Rotator/Side", 45, 1.0)});
  const ScenarioResult r2 = RunEvents(scene, later, 2.0);
  ASSERT_EQ(r2.exitCode, 0) << r2.err;
  ExpectAt(PositionOf(r2.dump, "Level/M"), {4 * kLength, 1.5f, 0}, "back at the end stop");
  EXPECT_EQ(Count(r2.dump, "MOVE_1_SIDE"), 2);
}

// A block stands on a movable side, another on the cube beside it, and a third group waits (the
// level stays unsolved). With the cube's block lifted, a slide drops it back, and the side's block
// rides along; a group dragged across the side slides nothing.
TEST(MoverScenario, BlocksRideTheSlideAndAGroupDraggedAcrossTheSideSlidesNothing) {
  testsupport::TempFolder folder;
  const std::string scene = BuiltScene(folder, "ride",
                                       "level ride\ngrid 3 1 1\n"
                                       "cube A 0 0 0 fixed\nside A left new_shape_square_out\n"
                                       "mover M 1 0 0 top shape new_shape_circle_out\nend-stop M 3 0 0\n"
                                       "end-stop M 1 0 -1\nend-stop M 1 0 1\nend-stop M 2 0 -1\nend-stop M 2 0 1\n"
                                       "group Single 0 -3 -5\nblock 1 0 0 top new_shape_circle_in\n"
                                       "group Left -4 -3 -2\nblock 0 0 0 left new_shape_square_in\n"
                                       "group Waits 5 -3 -2\nblock 0 0 0 right new_shape_square_in\n");
  const std::string side = "Level/M/Rotator/Side";
  auto dragGroup = [](const char* group, const std::string& to, double at, std::vector<float> offset) {
    return json{{"at", at},
                {"drag",
                 {{"from", {{"node", std::string("Staging/") + group + "/Klocek_1/Click"}}},
                  {"to", {{"node", to}, {"offset", offset}}},
                  {"duration", 0.4}}}};
  };
  const json onSide = dragGroup("Single", side, 0.3, {0.0f, -0.041667f});
  const json onCube = dragGroup("Left", "Level/A/Rotator/SideLeft", 1.2, {0.0f, -0.041667f});
  const json lift = {{"at", 2.2}, {"tap", {{"node", "Level/A/Rotator/SideLeft"}}}};
  struct Case {
    const char* what;
    json events;
    bool slid;
  };
  const std::vector<Case> cases = {
      {"the cube's block lifted, then the side slides", json::array({onSide, onCube, lift, DragOn(side, 45, 3.0)}), true},
      {"a group dragged across the side", json::array({onSide, dragGroup("Waits", side, 1.2, {0.06f, 0.06f})}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScenarioResult r = RunEvents(scene, c.events, 4.5);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    EXPECT_NE(d.ActiveScene().find("ride"), std::string::npos) << "the waiting group keeps the level open";
    const engine::Vec3 mover = PositionOf(d, "Level/M");
    EXPECT_NEAR(mover.x, c.slid ? 2 * kLength : kLength, 1e-3f);
    EXPECT_EQ(Count(d, "MOVE_1_SIDE"), c.slid ? 1 : 0);
    const json* riding = d.Fields("Level/M/Rotator/Klocek_1", "KlocekScript");
    ASSERT_NE(riding, nullptr) << "the side's block stands below the side's cube";
    EXPECT_EQ(riding->at("sideKlocekIsOn").get<std::string>(), side + ":SideScript");
    const engine::Vec3 block = PositionOf(d, "Level/M/Rotator/Klocek_1");
    EXPECT_NEAR(block.x, mover.x, 1e-3f) << "it rides with the side";
    EXPECT_NEAR(block.y, mover.y + 0.125f, 1e-3f) << "resting on it";
    if (c.slid) {
      EXPECT_FALSE(d.Fields("Staging/Left", "NadKlocekScript")->at("isLifted").get<bool>()) << "dropped back";
      ExpectAt(PositionOf(d, "Level/A/Rotator/Klocek_1"), {-1.625f, 0, 0}, "resting on the cube's left wall");
    }
  }
}

}  // namespace scenario
