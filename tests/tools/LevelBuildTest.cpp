// Level descriptions and the level_build command: every committed description gives its committed
// scene byte for byte, the scenes load with each side's collider cells the exact layout of its shape,
// blocks rest where their sides' shapes lie, mistakes are refused naming the file and the line, and
// the command's exit statuses.
#include "LevelBuild.h"

#include "constraints/ColliderGrid.h"
#include "constraints/CollidersBaseScript.h"
#include "blocks/MiniCubeOnBoxScript.h"
#include "constraints/PairConnectorScript.h"
#include "constraints/PillarScript.h"
#include "constraints/SignPillarScript.h"
#include "cubes/KostkaScript.h"
#include "cubes/RotatorButton.h"
#include "cubes/SideScript.h"
#include "engine/Collider.h"
#include "engine/ComponentRegistry.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "flow/GameComponents.h"
#include "scenario/Scenario.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>


#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>


namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::vector<fs::path> Descriptions() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(fs::path(QT_CONTENT_DIR) / "levels"))
    if (e.path().extension() == ".level") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// Until the block components are registered, a scene with block groups cannot be loaded, so it is
// neither loaded nor held to its bytes.
bool Loadable(const levelbuild::BuildResult& r) {
  RegisterGameComponents();
  for (const std::string& t : r.blockTypes)
    if (!engine::ComponentRegistry::Instance().Has(t)) return false;
  return true;
}

levelbuild::BuildResult BuildFile(const fs::path& file) {
  return levelbuild::BuildLevel(ReadAll(file), "levels/" + file.filename().string(), file.stem().string());
}

