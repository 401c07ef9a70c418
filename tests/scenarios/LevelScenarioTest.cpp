// Level-wide behaviour around turning cubes, end to end on the shipped levels: the last level
// played, the hand-over of an unbooted level, arrows by build index, the development keys, the
// level change after a solved level, the rotator button, a cube that cannot turn, the frame-rate
// cap and flexible edge fills.
#include "scenario/Scenario.h"

#include "engine/LevelList.h"
#include "engine/StoreService.h"
#include "engine/World.h"
#include "flow/PrefsConfig.h"
#include "platform/GameHost.h"
#include "support/ListedContent.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace scenario {
namespace {

json Drag(const std::string& side, engine::Vec2 offset, double at = 0.5, double duration = 0.3) {
  return {{"at", at},
          {"drag", {{"from", {{"node", side}}}, {"to", {{"node", side}, {"offset", {offset.x, offset.y}}}},
                    {"duration", duration}}}};
}

// A drag to the right on the left wall: a quarter turn Y_RIGHT.
json TurnRight(const std::string& cube = "Level/Kostka", double at = 0.5) {
  return Drag(cube + "/Rotator/SideLeft", {0.12f, 0.0f}, at);
}

// Levels of the slice list, each under its own build index.
TEST(LevelScenario, EveryLevelRecordsItselfAsTheLastLevelWhenItStarts) {
  const testsupport::ListedContent content;
  for (const char* scene : {"1a", "slice_outer", "slice_rotator", "slice_late"}) {
    SCOPED_TRACE(scene);
    ScenarioOptions o;
    o.scene = scene;
    o.seconds = 0.2;
    o.contentRoot = content.path();
    const ScenarioResult r = RunScenario(o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.dump.ActiveScene(), scene);
    ASSERT_EQ(r.dump.ActiveBuildIndex(), content.IndexOf(scene));
    EXPECT_EQ(r.dump.Pref("last_level"), content.IndexOf(scene));
  }
}

// A level opened without the boot flow (no boot component, as when a level scene is started on
// its own) records itself and hands over to the studio logo scene at build index 0.
TEST(LevelScenario, UnbootedLevelHandsOverToTheLogoScene) {
  const testsupport::ListedContent content;
  testsupport::TempFolder data;
  platform::HostConfig config;
  config.contentRoot = content.path();
  config.dataDir = data.path();
  platform::GameHost host(config);
  std::string error;
  ASSERT_TRUE(host.LoadContent(error)) << error;
  engine::World& world = host.GetWorld();
  const int index = world.BuildIndexOf("slice_outer");
  ASSERT_GT(index, 1);
  ASSERT_TRUE(world.LoadSceneNow("slice_outer", index, false, &error)) << error;
  for (int i = 0; i < 3; ++i) world.Step(static_cast<float>(kStep));

  ASSERT_NE(world.ActiveScene(), nullptr);
  EXPECT_EQ(world.ActiveScene()->BuildIndex(), 0);
  EXPECT_EQ(world.ActiveScene()->Name(), "logo");
  EXPECT_EQ(world.Service<engine::StoreService>().Prefs().GetInt(PrefsConfig::LAST_LEVEL, -1), index);
  // The hand-over stopped time; the logo scene's first frame sets it going again.
  EXPECT_EQ(world.GetTime().timeScale, 1.0f);
}

// Arrows are hints of the early levels: up to build index 12 a pressed side grows its arrows; from
// 13 on, and in a trailer level, only the highlights of the sides that turn with it appear (every
// side facing the same wall below the same turning node). In the slice list, where the family of
// eight stands at 12 and a plain cube at 13.
TEST(LevelScenario, ArrowsShowBelowBuildIndexThirteenOnly) {
  const testsupport::ListedContent content;
  struct Case {
    const char* scene;
    const char* side;
    bool arrows;
    int highlights;  // the tops that turn with the pressed one
  } cases[] = {
      {"1a", "Level/Kostka/Rotator/SideTop", true, 1},
      {"slice_octet", "Level/Head/KostkaG/Rotator/SideTop", true, 8},  // the whole family turns
      {"slice_late", "Level/Kostka/Rotator/SideTop", false, 1},
      {"slice_trailer", "Level/Kostka/Rotator/SideTop", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    // Pressed at 0.5 s and still held when the run ends.
    const json press = json::array({{{"at", 0.5}, {"press", {{"node", c.side}}}}});
    const ScenarioResult r = RunEventsIn(content.path(), c.scene, press, 0.9);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    if (std::string(c.scene) == "slice_octet") {
      ASSERT_EQ(d.ActiveBuildIndex(), 12);
    }
    if (std::string(c.scene) == "slice_late") {
      ASSERT_EQ(d.ActiveBuildIndex(), 13);
    }

    const std::vector<const json*> groups = d.NodesWith("ArrowsHelperGroup");
    ASSERT_EQ(groups.size(), 1u) << "one group, under the pressed side";
    const std::string groupPath = groups[0]->at("path").get<std::string>();
    EXPECT_EQ(groupPath.rfind(std::string(c.side) + "/", 0), 0u) << groupPath;

    int arrows = 0, highlights = 0;
    for (const json* n : d.Descendants(groupPath)) {
      if (const json* a = Dump::ComponentFields(*n, "ArrowHelperScript")) {
        ++arrows;
        const engine::Vec3 scale = Dump::LocalScale(*n);
        const json& t = a->at("targetScale");
        const engine::Vec3 target{t.at(0).get<float>(), t.at(1).get<float>(), t.at(2).get<float>()};
        if (c.arrows) {
          EXPECT_NEAR(scale.x, target.x, 1e-4f) << n->at("path");
        } else {
          EXPECT_EQ(scale, engine::vec3::zero) << n->at("path");
        }
      }
      const bool inHighlight = n->at("path").get<std::string>().find("/TouchHighlight") != std::string::npos;
      if (inHighlight && Dump::ComponentFields(*n, "ArrowSpriteHelper")) ++highlights;
    }
    EXPECT_EQ(arrows, 4);
    EXPECT_EQ(highlights, c.highlights) << "the highlights show in every level";
  }
}

// The development keys R, C, N and P work only in a trailer level; in the slice list, where the
// trailer slice (7) stands between the rotator (6) and the pair (8).
TEST(LevelScenario, DevelopmentKeysWorkInTrailerLevelsOnly) {
  const testsupport::ListedContent content;
  struct Case {
    const char* scene;
    const char* key;
    const char* sceneAfter;
    bool turnedAfter;  // a turn made before the key is still there afterwards
  } cases[] = {
      {"slice_trailer", "N", "slice_pair", false},
      {"slice_trailer", "P", "slice_rotator", false},
      {"slice_trailer", "R", "slice_trailer", false},  // reloaded: the turn is undone
      {"1a", "N", "1a", true},
      {"1a", "P", "1a", true},
      {"1a", "R", "1a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " key " + c.key);
    const json events = json::array({TurnRight(), {{"at", 1.6}, {"key", c.key}}});
    const ScenarioResult r = RunEventsIn(content.path(), c.scene, events, 2.2);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.dump.ActiveScene(), c.sceneAfter);
    if (std::string(c.sceneAfter) == "slice_pair") {
      EXPECT_EQ(r.dump.Pref("level_progress"), 6) << "7 - 1";
    }
    const json* rotator = r.dump.NodeEndingWith("Kostka/Rotator");
    ASSERT_NE(rotator, nullptr);
    const engine::Quat expected = c.turnedAfter ? QuarterTurn("Y_RIGHT") : engine::QuatIdentity();
    EXPECT_LT(AngleBetween(Dump::Rotation(*rotator), expected), 0.5f);
  }
}

// The last level of the build list, played by its solution (content/solutions): without its last
// drop it plays on, since a block still waits in the staging area; the whole solution solves it,
// and the next level opens half a second later. After the last level of the list comes the
// level-select entry, so the game goes back to "1a".
TEST(LevelScenario, SolvedLastLevelStoresProgressAndGoesBackToTheFirstLevel) {
  std::vector<std::string> scenes;
  std::string error;
  ASSERT_TRUE(engine::LoadBuildList(ContentRoot() / "build.json", scenes, error)) << error;
  ASSERT_GE(scenes.size(), 4u);
  ASSERT_EQ(scenes.back(), "level_select");
  const std::string last = scenes[scenes.size() - 2];
  SCOPED_TRACE(last);
  const json solution = json::parse(std::ifstream(ContentRoot() / "solutions" / (last + ".json")));
  const json& events = solution.at("events");
  auto isDrop = [](const json& e) {
    return e.contains("drag") && e.at("drag").at("from").contains("node") &&
           e.at("drag").at("from").at("node").get<std::string>().rfind("Staging/", 0) == 0;
  };
  std::size_t lastDrop = events.size();
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (isDrop(events[i])) lastDrop = i;
  }
  ASSERT_LT(lastDrop, events.size()) << "the solution drops a block";
  json turns = json::array();
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i != lastDrop) turns.push_back(events[i]);
  }
  // The last drop's move, then the finish: the pieces leave and the lights go out first.
  const double end = events.back().at("at").get<double>() + 5.0;

  const ScenarioResult turned = RunEvents(last, turns, end);
  ASSERT_EQ(turned.exitCode, 0) << turned.err;
  EXPECT_EQ(turned.dump.ActiveScene(), last) << "a block still waits, so the level plays on";
  EXPECT_EQ(turned.dump.Pref("level_progress"), -1) << "nothing stored yet";

  const ScenarioResult r = RunEvents(last, events, end);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.dump.ActiveScene(), "1a");
  EXPECT_EQ(r.dump.Pref("level_progress"), static_cast<int>(scenes.size()) - 3) << "build index of the last level - 1";
  EXPECT_EQ(r.dump.Pref("last_level"), 2) << "written by 1a as it started";
  EXPECT_EQ(r.dump.Json().at("application").at("timeScale").get<float>(), 1.0f);
}

