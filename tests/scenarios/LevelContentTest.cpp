// The shipped level content, checked the way the game sees it: every scene of the build starts
// headless, and every level carries the controllers, camera, lights and cube layout the turning
// code relies on.
#include "scenario/Scenario.h"

#include "engine/Assets.h"
#include "engine/LevelList.h"
#include "engine/World.h"
#include "presentation/ShapeMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace scenario {
namespace {

constexpr float kCubeLength = 3.25f;

std::vector<std::string> BuildList() {
  std::vector<std::string> scenes;
  std::string error;
  EXPECT_TRUE(engine::LoadBuildList(ContentRoot() / "build.json", scenes, error)) << error;
  return scenes;
}

Dump Started(const std::string& scene) {
  ScenarioOptions o;
  o.scene = scene;
  o.seconds = 2 * kStep;
  const ScenarioResult r = RunScenario(o);
  EXPECT_EQ(r.exitCode, 0) << scene << ": " << r.err;
  return r.dump;
}

// Build indices 0 and 1 are the logo and the boot scene, the last one the level-select root.
bool IsLevel(const std::vector<std::string>& scenes, std::size_t i) {
  return i >= 2 && i + 1 < scenes.size();
}

TEST(LevelContent, BuildListStartsWithLogoAndBootAndEndsWithTheLevelSelectRoot) {
  const std::vector<std::string> scenes = BuildList();
  ASSERT_GE(scenes.size(), 4u);
  EXPECT_EQ(scenes[0], "logo");
  EXPECT_EQ(scenes[1], "boot");
  EXPECT_EQ(scenes[2], "1a");
  EXPECT_EQ(scenes.back(), "level_select");
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    SCOPED_TRACE(scenes[i]);
    const Dump d = Started(scenes[i]);
    ASSERT_FALSE(d.Empty());
    EXPECT_EQ(d.ActiveScene(), scenes[i]);
    EXPECT_EQ(d.ActiveBuildIndex(), static_cast<int>(i));
    if (i + 1 == scenes.size()) {
      EXPECT_NE(d.Node("InitRoot"), nullptr) << "the init root's top node";
    }
  }
}

// The rows of docs/levels.md's table: level name -> build index.
std::map<std::string, int> DocRows() {
  std::map<std::string, int> rows;
  std::ifstream in(std::filesystem::path(QT_SOURCE_DIR) / "docs" / "levels.md");
  const std::regex row(R"(^\| (\d+) \| `([^`]+)` \|)");
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, m, row)) rows[m[2].str()] = std::stoi(m[1].str());
  }
  return rows;
}

// Every playable level of the list is complete: its scene, the description it is built from, the
// solution that proves it solvable, and its row in the levels doc under its own build index.
TEST(LevelContent, EveryListedLevelHasItsSceneDescriptionSolutionAndDocRow) {
  const std::vector<std::string> scenes = BuildList();
  ASSERT_GE(scenes.size(), 4u);
  const std::map<std::string, int> doc = DocRows();
  ASSERT_FALSE(doc.empty()) << "no table in docs/levels.md";
  const std::filesystem::path content = ContentRoot();
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (!IsLevel(scenes, i)) continue;
    const std::string& level = scenes[i];
    SCOPED_TRACE(level);
    EXPECT_TRUE(std::filesystem::is_regular_file(content / "scenes" / (level + ".json"))) << "no scene";
    EXPECT_TRUE(std::filesystem::is_regular_file(content / "levels" / (level + ".level"))) << "no description";
    EXPECT_TRUE(std::filesystem::is_regular_file(content / "solutions" / (level + ".json"))) << "no solution";
    const auto row = doc.find(level);
    if (row == doc.end()) {
      ADD_FAILURE() << "no row in docs/levels.md";
    } else {
      EXPECT_EQ(row->second, static_cast<int>(i)) << "docs/levels.md lists it under another build index";
    }
  }
  for (const auto& [level, index] : doc) {
    EXPECT_TRUE(index >= 2 && index < static_cast<int>(scenes.size()) && scenes[index] == level)
        << "docs/levels.md lists " << level << " at " << index << ", which the build list does not";
  }
}