TEST(LevelBuild, EveryDescriptionGivesItsCommittedSceneByteForByte) {
  int compared = 0;
  for (const fs::path& file : Descriptions()) {
    SCOPED_TRACE(file.filename().string());
    levelbuild::BuildResult r = BuildFile(file);
    ASSERT_TRUE(r.ok) << r.error;
    if (!Loadable(r)) continue;
    const fs::path scene = fs::path(QT_CONTENT_DIR) / "scenes" / (r.name + ".json");
    ASSERT_TRUE(fs::exists(scene)) << "run level_build " << r.name;
    EXPECT_TRUE(ReadAll(scene) == r.scene) << scene << " differs from what its description gives: run level_build "
                                           << r.name;
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

// The game's loader takes every generated scene, and each side's collider base holds exactly the
// layout of the shape it carries: for an "_out" shape the complement of its "_in" form.
TEST(LevelBuild, GeneratedScenesLoadWithEachSideShapesExactLayout) {
  int shapes = 0;
  for (const fs::path& file : Descriptions()) {
    SCOPED_TRACE(file.filename().string());
    levelbuild::BuildResult r = BuildFile(file);
    ASSERT_TRUE(r.ok) << r.error;
    if (!Loadable(r)) continue;
    testsupport::TempFolder content;
    fs::copy(fs::path(QT_CONTENT_DIR) / "prefabs", content.path() / "prefabs", fs::copy_options::recursive);
    Write(content.path() / "scenes" / "level.json", r.scene);
    engine::World world;
    engine::Scene& holder = world.CreateHolderScene("check");
    std::string error;
    ASSERT_TRUE(engine::SceneLoader(content.path()).LoadSceneFile(world, holder, (content.path() / "scenes" / "level.json").string(), error)) << error;
    for (auto& root : holder.Roots())
      for (MiniCubeOnBoxScript* shape : root->GetComponentsInChildren<MiniCubeOnBoxScript>(true)) {
        auto* base = shape->GetNode()->GetComponentInChildren<CollidersBaseScript>(true);
        ASSERT_NE(base, nullptr);
        auto expected = ColliderGrid::ShapeLayout(shape->GetMeshName());
        ASSERT_TRUE(expected.has_value()) << shape->GetMeshName();
        EXPECT_EQ(base->GetLayout(), *expected) << shape->GetMeshName();
        std::string inForm = shape->GetMeshName();
        if (auto at = inForm.rfind("_out"); at != std::string::npos && at + 4 == inForm.size()) {
          inForm.replace(at, 4, "_in");
          if (auto in = ColliderGrid::ShapeLayout(inForm)) {
            EXPECT_EQ(base->GetLayout(), ColliderGrid::Inverse(*in)) << shape->GetMeshName();
          }
        }
        ++shapes;
      }
  }
  EXPECT_GT(shapes, 0);
}

void ExpectNear(engine::Vec3 a, engine::Vec3 b, const std::string& what);

// Loads a generated scene into a holder scene of `world` (nothing is woken); the root named "Level".
engine::Node* LoadLevel(engine::World& world, const std::string& sceneText) {
  testsupport::TempFolder content;
  fs::copy(fs::path(QT_CONTENT_DIR) / "prefabs", content.path() / "prefabs", fs::copy_options::recursive);
  Write(content.path() / "scenes" / "level.json", sceneText);
  engine::Scene& holder = world.CreateHolderScene("check");
  std::string error;
  if (!engine::SceneLoader(content.path()).LoadSceneFile(world, holder, (content.path() / "scenes" / "level.json").string(),
                                                         error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  for (auto& root : holder.Roots())
    if (root->Name() == "Level") return root.get();
  return nullptr;
}

// A family turns its members through their arms, a cube with marks turns its own root so that the
// marks turn with it, and the marks stand where the constraint components look for them.
TEST(LevelBuild, FamiliesAndMarksLoadWhereTheGameLooksForThem) {
  RegisterGameComponents();
  levelbuild::BuildResult r = levelbuild::BuildLevel(R"(level f
grid 3 1 2
cube Head 0 0 0
cube Arm 1 0 1 in Head fixed
cube Solo 2 0 0 one-side
side Arm top new_shape_x_out
connector Arm top plus corner
pillar Solo front
sign Solo triangle 1 -1 1
sign Solo sphere -1 1 -1
)",
                                                     "levels/f.level", "f");
  ASSERT_TRUE(r.ok) << r.error;
  engine::World world;
  engine::Node* level = LoadLevel(world, r.scene);
  ASSERT_NE(level, nullptr);

  auto* head = level->Find("Head")->GetComponent<KostkaScript>();
  engine::Node* armNode = level->Find("Head/ArmArm/Arm");
  auto* solo = level->Find("Solo")->GetComponent<KostkaScript>();
  ASSERT_TRUE(head && armNode && solo);
  auto* arm = armNode->GetComponent<KostkaScript>();
  EXPECT_TRUE(head->isSuperParent);
  EXPECT_EQ(head->rotateTrans.Get(), level->Find("Head/Rotator")) << "a head turns as the prefab has it";
  EXPECT_EQ(arm->rotateTrans.Get(), level->Find("Head/ArmArm"));
  EXPECT_TRUE(arm->disableRotation);
  EXPECT_TRUE(solo->isOneSide);
  EXPECT_EQ(solo->rotateTrans.Get(), level->Find("Solo"));
  ExpectNear(armNode->Position(), {3.25f, 0, 3.25f}, "a member stands on its own cell");

  auto* side = level->Find("Head/ArmArm/Arm/Rotator/SideTop")->GetComponent<SideScript>();
  ASSERT_NE(side, nullptr);
  auto* shape = side->GetNode()->GetComponentInChildren<MiniCubeOnBoxScript>(true);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->GetMeshName(), "new_shape_x_out");
  EXPECT_EQ(shape->meshType, EMeshType::new_shape_x_out);
  // The shape's top faces out of its side.
  ExpectNear(engine::Rotate(shape->GetNode()->Rotation(), {0, 1, 0}), {0, 1, 0}, "shape faces out");

  auto* connector = armNode->GetComponentInChildren<PairConnectorScript>(true);
  ASSERT_NE(connector, nullptr);
  EXPECT_EQ(connector->GetPairType(), EPairType::PLUS);
  EXPECT_TRUE(connector->isCorner);
  ExpectNear(connector->GetNode()->Position(), {3.25f, 1.5f, 3.25f}, "connector on the member's top");

  auto* pillar = level->Find("Solo")->GetComponentInChildren<PillarScript>(true);
  ASSERT_NE(pillar, nullptr);
  EXPECT_EQ(pillar->GetPillarType(), EPillarType::FRONT);

  std::vector<SignPillarScript*> signs = level->Find("Solo")->GetComponentsInChildren<SignPillarScript>(true);
  ASSERT_EQ(signs.size(), 2u);
  for (SignPillarScript* sign : signs) {
    engine::Node* up = sign->GetNode();
    for (int i = 0; i < 4; ++i) up = up->Parent();
    EXPECT_EQ(up, level->Find("Solo")) << "a cube sign's fourth ancestor is its cube";
  }
  ExpectNear(signs[0]->GetNode()->Parent()->Position(), {6.5f + 1.5f, -1.5f, 1.5f}, "sign on its corner");
  EXPECT_TRUE(signs[0]->isTriangle);
  EXPECT_TRUE(signs[1]->isSphere);
}

// An outer cube hangs straight below its parent cube's node, which keeps turning its own Rotator;
// each of its sides starts with the direction from the parent's centre the game works out, and only
// the side pointing away from the parent picks the turn axis. A rotator's turntable stands at the
// button's cell and carries its cubes (their outer cubes with them) at their own cells, and the
// button turns that turntable.
TEST(LevelBuild, OuterCubesAndRotatorsLoadWhereTheGameLooksForThem) {
  RegisterGameComponents();
  levelbuild::BuildResult r = levelbuild::BuildLevel(R"(level o
grid 4 2 4
cube P 0 0 0
cube O 0 1 0 outer-of P fixed
cube C 2 0 3
cube D 2 0 2 outer-of C
rotator Spin 3 0 3 C
)",
                                                     "levels/o.level", "o");
  ASSERT_TRUE(r.ok) << r.error;
  engine::World world;
  engine::Node* level = LoadLevel(world, r.scene);
  ASSERT_NE(level, nullptr);

  engine::Node* parentNode = level->Find("P");
  engine::Node* outerNode = level->Find("P/O");
  ASSERT_TRUE(parentNode && outerNode);
  auto* parent = parentNode->GetComponent<KostkaScript>();
  auto* outer = outerNode->GetComponent<KostkaScript>();
  EXPECT_TRUE(outer->isOuterCube);
  EXPECT_TRUE(outer->disableRotation);
  EXPECT_FALSE(parent->isOuterCube);
  EXPECT_EQ(outer->parentKostka.Get(), parent);
  EXPECT_EQ(parent->rotateTrans.Get(), level->Find("P/Rotator")) << "the parent's turn leaves its outer cube hanging";
  EXPECT_EQ(outer->rotateTrans.Get(), level->Find("P/O/Rotator"));
  ExpectNear(outerNode->Position(), {0, 3.25f, 0}, "an outer cube stands on its own cell");

  for (const char* side : {"SideLeft", "SideRight", "SideTop", "SideBehindLeft", "SideBehindRight", "SideBottom"}) {
    SCOPED_TRACE(side);
    engine::Node* node = level->Find(std::string("P/O/Rotator/") + side);
    ASSERT_NE(node, nullptr);
    auto* script = node->GetComponent<SideScript>();
    ExpectNear(script->directionToParent, engine::Normalize(node->Position() - parentNode->Position()), "directionToParent");
    EXPECT_EQ(script->rotateAroundThisIfOuterCube, std::string(side) == "SideTop") << "only the side away from the parent";
  }

  engine::Node* table = level->Find("Spin");
  ASSERT_NE(table, nullptr);
  ExpectNear(table->Position(), {9.75f, 0, 9.75f}, "the turntable stands at the button's cell");
  engine::Node* carried = level->Find("Spin/C/D");
  ASSERT_NE(carried, nullptr) << "the turntable carries its cube and the cube's outer cube";
  ExpectNear(carried->Position(), {6.5f, 0, 6.5f}, "carried cubes stand on their own cells");
  engine::Node* button = level->Find("SpinButton");
  ASSERT_NE(button, nullptr);
  auto* rotator = button->GetComponent<RotatorButton>();
  ASSERT_NE(rotator, nullptr);
  EXPECT_EQ(rotator->rotateTrans.Get(), table);
  EXPECT_NE(button->GetComponent<engine::BoxCollider>(), nullptr) << "the button is pressed on its own collider";
}

// A rotator's sweep all the way round its button: a cube it does not carry on the circle its cube
// runs along (or near enough for a corner) is refused, one in another layer or carried with it is not.
TEST(LevelBuild, ARotatorIsRefusedWhenItsTurnSweepsACubeThroughAnother) {
  struct Case {
    const char* cubes;
    const char* error;  // empty: accepted
  } cases[] = {
      {"grid 3 1 1\ncube A 0 0 0\ncube B 2 0 0\nrotator R 1 0 0 A\n",
       "levels/r.level:5: rotator \"R\" sweeps cube \"A\" through cube \"B\" as it turns"},
      {"grid 2 1 2\ncube A 0 0 0\ncube B 1 0 1\nrotator R 1 0 0 A\n",
       "levels/r.level:5: rotator \"R\" sweeps cube \"A\" through cube \"B\" as it turns"},
      {"grid 3 1 2\ncube A 0 0 0\ncube B 2 0 1\nrotator R 1 0 0 A\n",
       "levels/r.level:5: rotator \"R\" sweeps cube \"A\" through cube \"B\" as it turns"},
      {"grid 3 1 2\ncube A 0 0 0\ncube O 0 0 1 outer-of A\ncube B 2 0 1\nrotator R 1 0 0 A\n",
       "levels/r.level:6: rotator \"R\" sweeps cube \"A\" through cube \"B\" as it turns"},
      {"grid 3 1 1\ncube A 0 0 0\ncube B 2 0 0\nrotator R 1 0 0 A B\n", ""},
      {"grid 2 2 2\ncube A 0 0 0\ncube B 1 1 1\nrotator R 1 0 0 A\n", ""},
      {"grid 3 1 1\ncube A 1 0 0\ncube B 2 0 0\nrotator R 0 0 0 B\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cubes);
    levelbuild::BuildResult r = levelbuild::BuildLevel(std::string("level r\n") + c.cubes, "levels/r.level", "r");
    EXPECT_EQ(r.ok, std::string(c.error).empty());
    EXPECT_EQ(r.error, c.error);
  }
}

// --- blocks, read from the scene text (their components are not registered on every branch) ---

constexpr const char* kBlocks = R"(level b
grid 2 1 1
cube A 0 0 0
cube B 1 0 0
side A left connector_1_out
side A top new_shape_circle_out
side B right new_shape_square_out
group G 4.4 -5.8 -3.1 small shade very-dark
block 0 0 0 left connector_1_out
block 0 0 0 top new_shape_circle_in
block 1 0 0 right new_shape_square_in pillar front
)";

engine::Vec3 V3(const json& a) { return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()}; }
engine::Quat Rot(const json& node) {
  if (node.contains("quaternion")) {
    const json& q = node["quaternion"];
    return engine::Quat(q[3].get<float>(), q[0].get<float>(), q[1].get<float>(), q[2].get<float>());
  }
  return node.contains("rotation") ? engine::Euler(V3(node["rotation"])) : engine::Quat(1, 0, 0, 0);
}
void ExpectNear(engine::Vec3 a, engine::Vec3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-4) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