// Each slice level's block fits only a side that the level's own move (a turn, a family turn, the
// rotator button) brings round to a wall: its solution's drops without the moves before them leave
// the level playing, refused by the walls in view or finding none that faces them. In the slice
// list, where a solved slice would open the next level and store its progress.
TEST(LevelScenario, SliceBlocksFitOnlyOnceTheLevelsMoveHasBroughtTheirSideRound) {
  const testsupport::ListedContent content;
  for (const char* scene :
       {"1b", "1g", "1h", "slice_family", "slice_outer", "slice_disabled", "slice_rotator", "slice_trailer",
        "slice_pair", "slice_shared", "slice_flexi", "slice_free", "slice_octet", "slice_late", "slice_sign_clash",
        "slice_sign_match", "slice_connectors", "slice_corner_connector", "slice_bloom"}) {
    SCOPED_TRACE(scene);
    const json solution = json::parse(std::ifstream(ContentRoot() / "solutions" / (std::string(scene) + ".json")));
    json drops = json::array();
    double at = 0.5;
    for (const json& e : solution.at("events")) {
      if (!e.contains("drag") || e.at("drag").at("from").at("node").get<std::string>().rfind("Staging/", 0) != 0) continue;
      json drop = e;
      drop["at"] = at;
      at += 1.3;
      drops.push_back(drop);
    }
    ASSERT_FALSE(drops.empty());
    ASSERT_LT(drops.size(), solution.at("events").size()) << "the solution makes a move";
    const ScenarioResult r = RunEventsIn(content.path(), scene, drops, at + 2.5);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.dump.ActiveScene(), scene) << "solved without the level's move";
    EXPECT_EQ(r.dump.Pref("level_progress"), -1);
  }
}