TEST(LevelContent, EveryLevelHasItsControllersCameraAndLights) {
  const std::vector<std::string> scenes = BuildList();
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (!IsLevel(scenes, i)) continue;
    SCOPED_TRACE(scenes[i]);
    const Dump d = Started(scenes[i]);
    for (const char* type : {"GameManagerScript", "TouchManager", "AssetsHolder", "ChordUtil"}) {
      EXPECT_EQ(d.NodesWith(type).size(), 1u) << type;
    }
    const std::vector<const json*> holders = d.NodesWith("AssetsHolder");
    ASSERT_EQ(holders.size(), 1u);
    const json& assets = *Dump::ComponentFields(*holders[0], "AssetsHolder");
    EXPECT_EQ(assets.at("arrowsHelperGroupTemplate"), (json{{"prefab", "ArrowsHelperGroup"}}));
    EXPECT_EQ(assets.at("touchHighlightSpriteTemplate"), (json{{"prefab", "TouchHighlight"}}));
    EXPECT_EQ(assets.at("kostkaBlinkTemplate"), (json{{"prefab", "KostkaBlink"}}));
    EXPECT_EQ(assets.at("revertKlocekButtonTemplate"), (json{{"prefab", "RevertKlocekButton"}}));
    EXPECT_EQ(assets.at("outerShellConnectorTemplate"), (json{{"prefab", "ConnectionBar"}}));

    const json* camera = d.Node("Main Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->at("tag"), "MainCamera");
    EXPECT_TRUE(Dump::ComponentFields(*camera, "Camera")->at("orthographic").get<bool>());
    EXPECT_LT(AngleBetween(Dump::Rotation(*camera), engine::Euler(26.671f, 45, 0)), 0.01f);

    // The three marked lights: the main light is directional, the swaying one a point light.
    EXPECT_EQ(d.NodesWith("LevelAnimator").size(), 1u);
    const std::vector<const json*> mains = d.NodesWith("DirectionalLightMain");
    const std::vector<const json*> points = d.NodesWith("MovingPointLightScript");
    ASSERT_EQ(mains.size(), 1u);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(d.NodesWith("ExtraLightInner").size(), 1u);
    ASSERT_NE(Dump::ComponentFields(*mains[0], "Light"), nullptr);
    EXPECT_EQ(Dump::ComponentFields(*mains[0], "Light")->at("type"), "Directional");
    ASSERT_NE(Dump::ComponentFields(*points[0], "Light"), nullptr);
    EXPECT_EQ(Dump::ComponentFields(*points[0], "Light")->at("type"), "Point") << "the fill light";
  }
}

// The layout the sides and cubes expect: six sides whose grandparent is the cube node, each
// facing out along its local x with its press target and target collider below it; the inner
// body a child of the cube node; edge fills on the twelve seams; cube places on the 3.25 grid.
// On an unturned cube the camera sees the left, right and top sides.
// One cube stands off the grid on purpose: the corner connector slice's Q stands half a step up
// behind H, so that the partner on Q's front wall comes level with H's top.
bool OffTheGridByDesign(const std::string& scene, const std::string& cube) {
  return scene == "slice_corner_connector" && cube == "Level/KostkaQ";
}