const json* Named(const json& list, const std::string& name) {
  for (const json& n : list)
    if (n.value("name", "") == name) return &n;
  return nullptr;
}

TEST(LevelBuild, BlocksRestWhereTheirSidesShapesLieWithTheInLayout) {
  levelbuild::BuildResult r = levelbuild::BuildLevel(kBlocks, "levels/b.level", "b");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.hasBlocks);
  const json scene = json::parse(r.scene);
  const json* level = Named(scene["nodes"], "Level");
  const json* staging = Named(scene["nodes"], "Staging");
  ASSERT_TRUE(level && staging);
  const json& group = (*staging)["children"][0];
  EXPECT_EQ(group["components"][0]["type"], "NadKlocekScript");
  EXPECT_EQ(group["components"][0]["fields"], json({{"isSmaller", true}, {"shadeType", "VERY_DARK"}}));
  EXPECT_EQ(group["scale"], 0.8) << "a small group stands at the reduced size";
  const engine::Vec3 groupAt = V3(group["position"]);
  ExpectNear(groupAt, {4.4f, -5.8f, -3.1f}, "the group stands at its staging place");

  // Where a side's shape lies on an unturned cube: cube, side (prefab pose), shape (0.125 out, turned).
  struct Target {
    engine::Vec3 cube, sidePos, sideEuler;
    const char* meshName;
  };
  const Target targets[] = {{{0, 0, 0}, {-1.5f, 0, 0}, {0, 180, 0}, "connector_1_in"},
                            {{0, 0, 0}, {0, 1.5f, 0}, {0, 0, 90}, "new_shape_circle_in"},
                            {{3.25f, 0, 0}, {0, 0, -1.5f}, {0, 90, 0}, "new_shape_square_in"}};
  std::vector<engine::Vec3> shapeWorld;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const json* block = Named(group["children"], "Klocek_" + std::to_string(i + 1));
    ASSERT_NE(block, nullptr);
    const json* shape = Named((*block)["children"], "Shape");
    ASSERT_NE(shape, nullptr);
    const engine::Quat sideRot = engine::Euler(targets[i].sideEuler);
    const engine::Vec3 sideShapeAt = targets[i].cube + targets[i].sidePos + engine::Rotate(sideRot, {0.125f, 0, 0});
    const engine::Quat sideShapeRot = engine::Mul(sideRot, engine::Euler(0, 0, -90));
    const engine::Quat blockRot = Rot(*block);
    shapeWorld.push_back(groupAt + V3((*block)["position"]));
    // The block's forward axis points into its side.
    ExpectNear(engine::Rotate(blockRot, {0, 0, 1}), -engine::Rotate(sideRot, {1, 0, 0}), "forward into the side");
    // Once the block rests on its side, its shape lies exactly on the side's shape.
    const engine::Quat shapeRot = engine::Mul(blockRot, Rot(*shape));
    for (engine::Vec3 axis : {engine::Vec3(1, 0, 0), engine::Vec3(0, 1, 0), engine::Vec3(0, 0, 1)})
      ExpectNear(engine::Rotate(shapeRot, axis), engine::Rotate(sideShapeRot, axis), "shape axes");
    shapeWorld.back() -= sideShapeAt;
    const json& fields = (*shape)["components"][0]["fields"];
    EXPECT_EQ(fields["meshName"], targets[i].meshName) << "a block shows the \"_in\" form";
    EXPECT_EQ((*shape)["components"][2]["fields"]["materials"], json::array({"Level/BlockVeryDark"}))
        << "a block wears its group's shade";
    // Its cells are the shape's "_in" layout: the complement of the side's "_out" cells.
    auto in = ColliderGrid::ShapeLayout(targets[i].meshName);
    ASSERT_TRUE(in.has_value());
    std::vector<std::int32_t> layout(ColliderGrid::kCellCount, 1);
    const json& base = (*shape)["children"][0];
    EXPECT_EQ(base["prefab"], "CollidersBase");
    ASSERT_TRUE(base.contains("overrides"));
    const json& overrides = base["overrides"];
    for (int c = 0; c < ColliderGrid::kCellCount; ++c)
      if (overrides.contains(ColliderGrid::CellName(c))) layout[c] = overrides[ColliderGrid::CellName(c)].value("active", true);
    EXPECT_EQ(layout, *in);
  }
  // All blocks are one rigid group: each is off its side's shape by the same shift.
  ExpectNear(shapeWorld[1], shapeWorld[0], "second block's offset");
  ExpectNear(shapeWorld[2], shapeWorld[0], "third block's offset");
  const json* third = Named(group["children"], "Klocek_3");
  EXPECT_EQ((*third)["components"][0]["fields"]["pillarType"], "FRONT");
}