// slice_rotator: the button stands at the centre of a turntable that carries a cube at
// (-3.25, 0, 0); each accepted press turns the turntable a quarter turn about up (anticlockwise
// seen from above), so the cube goes round to (0, 0, 3.25), then (3.25, 0, 0).
TEST(LevelScenario, RotatorButtonTurnsItsNodeOnceForTwoQuickPresses) {
  struct Case {
    double secondPress;
    int quarterTurns;
    engine::Vec3 cube;
  } cases[] = {
      {0.6, 1, {0, 0, 3.25f}},  // pressed again while the first turn (0.3 s) runs: ignored
      {1.2, 2, {3.25f, 0, 0}},  // pressed again after it: a second turn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondPress);
    const json events = json::array({{{"at", 0.5}, {"tap", {{"node", "Level/RotatorButton"}}}},
                                     {{"at", c.secondPress}, {"tap", {{"node", "Level/RotatorButton"}}}}});
    const ScenarioResult r = RunEvents("slice_rotator", events, 2.2);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    engine::Quat expected = engine::QuatIdentity();
    for (int i = 0; i < c.quarterTurns; ++i) expected = engine::AngleAxis(90, engine::vec3::up) * expected;

    const json* table = d.Node("Level/Turntable");
    ASSERT_NE(table, nullptr) << "the turned node is back under its own parent";
    EXPECT_LT(AngleBetween(Dump::Rotation(*table), expected), 0.5f);
    const json* button = d.Node("Level/RotatorButton");
    ASSERT_NE(button, nullptr);
    EXPECT_LT(AngleBetween(Dump::Rotation(*button), expected), 0.5f) << "the button turns along";
    EXPECT_FALSE(Dump::ComponentFields(*button, "RotatorButton")->at("block").get<bool>());
    const json* cube = d.Node("Level/Turntable/Kostka");
    ASSERT_NE(cube, nullptr);
    const engine::Vec3 p = Dump::Position(*cube);
    EXPECT_NEAR(p.x, c.cube.x, 1e-3f);
    EXPECT_NEAR(p.y, c.cube.y, 1e-3f);
    EXPECT_NEAR(p.z, c.cube.z, 1e-3f);
    EXPECT_EQ(StaleFacings(d), std::vector<std::string>{});
    // The button is pressed through its own collider, not as a side: no cube cue plays.
    EXPECT_TRUE(d.PlayCues().empty());
  }
}