TEST(LevelContent, EveryCubeFollowsTheSideLayout) {
  const std::vector<std::string> scenes = BuildList();
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (!IsLevel(scenes, i)) continue;
    SCOPED_TRACE(scenes[i]);
    const Dump d = Started(scenes[i]);
    const std::vector<const json*> cubes = d.NodesWith("KostkaScript");
    ASSERT_FALSE(cubes.empty());
    const engine::Vec3 origin = Dump::Position(*cubes[0]);
    for (const json* cube : cubes) {
      const std::string path = cube->at("path").get<std::string>();
      SCOPED_TRACE(path);
      const json& k = *Dump::ComponentFields(*cube, "KostkaScript");
      EXPECT_FALSE(k.at("rotateTrans").is_null());
      // A movable side is a cube of one side; its layout is checked with the slides (tests/movers).
      if (k.at("isMovable").get<bool>()) continue;
      int seams = 0;
      for (const json* n : d.Descendants(path + "/Rotator/EdgeFills")) {
        seams += Dump::ComponentFields(*n, "EdgeFillContainer") != nullptr;
      }
      EXPECT_EQ(seams, 12);

      const engine::Vec3 offset = (Dump::Position(*cube) - origin) / kCubeLength;
      if (!OffTheGridByDesign(scenes[i], path)) {
        for (float c : {offset.x, offset.y, offset.z}) EXPECT_NEAR(c, std::round(c), 1e-4f) << "off the grid";
      }

      const json& sides = k.at("sides");
      ASSERT_EQ(sides.size(), 6u);
      for (const json& ref : sides) {
        const std::string side = ref.get<std::string>().substr(0, ref.get<std::string>().find(':'));
        EXPECT_EQ(side.substr(0, side.rfind('/', side.rfind('/') - 1)), path) << side << ": grandparent";
        const json* click = d.Node(side + "/Click");
        const json* target = d.Node(side + "/Target");
        ASSERT_NE(click, nullptr) << side;
        ASSERT_NE(target, nullptr) << side;
        EXPECT_EQ(click->at("tag"), "Side");
        EXPECT_NE(Dump::ComponentFields(*click, "SideClickScript"), nullptr);
        EXPECT_NE(Dump::ComponentFields(*click, "BoxCollider"), nullptr);
        EXPECT_EQ(target->at("tag"), "SideTargetCollider");
        EXPECT_NE(Dump::ComponentFields(*target, "SideTargetCollider"), nullptr);
        EXPECT_NE(Dump::ComponentFields(*target, "BoxCollider"), nullptr);
      }
      for (const auto& [name, facing] : std::vector<std::pair<std::string, std::string>>{
               {"SideLeft", "X_BACK"}, {"SideRight", "Z_BACK"}, {"SideTop", "Y_FRONT"},
               {"SideBehindLeft", "BEHIND"}, {"SideBehindRight", "BEHIND"}, {"SideBottom", "BEHIND"}}) {
        const json* s = d.Fields(path + "/Rotator/" + name, "SideScript");
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->at("facingDirection"), facing) << name;
      }
      const json* inner = d.Node(path + "/InnerCube");
      ASSERT_NE(inner, nullptr);
      EXPECT_EQ(inner->at("tag"), "KostkaInnerCube");
      EXPECT_NE(Dump::ComponentFields(*inner, "InnerCubeScript"), nullptr);
      EXPECT_NE(Dump::ComponentFields(*inner, "BoxCollider"), nullptr);
    }
    EXPECT_EQ(StaleFacings(d), std::vector<std::string>{});
  }
}

// Every mesh, material and sprite that a scene or prefab names resolves to a built-in or a content
// file, so a renderer never falls back to a stand-in.
TEST(LevelContent, EveryAssetNameResolves) {
  std::set<std::string> meshes, materials, sprites;
  auto collect = [&](const json& j, auto&& self) -> void {
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "mesh" && it->is_string()) meshes.insert(it->get<std::string>());
        if (it.key() == "sprite" && it->is_string()) sprites.insert(it->get<std::string>());
        if (it.key() == "materials" && it->is_array()) {
          for (const json& m : *it) materials.insert(m.get<std::string>());
        }
        if (it.key().rfind("level", 0) == 0 || it.key().rfind("innerCubeMaterial", 0) == 0) {
          if (it->is_string()) materials.insert(it->get<std::string>());
        }
        self(*it, self);
      }
    } else if (j.is_array()) {
      for (const json& e : j) self(e, self);
    }
  };
  for (const char* folder : {"scenes", "prefabs"}) {
    for (const auto& entry : std::filesystem::directory_iterator(ContentRoot() / folder)) {
      std::ifstream in(entry.path());
      collect(json::parse(in), collect);
    }
  }
  ASSERT_FALSE(meshes.empty());
  ASSERT_FALSE(materials.empty());
  ASSERT_FALSE(sprites.empty());

  // The shape family, as the game registers it at start-up.
  RegisterShapeMeshes();
  engine::World world;
  auto& catalog = world.Service<engine::AssetCatalog>();
  catalog.SetContentRoot(ContentRoot().string());
  std::vector<std::string> warnings;
  catalog.onWarning = [&](const std::string& w) { warnings.push_back(w); };
  for (const std::string& m : materials) EXPECT_TRUE(catalog.HasMaterial(m)) << m;
  for (const std::string& m : meshes) EXPECT_NE(catalog.FindMesh(m), nullptr) << m;
  for (const std::string& s : sprites) EXPECT_NE(catalog.FindSprite(s), nullptr) << s;
  EXPECT_EQ(warnings, std::vector<std::string>{});
}

}  // namespace
}  // namespace scenario