// Groups that name pages stand on staging pages of one container: page 0 shown at the origin, the
// others at their hidden place, each group at its staging place on its page.
TEST(LevelBuild, GroupsOnPagesStandOnTheContainersPages) {
  levelbuild::BuildResult r = levelbuild::BuildLevel(R"(level p
grid 2 1 1
cube A 0 0 0
cube B 1 0 0
side A left connector_1_out
side B left connector_1_out
group First 4 -5 -3
block 0 0 0 left connector_1_in
group Second 4 -5 -3 page 1
block 1 0 0 left connector_1_in
)",
                                                     "levels/p.level", "p");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.blockTypes.back(), "StagingPage");
  const json scene = json::parse(r.scene);
  const json* staging = Named(scene["nodes"], "Staging");
  ASSERT_NE(staging, nullptr);
  EXPECT_EQ((*staging)["components"][0]["type"], "StagingContainer");
  ASSERT_EQ((*staging)["children"].size(), 2u);
  for (int p = 0; p < 2; ++p) {
    const json& page = (*staging)["children"][p];
    EXPECT_EQ(page["components"][0], json({{"type", "StagingPage"}, {"fields", {{"index", p}}}}));
    const engine::Vec3 pageAt = page.contains("position") ? V3(page["position"]) : engine::Vec3(0, 0, 0);
    ExpectNear(pageAt, p == 0 ? engine::Vec3(0, 0, 0) : engine::Vec3(20, 20, 20), "page place");
    ASSERT_EQ(page["children"].size(), 1u);
    EXPECT_EQ(page["children"][0]["name"], p == 0 ? "First" : "Second");
    ExpectNear(V3(page["children"][0]["position"]), {4, -5, -3}, "a group's place on its page");
  }
  // Without pages the groups stand straight under Staging, and the scene needs no staging types.
  levelbuild::BuildResult plain = levelbuild::BuildLevel(kBlocks, "levels/b.level", "b");
  ASSERT_TRUE(plain.ok) << plain.error;
  EXPECT_EQ(std::count(plain.blockTypes.begin(), plain.blockTypes.end(), "StagingPage"), 0);
  EXPECT_FALSE(Named(json::parse(plain.scene)["nodes"], "Staging")->contains("components"));
}

// The staging-switch line is the controller's isStagingSwitch; without it the field is not written.
TEST(LevelBuild, TheStagingSwitchLineLetsTheHudTurnThePages) {
  for (bool line : {false, true}) {
    SCOPED_TRACE(line);
    const std::string text = std::string("level s\ngrid 1 1 1\n") + (line ? "staging-switch\n" : "") + "cube A 0 0 0\n";
    levelbuild::BuildResult r = levelbuild::BuildLevel(text, "levels/s.level", "s");
    ASSERT_TRUE(r.ok) << r.error;
    const json scene = json::parse(r.scene);
    const json* gm = Named(scene["nodes"], "GameManager");
    ASSERT_NE(gm, nullptr);
    const json& c = (*gm)["components"][0];
    EXPECT_EQ(c.contains("fields") && c["fields"].value("isStagingSwitch", false), line);
  }
  EXPECT_FALSE(levelbuild::BuildLevel("level s\ngrid 1 1 1\nstaging-switch on\ncube A 0 0 0\n", "levels/s.level", "s").ok);
}

// --- refusals ---

constexpr const char* kBase = R"(level t
grid 3 1 1
cube A 0 0 0
cube B 1 0 0
side A left connector_1_out
group G 4 -5 -3
block 0 0 0 left connector_1_in
)";

TEST(LevelBuild, TheBaseDescriptionOfTheRefusalsIsAccepted) {
  levelbuild::BuildResult r = levelbuild::BuildLevel(kBase, "levels/t.level", "t");
  EXPECT_TRUE(r.ok) << r.error;
}

struct RefusalCase {
  int replaceLine;  // 0: `text` is appended as line 8; otherwise it replaces that line
  const char* text;
  const char* error;
};