TEST(LevelScenario, CubeWithRotationDisabledIgnoresDragsItsNeighbourTurns) {
  struct Case {
    const char* cube;
    bool turns;
  } cases[] = {
      {"Level/Kostka", false},
      {"Level/KostkaFree", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cube);
    const ScenarioResult r = RunEvents("slice_disabled", json::array({TurnRight(c.cube)}), 1.8);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    const json* rotator = d.Node(std::string(c.cube) + "/Rotator");
    ASSERT_NE(rotator, nullptr);
    const engine::Quat expected = c.turns ? QuarterTurn("Y_RIGHT") : engine::QuatIdentity();
    EXPECT_LT(AngleBetween(Dump::Rotation(*rotator), expected), 0.5f);
    std::vector<std::string> cues;
    for (const CueCall& cue : d.PlayCues()) cues.push_back(cue.cue);
    if (c.turns) {
      EXPECT_EQ(cues, (std::vector<std::string>{"CLICK", "ROTATE", "ROTATE_1"}));
    } else {
      EXPECT_EQ(cues, std::vector<std::string>{}) << "a press on a cube that cannot turn is no click";
    }
  }

  // The press targets of the disabled cube are reshaped once, on its first frame: a plate three
  // times the side's size standing 0.2 off the side.
  const ScenarioResult r = RunEvents("slice_disabled", json::array(), 0.2);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* side :
       {"SideLeft", "SideRight", "SideTop", "SideBehindLeft", "SideBehindRight", "SideBottom"}) {
    SCOPED_TRACE(side);
    const json* click = r.dump.Node(std::string("Level/Kostka/Rotator/") + side + "/Click");
    ASSERT_NE(click, nullptr);
    EXPECT_TRUE(Dump::ComponentFields(*click, "SideClickScript")->at("isDisabled").get<bool>());
    EXPECT_EQ(Dump::LocalPosition(*click), (engine::Vec3{0.2f, 0, 0}));
    EXPECT_EQ(Dump::LocalScale(*click), (engine::Vec3{0.1f, 3, 3}));
    const json* free = r.dump.Node(std::string("Level/KostkaFree/Rotator/") + side + "/Click");
    ASSERT_NE(free, nullptr);
    EXPECT_FALSE(Dump::ComponentFields(*free, "SideClickScript")->at("isDisabled").get<bool>());
  }
}

