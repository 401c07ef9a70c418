// Block groups end to end through the headless runner: a group of two landing on two walls with
// the touch lock held for the first leg only, the chord notes of landings, every way a drop is
// refused, a lift by a side tap and the revert button, a release during the finger snap followed
// by a press on another group, the level's staggered revert of all blocks, the stale-lift guard,
// and releases over the interface. Scenes are the block slice (slice_blocks) and the block demo
// (demo_blocks), some with a few nodes added here; they are judged by the state dump, and the
// stale-lift guard, which no input reaches, in the live world of an in-process run.
#include "blocks/RevertKlocekButton.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "flow/GameManagerScript.h"
#include "scenario/LevelRun.h"
#include "scenario/Scenario.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace scenario {
namespace {

constexpr const char* kSlice = "scenes/slice_blocks.json";
constexpr const char* kDemo = "scenes/demo_blocks.json";
// The slice's left wall; a block resting on the wall stands at (-1.625, 0, 0), 0.125 in front of
// the wall's centre.
constexpr const char* kSliceLeftWall = "Level/Kostka/Rotator/SideLeft";

// --- scene variants ---

// A scene of the content, parsed, with lookups by node name path ("Level/NadKlocek/Klocek").
struct SceneJson {
  json scene;

  explicit SceneJson(const char* contentScene) : scene(json::parse(std::ifstream(ContentRoot() / contentScene))) {}

  // The node at the name path; throws when a name is missing, which fails the test that asked.
  json& Node(const std::string& path) {
    json* list = &scene["nodes"];
    json* node = nullptr;
    std::size_t from = 0;
    while (from <= path.size()) {
      const std::size_t slash = std::min(path.find('/', from), path.size());
      const std::string name = path.substr(from, slash - from);
      node = nullptr;
      for (json& n : *list) {
        if (n.value("name", "") == name) node = &n;
      }
      if (!node) throw std::runtime_error("no node " + name + " in " + path);
      if (!node->contains("children")) (*node)["children"] = json::array();
      list = &(*node)["children"];
      from = slash + 1;
    }
    return *node;
  }

  // The level's ripple sprites (the shockwave of a landing or a refusal).
  SceneJson& WithRipples() {
    scene["nodes"].push_back({{"prefab", "Ripples"}, {"name", "Ripples"}});
    return *this;
  }