TEST(LevelBuild, MistakesAreRefusedNamingTheFileAndTheLine) {
  const RefusalCase cases[] = {
      {0, "side A top hexa_in", "levels/t.level:8: unknown shape \"hexa_in\""},
      {0, "side A top NONE", "levels/t.level:8: unknown shape \"NONE\""},
      {0, "cube C 3 0 0", "levels/t.level:8: cell 3 0 0 is outside the grid 3 x 1 x 1"},
      {0, "block 0 -1 0 top new_shape_circle_in", "levels/t.level:8: cell 0 -1 0 is outside the grid 3 x 1 x 1"},
      {0, "colour red", "levels/t.level:8: unknown key \"colour\""},
      {0, "cube C 2 0 0 wobbly", "levels/t.level:8: unknown key \"wobbly\""},
      {0, "cube A 2 0 0", "levels/t.level:8: cube \"A\" is declared twice (first at line 3)"},
      {0, "cube C 1 0 0", "levels/t.level:8: cube \"B\" already stands on that cell"},
      {0, "block 0 0 0 top new_shape_square_in", "levels/t.level:8: block \"new_shape_square_in\" fits no side of the level"},
      {0, "block 0 0 0 back-left connector_1_in",
       "levels/t.level:8: a block lands on a side the camera sees (left, right or top), not back-left"},
      {0, "block 2 0 0 left connector_1_in", "levels/t.level:8: no cube stands on cell 2 0 0"},
      {0, "block 0 0 0 left connector_1_in",
       "levels/t.level:8: a block is already shaped for side left of cube \"A\" (line 7)"},
      {0, "side Z left connector_1_out", "levels/t.level:8: no cube \"Z\""},
      {0, "side A front connector_1_out",
       "levels/t.level:8: unknown face \"front\" (one of left, right, top, back-left, back-right, bottom)"},
      {0, "side A left connector_2_out", "levels/t.level:8: side left of cube \"A\" already has a shape"},
      {0, "cube C 2 0 0 in Q", "levels/t.level:8: no cube \"Q\""},
      {0, "sign A sphere 0 1 1", "levels/t.level:8: a corner is given as -1 or 1 along each axis, got 0"},
      {0, "connector A top star",
       "levels/t.level:8: unknown connector \"star\" (one of sphere, cube, triangle, plus)"},
      {0, "connector A left sphere border back-left",
       "levels/t.level:8: a border of side left faces a side next to it, not back-left"},
      {0, "connector A left sphere border", "levels/t.level:8: unknown key \"border\""},
      {0, "connector A top sphere corner at bottom", "levels/t.level:8: `at` moves a connector along its side, not towards bottom"},
      {0, "connector A top sphere border left at back-left",
       "levels/t.level:8: `at` moves a connector along its side's border, not towards back-left"},
      {0, "connector A top sphere at left at back-left",
       "levels/t.level:8: the two `at` sides of a connector lie across each other, not left and back-left"},
      {0, "connector A top sphere corner toward bottom",
       "levels/t.level:8: a connector's corner direction lies across the way it looks, not towards bottom"},
      {0, "pillar A up", "levels/t.level:8: unknown pillar \"up\" (one of left, right, front)"},
      {0, "group H 1 2", "levels/t.level:8: expected \"group NAME X Y Z [page N] [small] [shade SHADE]\""},
      {0, "group H 1 two 3", "levels/t.level:8: expected a number, got \"two\""},
      {0, "group H 1 2 3", "levels/t.level:8: group \"H\" has no block"},
      {0, "group H 1 2 3 page 2", "levels/t.level:8: page 2 comes before page 1 has a group"},
      {0, "group H 1 2 3 page -1", "levels/t.level:8: a staging page is numbered 0 to 16, got -1"},
      {0, "grid 2 2 2", "levels/t.level:8: the grid is given twice"},
      {0, "camera 0", "levels/t.level:8: the camera's size must be above 0, got 0"},
      {1, "level other", "levels/t.level:1: the level is named \"other\" but its file is named \"t\""},
      {1, "grid 3 1 1", "levels/t.level:1: a description starts with \"level NAME\""},
      {6, "block 0 0 0 left connector_1_in", "levels/t.level:6: a block belongs to a group: \"group NAME X Y Z\" comes first"},
      {0, "block-sign sphere 1 1 1", "levels/t.level:8: corner 1 1 1 is not on side left, where the block rests"},
      {0, "block-sign star -1 1 1", "levels/t.level:8: unknown sign \"star\" (one of sphere, cube, triangle)"},
      {0, "block-connector plus back-left",
       "levels/t.level:8: a border of a block on side left faces a side next to it, not back-left"},
      {0, "block-edge left", "levels/t.level:8: a border of a block on side left faces a side next to it, not left"},
      {6, "block-edge top", "levels/t.level:6: \"block-edge\" marks the block before it: \"block X Y Z FACE SHAPE\" comes first"},
      {0, "group H 1 2 3\nblock 0 0 0 left connector_1_in",
       "levels/t.level:9: the block's cells meet those of the block for the same side at line 7"},
      {0, "pillar B left top\npillar B left", "levels/t.level:9: cube \"B\" already has a left pillar"},
      {0, "cube C 2 0 0 outer-of A", "levels/t.level:8: an outer cube stands on a cell next to its parent's, and \"A\" is not next to it"},
      {4, "cube B 1 0 0 outer-of A\ncube C 2 0 0 outer-of B",
       "levels/t.level:5: cube \"B\" is itself an outer cube: an outer cube hangs on a plain cube"},
      {0, "cube C 2 0 0 outer-of B\nsign B cube 1 1 1",
       "levels/t.level:9: cube \"B\" carries an outer cube: a cube with marks turns its root, which would carry it round"},
      {0, "sign B cube 1 1 1\ncube C 2 0 0 outer-of B",
       "levels/t.level:9: cube \"B\" has marks: a cube with marks turns its root, which would carry its outer cube round"},
      {4, "cube B 1 0 0 outer-of A\ncube C 2 0 0 in A", "levels/t.level:5: cube \"A\" has or is an outer cube: it heads no family"},
      {0, "cube C 2 0 0 in A outer-of B", "levels/t.level:8: an outer cube hangs on its parent cube, in no family"},
      {0, "rotator R 1 0 0 A", "levels/t.level:8: cube \"B\" stands on that cell: the button stands on a cell of its own"},
      {0, "rotator R 2 0 0", "levels/t.level:8: expected \"rotator NAME X Y Z CUBE [CUBE ...]\""},
      {0, "rotator R 2 0 0 A\ncube C 2 0 0", "levels/t.level:9: rotator \"R\" stands on that cell (line 8)"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> lines;
    std::istringstream in(kBase);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (c.replaceLine == 0) lines.push_back(c.text);
    else lines[c.replaceLine - 1] = c.text;
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    levelbuild::BuildResult r = levelbuild::BuildLevel(text, "levels/t.level", "t");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.scene.empty());
  }
}

// The cells of this straight bar meet those of the half-ring plate as both are drawn, and miss them
// once the side is turned a quarter: a cube's turn can bring the side round, so the block fits.
TEST(LevelBuild, ABlockFitsASideThatATurnBringsRound) {
  const std::string text =
      "level t\ngrid 1 1 1\ncube A 0 0 0\nside A right new_shape_circle_2_half_out\ngroup G 4 -5 -3\n"
      "block 0 0 0 left connectors_short_logo_line_in\n";
  levelbuild::BuildResult r = levelbuild::BuildLevel(text, "levels/t.level", "t");
  EXPECT_TRUE(r.ok) << r.error;
}

// A comment or a blank line still counts as a line, so the numbers are the author's.
TEST(LevelBuild, LineNumbersCountCommentsAndBlankLines) {
  levelbuild::BuildResult r = levelbuild::BuildLevel("# intro\n\nlevel t   # name\ngrid 1 1 1\n\ncube A 0 0 0 # ok\nside A top hexa_in\n",
                                                     "levels/t.level", "t");
  EXPECT_EQ(r.error, "levels/t.level:7: unknown shape \"hexa_in\"");
}

// --- the command ---

using Outcome = testsupport::ProgramOutcome;

Outcome RunCommand(const std::vector<std::string>& args) { return testsupport::RunProgram(QT_LEVEL_BUILD, args); }

TEST(LevelBuildCommand, BadArgumentsExitTwo) {
  testsupport::TempFolder content;
  fs::create_directories(content.path() / "levels");
  const std::string dir = content.path().string();
  const std::vector<std::vector<std::string>> cases = {
      {"--content", dir},                       // no description
      {"--content", dir, "--frobnicate", "t"},  // unknown option
      {"--content", dir, "missing"},            // no such description
      {"--content", dir, "--all", "t"},         // both
      {"--content"},                            // no folder
      {"--content", (content.path() / "nowhere").string(), "t"},
  };
  for (const auto& args : cases) {
    Outcome o = RunCommand(args);
    EXPECT_EQ(o.status, 2) << args.back();
    EXPECT_NE(o.err.find("level_build: "), std::string::npos) << o.err;
  }
}

