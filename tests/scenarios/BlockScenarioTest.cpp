// Blocks end to end: the block slice level (not in the build list) played through the headless
// runner, a block group dragged from the staging area by scripted pointer input and dropped,
// judged by the state dump.
#include "scenario/Scenario.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace scenario {
namespace {

// slice_blocks: one cube at the origin, its left wall carrying a square hole in its collider layout,
// and one block group of one square block in the staging area, below the cube and to the left on
// screen (a second group, for the top, stays where it is and keeps the level playing). The block's forward axis points along +x, into the cube's left wall.
// The grab holds the group's anchor (at the block) 30 pixels above the pointer, so a drop with the
// pointer 30 pixels below a wall's centre puts the block over that centre.
constexpr const char* kScene = "scenes/slice_blocks.json";
constexpr const char* kLeftWall = "Level/Kostka/Rotator/SideLeft";
constexpr const char* kRightWall = "Level/Kostka/Rotator/SideRight";
constexpr float kThirtyPixels = 30.0f / 720.0f;
constexpr engine::Vec3 kGroupPlace{-4.14f, -2.59f, -2.44f};

json DragTo(const json& to) {
  return json::array({{{"at", 0.5},
                       {"drag",
                        {{"from", {{"node", "Level/NadKlocek/Klocek/Click"}}},
                         {"to", to},
                         {"duration", 12 * kStep}}}}});
}

json BelowNode(const char* path) { return {{"node", path}, {"offset", {0.0f, -kThirtyPixels}}}; }

TEST(BlockScenario, ADroppedGroupLandsOnTheWallItFacesOrGoesBackToItsPlace) {
  struct Case {
    const char* what;
    json to;
    bool lands;
  };
  const Case cases[] = {
      {"dropped over the left wall, which faces the block", BelowNode(kLeftWall), true},
      {"dropped over the right wall, which faces elsewhere", BelowNode(kRightWall), false},
      {"dropped beside the cube", json::array({0.5f, 0.95f}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScenarioResult r = RunEvents((ContentRoot() / kScene).string(), DragTo(c.to), 2.5);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    // A landed block hangs under the side's parent; a returned one is back in its group.
    const std::string path = c.lands ? "Level/Kostka/Rotator/Klocek" : "Level/NadKlocek/Klocek";
    const json* block = d.Node(path);
    ASSERT_NE(block, nullptr);
    const json* k = Dump::ComponentFields(*block, "KlocekScript");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->at("isOnSide").get<bool>(), c.lands);
    EXPECT_EQ(k->at("isOnStaging").get<bool>(), !c.lands);
    EXPECT_FALSE(k->at("isReverting").get<bool>());
    EXPECT_FALSE(k->at("isMovingToSide").get<bool>());
    EXPECT_FALSE(k->at("isTouch").get<bool>());
    const json* left = d.Fields(kLeftWall, "SideScript");
    ASSERT_NE(left, nullptr);
    if (c.lands) {
      EXPECT_EQ(k->at("sideKlocekIsOn"), std::string(kLeftWall) + ":SideScript");
      const engine::Vec3 p = Dump::Position(*block);
      EXPECT_NEAR(p.x, -1.625f, 1e-3f) << "0.125 in front of the wall's centre";
      EXPECT_NEAR(p.y, 0, 1e-3f);
      EXPECT_NEAR(p.z, 0, 1e-3f);
      ASSERT_EQ(left->at("kloceksOnSide").size(), 1u);
      EXPECT_EQ(left->at("kloceksOnSide")[0], path + ":KlocekScript");
    } else {
      EXPECT_TRUE(k->at("sideKlocekIsOn").is_null());
      const engine::Vec3 g = Dump::Position(*d.Node("Level/NadKlocek"));
      EXPECT_NEAR(g.x, kGroupPlace.x, 1e-3f) << "the group is back on its place";
      EXPECT_NEAR(g.y, kGroupPlace.y, 1e-3f);
      EXPECT_NEAR(g.z, kGroupPlace.z, 1e-3f);
      EXPECT_TRUE(left->at("kloceksOnSide").empty());
    }
    const json* touch = d.Fields("TouchManager", "TouchManager");
    ASSERT_NE(touch, nullptr);
    EXPECT_FALSE(touch->at("isTouchLock").get<bool>());
    EXPECT_FALSE(touch->at("isDraggingKlocek").get<bool>());

    int clicks = 0, notes = 0, denies = 0;
    for (const CueCall& cue : d.Cues()) {
      clicks += cue.cue == "CLICK";
      notes += cue.cue.rfind("ON_TARGET_", 0) == 0;
      denies += cue.cue == "KLOCEK_DENY_MOVE";
    }
    EXPECT_EQ(clicks, 1) << "the grab";
    EXPECT_EQ(notes, c.lands ? 1 : 0) << "a landing plays its chord note";
    EXPECT_EQ(denies, 0) << "no placement check refused";
  }
}

// The slice with every cell of the left wall's collider layout switched on: no block shape fits.
std::filesystem::path SliceWithAFullWall(const testsupport::TempFolder& folder) {
  json scene = json::parse(std::ifstream(ContentRoot() / kScene));
  json* node = nullptr;
  json* level = &scene["nodes"];
  for (const char* name : {"Level", "Kostka", "Rotator", "SideLeft", "Colliders", "Shape", "CollidersBase"}) {
    if (node) {
      if (!node->contains("children")) return {};
      level = &node->at("children");
    }
    node = nullptr;
    for (json& n : *level) {
      if (n.value("name", "") == name) node = &n;
    }
    if (!node) return {};
  }
  node->erase("overrides");
  const std::filesystem::path path = folder.path() / "slice_blocks_full_wall.json";
  std::ofstream(path) << scene.dump();
  return path;
}

TEST(BlockScenario, AGroupWhoseShapeMeetsTheWallsLayoutGoesBackWithTheRefusalCue) {
  testsupport::TempFolder folder;
  const std::filesystem::path scene = SliceWithAFullWall(folder);
  ASSERT_FALSE(scene.empty()) << "the left wall's collider layout is in the slice";
  const ScenarioResult r = RunEvents(scene.string(), DragTo(BelowNode(kLeftWall)), 2.5);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json* k = r.dump.Fields("Level/NadKlocek/Klocek", "KlocekScript");
  ASSERT_NE(k, nullptr) << "the block is back in its group";
  EXPECT_FALSE(k->at("isOnSide").get<bool>());
  EXPECT_TRUE(k->at("isOnStaging").get<bool>());
  EXPECT_TRUE(k->at("sideKlocekIsOn").is_null());
  const engine::Vec3 g = Dump::Position(*r.dump.Node("Level/NadKlocek"));
  EXPECT_NEAR(g.x, kGroupPlace.x, 1e-3f);
  EXPECT_NEAR(g.z, kGroupPlace.z, 1e-3f);
  int denies = 0;
  for (const CueCall& cue : r.dump.Cues()) denies += cue.cue == "KLOCEK_DENY_MOVE";
  EXPECT_EQ(denies, 1);
}

}  // namespace
}  // namespace scenario