  std::filesystem::path Save(const testsupport::TempFolder& folder, const std::string& name) const {
    const std::filesystem::path path = folder.path() / (name + ".json");
    std::ofstream(path) << scene.dump();
    return path;
  }
};

// A small box edge piece with the seam test, at a local position.
json EdgePiece(const char* name, std::initializer_list<float> position) {
  return {{"name", name},
          {"position", position},
          {"components",
           {{{"type", "BoxCollider"}, {"fields", {{"size", {0.1, 0.1, 0.1}}}}}, {{"type", "KostkaEdgeScript"}}}}};
}

// Where the slice's one-block group waits in the staging area: its place in the scene file.
engine::Vec3 SliceHome() {
  SceneJson slice(kSlice);
  const json& p = slice.Node("Level/NadKlocek").at("position");
  return {p.at(0).get<float>(), p.at(1).get<float>(), p.at(2).get<float>()};
}

// --- dump lookups ---

const json& BlockFields(const Dump& d, const std::string& path) {
  const json* f = d.Fields(path, "KlocekScript");
  if (!f) throw std::runtime_error("no block at " + path);
  return *f;
}

const json& TouchFields(const Dump& d) { return *d.Fields("TouchManager", "TouchManager"); }

int CueCount(const Dump& d, const std::string& cue) {
  int n = 0;
  for (const CueCall& c : d.Cues()) n += c.cue == cue;
  return n;
}

long long FirstCueFrame(const Dump& d, const std::string& prefix) {
  for (const CueCall& c : d.Cues()) {
    if (c.cue.rfind(prefix, 0) == 0) return c.frame;
  }
  return -1;
}

// Run time that ends a run after exactly `frames` frames of the runner's step.
double FramesToSeconds(long long frames) { return (static_cast<double>(frames) - 0.5) * kStep; }

void ExpectAt(engine::Vec3 p, engine::Vec3 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(p.x, expected.x, tolerance);
  EXPECT_NEAR(p.y, expected.y, tolerance);
  EXPECT_NEAR(p.z, expected.z, tolerance);
}

json DragSliceGroupTo(const json& to) {
  return json::array({{{"at", 0.5},
                       {"drag", {{"from", {{"node", "Level/NadKlocek/Klocek/Click"}}}, {"to", to}, {"duration", 0.4}}}}});
}

// 30 pixels below a node: a group held there has its anchor, and so its first block, over the node.
json BelowNode(const char* path) { return {{"node", path}, {"offset", {0.0f, -30.0f / 720.0f}}}; }

// --- a group of two on two walls ---

// demo_blocks' pair: its first block is shaped for cube A's left wall, its second for the top.
// Dropped with the first over the left wall, both fly in two legs: 0.2 s to 0.365 in front of
// their walls, touches locked, then 0.4 s to 0.125 in front, touches free again.
TEST(BlockGroupScenario, APairLandsOnTwoWallsAndTouchesAreLockedOnlyForTheFirstLeg) {
  const std::string scene = (ContentRoot() / kDemo).string();
  const ScenarioResult full = RunScript(scene, "pair_to_left_and_top.json", 2.5);
  ASSERT_EQ(full.exitCode, 0) << full.err;
  const long long landing = FirstCueFrame(full.dump, "ON_TARGET_");
  ASSERT_GT(landing, 0) << "the pair landed with its chord notes";
  EXPECT_EQ(CueCount(full.dump, "KLOCEK_DENY_MOVE"), 0);

  struct Case {
    long long framesAfterRelease;
    bool locked, moving;
    // Distance of each block in front of its wall's centre, when it is exact at that frame.
    float inFront;
  };
  const Case cases[] = {
      {0, true, true, -1},       // the release frame: the move starts, touches lock
      {4, true, true, -1},       // still in the first leg
      {5, false, true, 0.365f},  // 0.2 s: the first leg ends at the half-move spot and unlocks
      {25, false, false, 0.125f},  // well after 0.6 s: resting on the walls
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("frames after the release: " + std::to_string(c.framesAfterRelease));
    const ScenarioResult r = RunScript(scene, "pair_to_left_and_top.json", FramesToSeconds(landing + c.framesAfterRelease));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    EXPECT_EQ(TouchFields(d).at("isTouchLock").get<bool>(), c.locked);
    struct Block {
      const char* path;
      const char* wall;
      engine::Vec3 outward;
    };
    const Block blocks[] = {{"Level/A/Rotator/Klocek_1", "Level/A/Rotator/SideLeft:SideScript", {-1, 0, 0}},
                            {"Level/A/Rotator/Klocek_2", "Level/A/Rotator/SideTop:SideScript", {0, 1, 0}}};
    for (const Block& b : blocks) {
      SCOPED_TRACE(b.path);
      const json& k = BlockFields(d, b.path);  // hung under the cube's rotator from the release on
      EXPECT_EQ(k.at("isMovingToSide").get<bool>(), c.moving);
      EXPECT_EQ(k.at("isOnSide").get<bool>(), !c.moving);
      EXPECT_FALSE(k.at("isOnStaging").get<bool>());
      EXPECT_EQ(k.at("sideKlocekIsOn"), b.wall);
      if (c.inFront > 0) ExpectAt(Dump::Position(*d.Node(b.path)), b.outward * (1.5f + c.inFront));
    }
    if (!c.moving) {
      for (const Block& b : blocks) {
        std::string wall = b.wall;
        wall.resize(wall.find(':'));
        const json& side = *d.Fields(wall, "SideScript");
        ASSERT_EQ(side.at("kloceksOnSide").size(), 1u);
        EXPECT_EQ(side.at("kloceksOnSide")[0], std::string(b.path) + ":KlocekScript");
      }
      const json& gm = *d.Fields("GameManager", "GameManagerScript");
      EXPECT_TRUE(gm.at("selectedKloceksOnKostka").empty());
    }
  }
}

// Each landing block plays the next note of the chord helper's chord, except the block whose move
// completes the level's count of placed blocks, which plays the chord's root. In a group landing
// together each block is counted as placed before the next one starts its move, so with the single
// placed first the pair's second block is that one; with the single still waiting neither is.
TEST(BlockGroupScenario, OnlyTheBlockThatCompletesTheLevelPlaysTheChordsRoot) {
  const std::string scene = (ContentRoot() / kDemo).string();
  struct Case {
    const char* script;
    bool singleFirst;
  };
  const Case cases[] = {{"pair_to_left_and_top.json", false}, {"single_then_pair.json", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const ScenarioResult r = RunScript(scene, c.script, 2.6);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<CueCall> notes;
    for (const CueCall& cue : r.dump.Cues()) {
      if (cue.cue.rfind("ON_TARGET_", 0) == 0) notes.push_back(cue);
    }
    ASSERT_EQ(notes.size(), c.singleFirst ? 3u : 2u);
    for (const CueCall& n : notes) {
      EXPECT_FLOAT_EQ(n.volume, 1.0f);
      EXPECT_FLOAT_EQ(n.pitch, 1.0f);
    }
    const json& chord = *r.dump.Fields("ChordUtil", "ChordUtil");
    const std::string current = chord.at("currentChord").get<std::string>();
    ASSERT_NE(current, "NONE");
    const json& chordNotes = chord.at(std::string("chord") + current);
    const std::string root = current == "a" ? "ON_TARGET_A" : current == "F" ? "ON_TARGET_C" : current == "G" ? "ON_TARGET_G"
                             : current == "C" ? "ON_TARGET_C" : "ON_TARGET_D";
    // The notes before the last of the pair are the chord's, in its order; a root does not advance it.
    for (std::size_t i = 0; i + 1 < notes.size(); ++i) EXPECT_EQ(notes[i].cue, chordNotes.at(i)) << i;
    const CueCall& last = notes.back();
    EXPECT_EQ(last.frame, notes[notes.size() - 2].frame) << "the pair's two notes fall in its release frame";
    if (c.singleFirst) {
      EXPECT_EQ(last.cue, root);
      EXPECT_EQ(chord.at("currentNoteInChordIndex").get<int>(), 2);
    } else {
      EXPECT_EQ(last.cue, chordNotes.at(1));
    }
  }
}

// --- refusals ---

// Every way a drop over the left wall is refused sends the group home; a placement check that
// fails adds the refusal cue and the red shockwave, a block that sees no side neither.
TEST(BlockGroupScenario, EveryRefusedDropSendsTheGroupHomeAndOnlyAFailedCheckPlaysTheDeny) {
  testsupport::TempFolder folder;
  struct Case {
    const char* what;
    const char* name;
    void (*change)(SceneJson&);
    json to;
    bool deny;
  };
  const Case cases[] = {
      {"cells that do not fit: every cell of the wall's layout on", "full_wall",
       [](SceneJson& s) { s.Node("Level/Kostka/Rotator/SideLeft/Colliders/Shape/CollidersBase").erase("overrides"); },
       BelowNode(kSliceLeftWall), true},
      {"over an edge: the block's edge piece meets one on the wall's seam", "edge",
       [](SceneJson& s) {
         s.Node("Level/NadKlocek/Klocek")["children"].push_back(EdgePiece("Edge", {0, 0, 0}));
         s.Node("Level")["children"].push_back(EdgePiece("Seam", {-1.625f, 0, 0}));
       },
       BelowNode(kSliceLeftWall), true},
      {"a sign: the block carries a sign that meets no sign of its kind", "sign",
       [](SceneJson& s) {
         s.Node("Level/NadKlocek/Klocek")["children"].push_back(
             {{"prefab", "CornerSignSphere"}, {"name", "Sign"}, {"position", {0.6, 0.6, 0}}});
       },
       BelowNode(kSliceLeftWall), true},
      {"no side seen: dropped above the cube", "plain", [](SceneJson&) {}, json::array({0.5f, 0.95f}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneJson s(kSlice);
    s.WithRipples();
    c.change(s);
    const std::filesystem::path scene = s.Save(folder, c.name);
    const ScenarioResult r = RunEvents(scene.string(), DragSliceGroupTo(c.to), 2.5);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    const json& k = BlockFields(d, "Level/NadKlocek/Klocek");  // back in its group
    EXPECT_FALSE(k.at("isOnSide").get<bool>());
    EXPECT_TRUE(k.at("isOnStaging").get<bool>());
    EXPECT_FALSE(k.at("isReverting").get<bool>());
    EXPECT_TRUE(k.at("sideKlocekIsOn").is_null());
    ExpectAt(Dump::Position(*d.Node("Level/NadKlocek")), SliceHome());
    EXPECT_TRUE(d.Fields(kSliceLeftWall, "SideScript")->at("kloceksOnSide").empty());
    EXPECT_FALSE(TouchFields(d).at("isTouchLock").get<bool>());
    EXPECT_FALSE(TouchFields(d).at("isDraggingKlocek").get<bool>());
    EXPECT_EQ(FirstCueFrame(d, "ON_TARGET_"), -1) << "no landing note";
    EXPECT_EQ(CueCount(d, "KLOCEK_DENY_MOVE"), c.deny ? 1 : 0);
    for (const CueCall& cue : d.Cues()) {
      if (cue.cue != "KLOCEK_DENY_MOVE") continue;
      EXPECT_FLOAT_EQ(cue.volume, 0.4f);
      EXPECT_FLOAT_EQ(cue.pitch, 1.0f);
    }
    // A refusal's shockwave paints the ripples in their refusal colour; without one they keep
    // their own colour and never grew.
    for (const char* ripple : {"Ripples/Ripple", "Ripples/RippleWide"}) {
      const json& sprite = *d.Fields(ripple, "SpriteRenderer");
      const json& script = *d.Fields(ripple, "RippleScript");
      const json& expected = c.deny ? script.at("denyColor") : script.at("originalColor");
      for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(sprite.at("color")[i].get<float>(), expected[i].get<float>()) << ripple;
    }
  }
}

// --- lift and revert button ---

// The slice's group lands; a tap on the left wall lifts it 0.25 out of the wall and shows the
// revert button; a tap on the button sends the group home and empties the selection.
TEST(BlockGroupScenario, ATapOnTheWallLiftsTheGroupAndTheRevertButtonSendsItHome) {
  const std::string scene = (ContentRoot() / kSlice).string();
  struct Case {
    double seconds;
    bool lifted, home;
  };
  const Case cases[] = {{2.5, true, false}, {3.5, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    const ScenarioResult r = RunScript(scene, "lift_then_revert_button.json", c.seconds);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    const json& gm = *d.Fields("GameManager", "GameManagerScript");
    const json& button = *d.Fields("RevertKlocekButton", "RevertKlocekButton");
    const json& wall = *d.Fields(kSliceLeftWall, "SideScript");
    if (c.lifted) {
      const std::string path = "Level/Kostka/Rotator/Klocek";
      const json& k = BlockFields(d, path);
      EXPECT_TRUE(k.at("isSelected").get<bool>());
      EXPECT_TRUE(k.at("isOnSide").get<bool>());
      ExpectAt(Dump::Position(*d.Node(path)), {-1.875f, 0, 0});
      ASSERT_EQ(gm.at("selectedKloceksOnKostka").size(), 1u);
      EXPECT_EQ(gm.at("selectedKloceksOnKostka")[0], path + ":KlocekScript");
      EXPECT_TRUE(button.at("isVisible").get<bool>());
      EXPECT_EQ(wall.at("kloceksOnSide").size(), 1u);
      EXPECT_EQ(CueCount(d, "LIFT_UP"), 1);
    } else {
      const json& k = BlockFields(d, "Level/NadKlocek/Klocek");
      EXPECT_FALSE(k.at("isSelected").get<bool>());
      EXPECT_FALSE(k.at("isOnSide").get<bool>());
      EXPECT_TRUE(k.at("isOnStaging").get<bool>());
      EXPECT_TRUE(k.at("sideKlocekIsOn").is_null());
      ExpectAt(Dump::Position(*d.Node("Level/NadKlocek")), SliceHome());
      EXPECT_TRUE(gm.at("selectedKloceksOnKostka").empty());
      EXPECT_FALSE(button.at("isVisible").get<bool>());
      EXPECT_TRUE(wall.at("kloceksOnSide").empty());
      EXPECT_EQ(CueCount(d, "LIFT_DOWN"), 0) << "sent home, not dropped back";
      EXPECT_FALSE(TouchFields(d).at("isTouchLock").get<bool>());
    }
  }
}

// --- the finger snap ---

// Two one-block groups: "First" stands over the left wall (its click target and anchor held to
// the left of the cube on screen, so the snap hardly moves it), "Second" right of the cube. First
// is pressed and released in the next frame, during its 0.07 s snap, so it lands from where it
// is; Second is pressed in the frame the snap ends and dragged. First must not follow that press.
TEST(BlockGroupScenario, AReleaseDuringTheSnapDoesNotHandTheGroupToTheNextPress) {
  testsupport::TempFolder folder;
  SceneJson s(kSlice);
  json& level = s.Node("Level");
  json second = s.Node("Level/NadKlocek");
  second["name"] = "Second";
  second["position"] = {4, 0, -4};
  json& first = s.Node("Level/NadKlocek");
  first["name"] = "First";
  // The left wall's resting spot (-1.625, 0, 0) moved 6 units towards the camera (its view axis
  // is (0.63187, -0.44886, 0.63187)); the click target and the anchor 4.5 units left on screen.
  first["position"] = {-5.4162, 2.6932, -3.7912};
  s.Node("Level/First/Anchor")["position"] = {-3.182, 0, 3.182};
  s.Node("Level/First/Klocek")["overrides"]["Click"] = {{"position", {-3.182, 0, -3.182}}};
  level["children"].push_back(second);
  const std::filesystem::path scene = s.Save(folder, "two_groups");

  const ScenarioResult r = RunScript(scene.string(), "snap_release_then_press_other.json", 2.0);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Dump& d = r.dump;
  ASSERT_EQ(CueCount(d, "CLICK"), 2) << "both groups were grabbed";
  const std::vector<CueCall> cues = d.PlayCues();
  ASSERT_EQ(cues.size(), 3u);
  EXPECT_EQ(cues[1].frame, cues[0].frame + 1) << "First landed from the frame after its press";
  EXPECT_EQ(cues[2].frame, cues[0].frame + 2) << "Second was pressed before First's snap ended";

  const json& landed = BlockFields(d, "Level/Kostka/Rotator/Klocek");
  EXPECT_TRUE(landed.at("isOnSide").get<bool>());
  EXPECT_FALSE(landed.at("isTouch").get<bool>()) << "the held press is Second's";
  ExpectAt(Dump::Position(*d.Node("Level/Kostka/Rotator/Klocek")), {-1.625f, 0, 0});
  // First's group node would follow the pointer if its block had taken the touch.
  const engine::Vec3 firstAt = Dump::Position(*d.Node("Level/First"));
  const engine::Vec3 secondAt = Dump::Position(*d.Node("Level/Second"));
  EXPECT_GT(glm::distance(firstAt, secondAt), 3.0f);

  const json& held = BlockFields(d, "Level/Second/Klocek");
  EXPECT_TRUE(held.at("isTouch").get<bool>());
  EXPECT_TRUE(TouchFields(d).at("isDraggingKlocek").get<bool>());
  EXPECT_GT(glm::distance(secondAt, engine::Vec3{4, 0, -4}), 1.0f) << "Second follows the pointer";
}

// --- the level's revert of all blocks ---

// demo_blocks with the development keys on and a spare group: C sends every placed block home,
// block i of the level's registry (Pair's two blocks, Single's, the spare's) starting 0.05 * i seconds after the key,
// counting the blocks left in the staging area too. Single (index 2) starts at 0.1 s: not after
// two frames (0.067 s), but after three.
TEST(BlockGroupScenario, TheRevertOfAllBlocksStartsEachBlockByItsRegistryIndex) {
  testsupport::TempFolder folder;
  SceneJson s(kDemo);
  s.Node("GameManager")["components"][0]["fields"]["isTrailer2"] = true;
  // A third group that stays in the staging area, so that placing the others does not finish
  // the level (whose finish sequence stops every tween).
  json spare = s.Node("Staging/Single");
  spare["name"] = "Spare";
  spare["position"] = {6, -8.8, -1};
  s.Node("Staging")["children"].push_back(spare);
  const std::string scene = s.Save(folder, "demo_blocks_keys").string();
  // The key C falls in frame 85 of either script.
  constexpr long long kKeyFrame = 85;
  struct Case {
    const char* script;
    bool pairPlaced;
  };
  const Case cases[] = {{"pair_and_single_placed_then_c.json", true}, {"single_placed_then_c.json", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const ScenarioResult before = RunScript(scene, c.script, FramesToSeconds(kKeyFrame - 1));
    ASSERT_EQ(before.exitCode, 0) << before.err;
    const json& registry = before.dump.Fields("GameManager", "GameManagerScript")->at("klocki");
    ASSERT_EQ(registry.size(), 4u);
    for (std::size_t i = 0; i < registry.size(); ++i) {
      std::string path = registry[i].get<std::string>();
      path.resize(path.find(':'));
      const json& k = BlockFields(before.dump, path);
      ASSERT_EQ(k.at("sideKlocekIsOn").is_string(), i == 2 || (i < 2 && c.pairPlaced)) << path;
      ASSERT_FALSE(k.at("isReverting").get<bool>());
    }

    // Each row: frames after the key's frame, and which registry entries have started home.
    struct Row {
      long long after;
      bool first, single;
    };
    const Row rows[] = {{1, c.pairPlaced, false}, {2, c.pairPlaced, false}, {3, c.pairPlaced, true}};
    for (const Row& row : rows) {
      SCOPED_TRACE("frames after the key: " + std::to_string(row.after));
      const ScenarioResult r = RunScript(scene, c.script, FramesToSeconds(kKeyFrame + row.after));
      ASSERT_EQ(r.exitCode, 0) << r.err;
      const json& now = r.dump.Fields("GameManager", "GameManagerScript")->at("klocki");
      auto reverting = [&](std::size_t i) {
        std::string path = now[i].get<std::string>();
        path.resize(path.find(':'));
        return BlockFields(r.dump, path).at("isReverting").get<bool>();
      };
      EXPECT_EQ(reverting(0), row.first);
      EXPECT_EQ(reverting(2), row.single);
    }
    const ScenarioResult after = RunScript(scene, c.script, 4.0);
    ASSERT_EQ(after.exitCode, 0) << after.err;
    for (const json* n : after.dump.NodesWith("KlocekScript")) {
      const json& k = *Dump::ComponentFields(*n, "KlocekScript");
      EXPECT_TRUE(k.at("isOnStaging").get<bool>()) << n->at("path");
      EXPECT_TRUE(k.at("sideKlocekIsOn").is_null()) << n->at("path");
      EXPECT_FALSE(k.at("isReverting").get<bool>()) << n->at("path");
    }
    EXPECT_FALSE(TouchFields(after.dump).at("isTouchLock").get<bool>());
  }
}

// --- the stale-lift guard ---

// A group lifted on the walls whose revert button goes away without the blocks being lowered
// (nothing in play does that today; the dispatcher guards against it every frame): the next
// frame lowers every listed block, logging each one.
TEST(BlockGroupScenario, LiftedBlocksWhoseButtonWentAwayAreLoweredByTheDispatcher) {
  LevelRun run;
  std::string error;
  ASSERT_TRUE(run.Start((ContentRoot() / kDemo).string(), error)) << error;
  run.StepUntilPlayable();
  run.Step(15);
  const auto press = run.ViewportOf("Staging/Pair/Klocek_1/Click");
  const auto wall = run.ViewportOf("Level/A/Rotator/SideLeft");
  ASSERT_TRUE(press && wall);
  const engine::Vec2 drop = *wall + engine::Vec2{0, -30.0f / 720.0f};
  run.Pointer(true, *press);
  run.Step(3);
  for (int i = 1; i <= 10; ++i) {
    run.Pointer(true, *press + (drop - *press) * (static_cast<float>(i) / 10.0f));
    run.Step();
  }
  run.Pointer(false, drop);
  run.Step(30);
  run.Pointer(true, *wall);
  run.Step();
  run.Pointer(false, *wall);
  run.Step(15);

  engine::World& world = run.World();
  GameManagerScript* gm = GameManagerScript::Get();
  ASSERT_NE(gm, nullptr);
  ASSERT_EQ(gm->GetSelectedKloceksOnKostka().size(), 2u) << "the pair is lifted";
  RevertKlocekButton* button = RevertKlocekButton::Get();
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->IsVisible());
  const std::size_t logged = world.LogLines().size();
  button->AnimateButtonOut();
  run.Step(15);

  std::vector<std::string> lines(world.LogLines().begin() + static_cast<std::ptrdiff_t>(logged), world.LogLines().end());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "DeselectSelectedKlocekOnKostkasEmergency"), 2)
      << "once for each listed block, in the frame after the button went";
  EXPECT_TRUE(gm->GetSelectedKloceksOnKostka().empty());
  for (const char* path : {"Level/A/Rotator/Klocek_1", "Level/A/Rotator/Klocek_2"}) {
    engine::Node* n = world.FindByPath(path);
    ASSERT_NE(n, nullptr) << path;
    EXPECT_NEAR(glm::length(n->Position()), 1.625f, 1e-3f) << path << " is back in its wall";
  }
}

// --- releases over the interface ---

// A panel of the interface over the whole screen: a drag that ends on it is still a release for
// the block, which lands on the wall it is over or goes home, and never stays on the pointer.
TEST(BlockGroupScenario, AReleaseOverTheInterfaceStillEndsTheDrag) {
  testsupport::TempFolder folder;
  SceneJson s(kSlice);
  s.scene["nodes"].push_back(
      {{"name", "Hud"},
       {"components", {{{"type", "Canvas"}}}},
       {"children",
        {{{"name", "Panel"},
          {"components",
           {{{"type", "UiRect"}, {"fields", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}}}},
            {{"type", "Image"}, {"fields", {{"color", {1, 1, 1, 0.2}}}}}}}}}}});
  const std::filesystem::path scene = s.Save(folder, "slice_under_a_panel");
  {
    LevelRun run;
    std::string error;
    ASSERT_TRUE(run.Start(scene.string(), error)) << error;
    run.Pointer(false, {0.5f, 0.95f});
    run.Step(2);
    ASSERT_TRUE(run.World().Service<engine::Input>().IsPointerOverUi()) << "the panel covers the screen";
  }
  struct Case {
    const char* what;
    json to;
    bool lands;
  };
  const Case cases[] = {{"over the left wall", BelowNode(kSliceLeftWall), true},
                        {"above the cube", json::array({0.5f, 0.95f}), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScenarioResult r = RunEvents(scene.string(), DragSliceGroupTo(c.to), 2.5);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string path = c.lands ? "Level/Kostka/Rotator/Klocek" : "Level/NadKlocek/Klocek";
    const json& k = BlockFields(r.dump, path);
    EXPECT_EQ(k.at("isOnSide").get<bool>(), c.lands);
    EXPECT_FALSE(k.at("isTouch").get<bool>());
    EXPECT_FALSE(TouchFields(r.dump).at("isDraggingKlocek").get<bool>());
    EXPECT_FALSE(TouchFields(r.dump).at("isTouchHeld").get<bool>());
    if (!c.lands) ExpectAt(Dump::Position(*r.dump.Node("Level/NadKlocek")), SliceHome());
  }
}

}  // namespace
}  // namespace scenario