TEST(LevelBuildCommand, WritesScenesRefusesMistakesAndChecks) {
  testsupport::TempFolder content;
  const std::string dir = content.path().string();
  Write(content.path() / "levels" / "t.level", kBase);
  Write(content.path() / "levels" / "u.level", std::string(kBase) + "side A top hexa_in\n");

  Outcome bad = RunCommand({"--content", dir, "u"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "levels/u.level:8: unknown shape \"hexa_in\"\n");
  EXPECT_FALSE(fs::exists(content.path() / "scenes" / "u.json"));

  EXPECT_EQ(RunCommand({"--content", dir, "--check", "t"}).status, 1) << "no scene yet";
  Outcome good = RunCommand({"--content", dir, "t"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(ReadAll(content.path() / "scenes" / "t.json"), levelbuild::BuildLevel(kBase, "levels/t.level", "t").scene);
  Outcome check = RunCommand({"--content", dir, "--check", "t"});
  EXPECT_EQ(check.status, 0) << check.err;
  Write(content.path() / "scenes" / "t.json", "{}\n");
  check = RunCommand({"--content", dir, "--check", "t"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err, "scenes/t.json: differs from what levels/t.level gives\n");
  EXPECT_EQ(ReadAll(content.path() / "scenes" / "t.json"), "{}\n") << "--check writes nothing";

  // --all builds every description and reports each refusal; the good one is still written.
  Outcome all = RunCommand({"--content", dir, "--all"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.err, "levels/u.level:8: unknown shape \"hexa_in\"\n");
  EXPECT_EQ(ReadAll(content.path() / "scenes" / "t.json"), levelbuild::BuildLevel(kBase, "levels/t.level", "t").scene);
}


// A block's marks come to rest where the description puts them: a sign on its cube's corner 0.125
// out, its ray along the side's outward axis; a connector on the middle of the border, its plate
// facing across it; an edge piece along the border, its seam ray running across the cube's edge.
// Blocks of two groups may share a side whose cells they split.
TEST(LevelBuild, BlockMarksRestOnTheirCornersAndBorders) {
  const std::string text =
      "level t\ngrid 2 1 1\ncube A 0 0 0\ncube B 1 0 0\nside A top connectors_short_logo_third_out\nside B left new_shape_circle_out\n"
      "pillar A front top\n"
      "group G 0 -6 0\nblock 1 0 0 left new_shape_circle_in\nblock 0 0 0 top connectors_short_logo_second_in\n"
      "block-sign cube -1 1 -1\nblock-connector sphere back-left\nblock-edge left\n"
      "group H 3 -6 0\nblock 0 0 0 top connectors_short_logo_line_in\n";
  levelbuild::BuildResult r = levelbuild::BuildLevel(text, "levels/t.level", "t");
  ASSERT_TRUE(r.ok) << r.error;
  const json scene = json::parse(r.scene);
  const json* staging = Named(scene["nodes"], "Staging");
  ASSERT_NE(staging, nullptr);
  const json* g = Named((*staging)["children"], "G");
  const json* h = Named((*staging)["children"], "H");
  ASSERT_TRUE(g && h);
  // G's first block rests 0.125 out of B's left wall; the group moves rigidly, so the second block
  // rests at its place in the group plus that shift.
  const engine::Vec3 shift = engine::Vec3(3.25f - 1.625f, 0, 0) - V3((*g)["position"]);
  const json* top = Named((*g)["children"], "Klocek_2");
  ASSERT_NE(top, nullptr);
  const engine::Vec3 topAt = V3((*g)["position"]) + V3((*top)["position"]) + shift;
  ExpectNear(topAt, {0, 1.625f, 0}, "the top block rests 0.125 above A's top");
  const engine::Quat topRot = Rot(*top);
  auto worldOf = [&](const json& mark, engine::Vec3& at, engine::Quat& rot) {
    at = topAt + engine::Rotate(topRot, V3(mark["position"]));
    rot = engine::Mul(topRot, Rot(mark));
  };
  engine::Vec3 at;
  engine::Quat rot;

  const json* sign = Named((*top)["children"], "Sign_LTF");
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ((*sign)["prefab"], "CornerSignCube");
  EXPECT_EQ((*sign)["overrides"][":KostkaCornerScript.neverCollide"], true);
  worldOf(*sign, at, rot);
  ExpectNear(at, {-1.5f, 1.625f, -1.5f}, "the sign stands over A's corner -1 1 -1");
  ExpectNear(engine::Rotate(rot, {1, 0, 0}), {0, 1, 0}, "its ray runs along the top's outward axis");

  const json* connector = Named((*top)["children"], "Connector_SideBehindLeft");
  ASSERT_NE(connector, nullptr);
  EXPECT_EQ((*connector)["overrides"][":PairConnectorScript.pairType"], "SPHERE");
  worldOf(*connector, at, rot);
  ExpectNear(at, {1.5f, 1.625f, 0}, "the connector stands on the border towards back-left");
  ExpectNear(engine::Rotate(rot, {0, 1, 0}), {1, 0, 0}, "its plate faces across the border");

  const json* edge = Named((*top)["children"], "Edge_SideLeft");
  ASSERT_NE(edge, nullptr);
  worldOf(*edge, at, rot);
  ExpectNear(at, {-1.5f, 1.625f, 0}, "the edge piece lies along the border towards left");
  const float half = std::sqrt(0.5f);
  ExpectNear(engine::Rotate(rot, {1, 0, 0}), {-half, -half, 0}, "its seam ray runs across the cube's edge");
  ExpectNear(engine::Rotate(rot, {0, 0, 1}) * engine::Rotate(rot, {0, 0, 1}), {0, 0, 1}, "along the edge");
  // A left-wall block's edge towards the top would lie at (-1.625, 1.5, 0): the seam ray, 0.25
  // either way of the piece, reaches it.
  const engine::Vec3 other(-1.625f, 1.5f, 0);
  const engine::Vec3 toOther = other - at;
  const engine::Vec3 across = engine::Rotate(rot, {1, 0, 0});
  EXPECT_LT(std::fabs(engine::Dot(toOther, across)), 0.25f);
  ExpectNear(toOther - across * engine::Dot(toOther, across), {0, 0, 0}, "on the seam ray's line");

  // H's block shares A's top with G's second block, whose cells it misses.
  const json* shared = Named((*h)["children"], "Klocek_1");
  ASSERT_NE(shared, nullptr);
  ExpectNear(engine::Rotate(Rot(*shared), {0, 0, 1}), {0, -1, 0}, "shaped for a top");

  const json* level = Named(scene["nodes"], "Level");
  ASSERT_NE(level, nullptr);
  const json* a = Named((*level)["children"], "A");
  ASSERT_NE(a, nullptr);
  const json* pillar = Named((*Named((*a)["children"], "Marks"))["children"], "Pillar_FRONT");
  ASSERT_NE(pillar, nullptr);
  EXPECT_EQ((*pillar)["prefab"], "PillarMark");
  EXPECT_EQ((*pillar)["overrides"][":PillarScript.pillarType"], "FRONT");
  ExpectNear(V3((*pillar)["position"]), {0, 1.5f, 0}, "the pillar mark stands on the top");
}

// Each pillar kind keeps its own silhouette on the mark's column and on the cap of a block of that
// kind, the column as long as the prefab's round one, so that the kinds can be told apart.
TEST(LevelBuild, PillarKindsShowTheirOwnSilhouette) {
  struct Case {
    const char* kind;
    const char* type;
    const char* mesh;       // nullptr: the prefab's own (round) column
    double columnLength;    // the column's length scale
    double capDepth;        // the cap's scale through the block
  };
  const Case cases[] = {
      {"left", "LEFT", nullptr, 0.45, 0.2},
      {"right", "RIGHT", "Cube", 0.9, 0.4},
      {"front", "FRONT", "Sphere", 0.9, 0.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string text = std::string("level t\ngrid 1 1 1\ncube A 0 0 0 one-side\nside A left new_shape_circle_out\n") +
                             "pillar A " + c.kind + " left\ngroup G 0 -6 0\nblock 0 0 0 left new_shape_circle_in pillar " +
                             c.kind + "\n";
    levelbuild::BuildResult r = levelbuild::BuildLevel(text, "levels/t.level", "t");
    ASSERT_TRUE(r.ok) << r.error;
    const json scene = json::parse(r.scene);
    const json* a = Named((*Named(scene["nodes"], "Level"))["children"], "A");
    ASSERT_NE(a, nullptr);
    const json* mark = Named((*Named((*a)["children"], "Marks"))["children"], std::string("Pillar_") + c.type);
    ASSERT_NE(mark, nullptr);
    const json& overrides = (*mark)["overrides"];
    if (c.mesh) {
      EXPECT_EQ(overrides["Column"]["MeshFilter"]["mesh"], c.mesh);
      EXPECT_NEAR(overrides["Column"]["scale"][1].get<double>(), c.columnLength, 1e-6);
    } else {
      EXPECT_FALSE(overrides.contains("Column")) << "the round kind keeps the prefab's column";
    }
    const json* block = Named((*Named((*Named(scene["nodes"], "Staging"))["children"], "G"))["children"], "Klocek_1");
    ASSERT_NE(block, nullptr);
    const json* cap = Named((*block)["children"], "PillarCap");
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ((*cap)["components"][0]["fields"]["mesh"], c.mesh ? c.mesh : "Cylinder");
    EXPECT_NEAR((*cap)["scale"][1].get<double>(), c.capDepth, 1e-6);
  }
}

// --- generated levels played through the headless runner ---

// Plays a generated description: one drag of `group`'s first block, dropped 30 pixels below the
// centre of `side` (where the grab holds the block), and hands back the dump.
scenario::Dump PlayDrop(const std::string& description, const std::string& group, const std::string& side) {
  levelbuild::BuildResult r = levelbuild::BuildLevel(description, "levels/t.level", "t");
  EXPECT_TRUE(r.ok) << r.error;
  if (!r.ok) return {};
  testsupport::TempFolder folder;
  const fs::path scene = folder.path() / "t.json";
  Write(scene, r.scene);
  const json drop = {{"node", side}, {"offset", {0.0, -30.0 / 720}}};
  const json events = json::array(
      {{{"at", 1.0}, {"drag", {{"from", {{"node", "Staging/" + group + "/Klocek_1/Click"}}}, {"to", drop}, {"duration", 0.4}}}}});
  const scenario::ScenarioResult run = scenario::RunEvents(scene.string(), events, 2.5);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.dump;
}

int CueCount(const scenario::Dump& d, const std::string& cue) {
  int n = 0;
  for (const scenario::CueCall& c : d.Cues()) n += c.cue == cue;
  return n;
}

// A generated block is refused by a side whose cells its own meet, and lands on one whose cells it
// misses: the cells of shape pieces keep their depth however far the plate is stretched.
TEST(LevelBuildPlay, AGeneratedBlockLandsOnlyWhereItsCellsMissTheSides) {
  struct Case {
    const char* sideShape;
    bool lands;
  } cases[] = {{"new_shape_circle_out", true}, {"new_shape_x_out", false}, {"new_shape_triangle_out", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sideShape);
    const std::string text = std::string("level t\ngrid 1 1 1\ncamera 7 at 0 -1.5 0\ncube A 0 0 0\nside A left ") +
                             c.sideShape + "\nside A top new_shape_circle_out\ngroup G 0 -6 0\nblock 0 0 0 left new_shape_circle_in\n";
    const scenario::Dump d = PlayDrop(text, "G", "Level/A/Rotator/SideLeft");
    ASSERT_FALSE(d.Empty());
    EXPECT_EQ(d.Node("Level/A/Rotator/Klocek_1") != nullptr, c.lands);
    EXPECT_EQ(d.Node("Staging/G/Klocek_1") != nullptr, !c.lands);
    EXPECT_EQ(CueCount(d, "KLOCEK_DENY_MOVE"), c.lands ? 0 : 1) << "a refused placement check";
  }
}

// With `plain-corners` a block's sign-less corners refuse a cube sign they come to rest on, on a
// wall across the cube sign's ray (left) and along it (top); a corner the block's own sign holds
// does not count, and a corner off the block's side never meets the cube sign.
TEST(LevelBuildPlay, PlainCornersRefuseACubeSignTheyCover) {
  struct Case {
    const char* name;
    bool plainCorners;
    const char* face;
    const char* cubeSign;   // corner of cube A's sphere sign
    const char* blockSign;  // the block's sphere sign, or ""
    bool lands;
  } cases[] = {
      {"left wall over the sign", true, "left", "-1 1 1", "", false},
      {"top over the sign", true, "top", "-1 1 1", "", false},
      {"the sign off the block's side", true, "left", "1 1 1", "", true},
      {"the block's own sign holds that corner", true, "left", "-1 1 1", "-1 1 1", true},
      {"without plain corners", false, "left", "-1 1 1", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = std::string("level t\ngrid 1 1 1\ncamera 7 at 0 -1.5 0\n") + (c.plainCorners ? "plain-corners\n" : "") +
                       "cube A 0 0 0\nside A " + c.face + " new_shape_circle_out\nsign A sphere " + c.cubeSign +
                       "\ngroup G 0 -6 0\nblock 0 0 0 " + c.face + " new_shape_circle_in\n";
    if (*c.blockSign) text += std::string("block-sign sphere ") + c.blockSign + "\n";
    const std::string side = std::string("Level/A/Rotator/") + (std::string(c.face) == "top" ? "SideTop" : "SideLeft");
    const scenario::Dump d = PlayDrop(text, "G", side);
    ASSERT_FALSE(d.Empty());
    EXPECT_EQ(d.Node("Level/A/Rotator/Klocek_1") != nullptr, c.lands);
    EXPECT_EQ(CueCount(d, "KLOCEK_DENY_MOVE"), c.lands ? 0 : 1);
  }
}

// Runs a generated description with `events` for `seconds` and hands back the dump.
scenario::Dump Play(const std::string& description, const json& events, double seconds) {
  levelbuild::BuildResult r = levelbuild::BuildLevel(description, "levels/t.level", "t");
  EXPECT_TRUE(r.ok) << r.error;
  if (!r.ok) return {};
  testsupport::TempFolder folder;
  const fs::path scene = folder.path() / "t.json";
  Write(scene, r.scene);
  const scenario::ScenarioResult run = scenario::RunEvents(scene.string(), events, seconds);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.dump;
}

// A waiting block keeps a level from finishing as soon as it starts (a level without blocks is solved).
constexpr const char* kWaitingBlock = "side P right new_shape_square_out\ngroup G 0 -6 0\nblock 1 0 0 right new_shape_square_in\n";

// A generated outer cube turns by the side away from its parent: a drag to the right on its top
// turns it about up, where a plain cube's top would turn about z, and its parent stays as it was.
// A generated rotator button's press takes the turntable's cube a quarter turn round the button.
TEST(LevelBuildPlay, AGeneratedOuterCubeAndRotatorTurnAsTheGameTurnsThem) {
  const json drag = json::array({{{"at", 1.7},
                                  {"drag",
                                   {{"from", {{"node", "Level/P/O/Rotator/SideTop"}}},
                                    {"to", {{"node", "Level/P/O/Rotator/SideTop"}, {"offset", {0.12, 0.0105}}}},
                                    {"duration", 0.3}}}}});
  const scenario::Dump outer = Play(std::string("level t\ngrid 2 1 1\ncube P 1 0 0\ncube O 0 0 0 outer-of P\n") + kWaitingBlock, drag, 3.2);
  ASSERT_FALSE(outer.Empty());
  const json* o = outer.Fields("Level/P/O", "KostkaScript");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->at("detectedRotationAxis"), "Y_RIGHT");
  const json* turned = outer.Node("Level/P/O/Rotator");
  const json* parent = outer.Node("Level/P/Rotator");
  ASSERT_TRUE(turned && parent);
  EXPECT_GT(engine::Angle(scenario::Dump::Rotation(*turned) * engine::vec3::forward, engine::vec3::forward), 80.0f);
  EXPECT_LT(engine::Angle(scenario::Dump::Rotation(*parent) * engine::vec3::forward, engine::vec3::forward), 0.5f);

  const json press = json::array({{{"at", 1.7}, {"tap", {{"node", "Level/SpinButton"}}}}});
  const scenario::Dump spun =
      Play(std::string("level t\ngrid 4 1 1\ncube P 1 0 0\ncube C 2 0 0\nrotator Spin 3 0 0 C\n") + kWaitingBlock, press, 2.5);
  ASSERT_FALSE(spun.Empty());
  const json* c = spun.Node("Level/Spin/C");
  ASSERT_NE(c, nullptr);
  ExpectNear(scenario::Dump::Position(*c), {9.75f, 0, 3.25f}, "a quarter turn round the button");
}

// A cube's connector on the border of its side looks across the border, so a block that lands on
// the neighbouring cube's side with a partner on its facing border pairs with it; the same
// connector at the side's centre looks out of the side and finds nothing.
TEST(LevelBuildPlay, ABorderConnectorPairsWithABlockAcrossTheSeam) {
  struct Case {
    const char* connector;
    const char* node;
    bool connected;
  } cases[] = {{"connector A right sphere border back-left", "Level/A/Marks/Connector_SideRight_SideBehindLeft", true},
               {"connector A right sphere", "Level/A/Marks/Connector_SideRight", false},
               {"connector A right cube border back-left", "Level/A/Marks/Connector_SideRight_SideBehindLeft", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connector);
    const std::string text = std::string("level t\ngrid 2 1 1\ncamera 7 at 1.6 -1.5 -0.6\ncube A 0 0 0\ncube B 1 0 0\n") +
                             "side B right new_shape_square_out\n" + c.connector +
                             "\ngroup G 1.2 -4.4 -4.2\nblock 1 0 0 right new_shape_square_in\nblock-connector sphere left\n";
    const scenario::Dump d = PlayDrop(text, "G", "Level/B/Rotator/SideRight");
    ASSERT_FALSE(d.Empty());
    ASSERT_NE(d.Node("Level/B/Rotator/Klocek_1"), nullptr) << "the block landed";
    for (const std::string path : {std::string(c.node), std::string("Level/B/Rotator/Klocek_1/Connector_SideLeft")}) {
      SCOPED_TRACE(path);
      const json* pc = d.Fields(path, "PairConnectorScript");
      ASSERT_NE(pc, nullptr);
      EXPECT_EQ(pc->at("isConnectedOuter").get<bool>(), c.connected);
    }
  }
}

// A corner connector pairs on the grid only as placed with `at` and `toward`: in the back corner of
// A's top, its corner direction towards B, it meets B's connector moved along B's front top edge
// level with it, and a connector low on the wall of C (one step up) round the inner corner, whose
// side rays must run up and down to find it. Leaving out any one of those words breaks a direction.
TEST(LevelBuildPlay, ACornerConnectorPairsInBothDirectionsOnlyAsPlaced) {
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    const char* c;
    bool outer;     // A's connector, in its main direction
    bool corner;    // A's connector, in its corner direction (and B's partner)
    bool cPartner;  // C's partner (A's scans light A's main direction even when C cannot answer)
  } cases[] = {
      {"as placed", "toward back-right", "at back-left", "toward back-right", true, true, true},
      {"A's connector in its side's rotation", "", "at back-left", "toward back-right", false, false, false},
      {"B's partner at the middle of its edge", "toward back-right", "", "toward back-right", true, false, true},
      {"C's side rays along the seam", "toward back-right", "at back-left", "", true, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string text = std::string("level t\ngrid 2 2 2\ncamera 7 at 1.6 0.6 0.8\ncube A 0 0 0\ncube B 0 0 1\ncube C 1 1 0\n") +
                             "connector A top cube corner at back-left at back-right " + k.a + "\n" +
                             "connector B top cube border right " + k.b + "\n" +
                             "connector C left cube at bottom at back-right " + k.c + "\n" +
                             "side A left new_shape_square_out\ngroup G -3.4 -2.6 -3.2\nblock 0 0 0 left new_shape_square_in\n";
    const scenario::Dump d = Play(text, json::array(), 2.0);
    ASSERT_FALSE(d.Empty());
    const std::string corner = "Level/A/Marks/Connector_SideTop_SideBehindLeft_SideBehindRight";
    const json* pc = d.Fields(corner, "PairConnectorScript");
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->at("isConnectedOuter").get<bool>(), k.outer);
    EXPECT_EQ(pc->at("isConnectedCorner").get<bool>(), k.corner);
    const std::string b = std::string("Level/B/Marks/Connector_SideTop_SideRight") + (*k.b ? "_SideBehindLeft" : "");
    const json* partner = d.Fields(b, "PairConnectorScript");
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(partner->at("isConnected").get<bool>(), k.corner) << "B's partner lights with the corner direction";
    const json* wall = d.Fields("Level/C/Marks/Connector_SideLeft_SideBottom_SideBehindRight", "PairConnectorScript");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->at("isConnectedOuter").get<bool>(), k.cPartner);
  }
}

}  // namespace