// With the dynamic frame-rate cap a turn runs at 30 frames per second and the level idles at 10
// once it has snapped; without it the level stays at 30.
TEST(LevelScenario, FrameRateCapFollowsTheTurn) {
  struct Case {
    const char* scene;
    float during;
    float after;
  } cases[] = {
      {"slice_pair", 30, 10},
      {"1a", 30, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    const ScenarioResult during = RunEvents(c.scene, json::array({TurnRight()}), 0.75);
    ASSERT_EQ(during.exitCode, 0) << during.err;
    const json* kostka = during.dump.Fields("Level/Kostka", "KostkaScript");
    ASSERT_NE(kostka, nullptr);
    ASSERT_TRUE(kostka->at("isRotationDrag").get<bool>()) << "still turning";
    EXPECT_EQ(during.dump.TargetFrameRate(), c.during);
    const ScenarioResult after = RunEvents(c.scene, json::array({TurnRight()}), 1.8);
    ASSERT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.dump.TargetFrameRate(), c.after);
  }
}

// Flexible edge fills flatten while their cube turns and come back where their seam's forward axis
// ends up on one of the three allowed directions (0, 0, 1), (1, 0, 0) and (0, -1, 0).
TEST(LevelScenario, FlexibleEdgeFillsShowOnlyOnAllowedSeams) {
  auto allowed = [](const json& fill) {
    const engine::Vec3 f = Dump::Rotation(fill) * engine::vec3::forward;
    auto r1 = [](float v) { return std::round(v * 10.0f) / 10.0f + 0.0f; };
    const engine::Vec3 r{r1(f.x), r1(f.y), r1(f.z)};
    return r == engine::Vec3{0, 0, 1} || r == engine::Vec3{1, 0, 0} || r == engine::Vec3{0, -1, 0};
  };
  // The number of fills shown; each is checked against its own seam.
  auto shownWhereAllowed = [&](const Dump& d) {
    int shown = 0;
    for (const json* fill : d.NodesWith("EdgeFillContainer")) {
      const bool good = allowed(*fill);
      shown += good;
      EXPECT_NEAR(Dump::LocalScale(*fill).z, good ? 1.0f : 0.0f, 1e-4f) << fill->at("path");
    }
    return shown;
  };

  // The cube's twelve seams run along +z, +x and -y on the unturned cube: all allowed.
  const ScenarioResult start = RunEvents("slice_flexi", json::array(), 0.3);
  ASSERT_EQ(start.exitCode, 0) << start.err;
  ASSERT_EQ(start.dump.NodesWith("EdgeFillContainer").size(), 12u);
  EXPECT_EQ(shownWhereAllowed(start.dump), 12);

  // A slow drag (0.6 s): once the turn has run for 0.2 s every fill is flat.
  const json slow = json::array({Drag("Level/Kostka/Rotator/SideLeft", {0.12f, 0.0f}, 0.5, 0.6)});
  const ScenarioResult during = RunEvents("slice_flexi", slow, 1.05);
  ASSERT_EQ(during.exitCode, 0) << during.err;
  ASSERT_TRUE(during.dump.Fields("Level/Kostka", "KostkaScript")->at("isRotationDrag").get<bool>());
  for (const json* fill : during.dump.NodesWith("EdgeFillContainer")) {
    EXPECT_NEAR(Dump::LocalScale(*fill).z, 0.0f, 1e-4f) << fill->at("path");
  }

  // A quarter turn about up takes the four seams along +z to -x, which is not allowed; the others
  // end up along +z, +x and -y again.
  const ScenarioResult after = RunEvents("slice_flexi", slow, 2.2);
  ASSERT_EQ(after.exitCode, 0) << after.err;
  const json* rotator = after.dump.Node("Level/Kostka/Rotator");
  ASSERT_NE(rotator, nullptr);
  ASSERT_LT(AngleBetween(Dump::Rotation(*rotator), QuarterTurn("Y_RIGHT")), 0.5f);
  EXPECT_EQ(shownWhereAllowed(after.dump), 8);
}

}  // namespace
}  // namespace scenario
