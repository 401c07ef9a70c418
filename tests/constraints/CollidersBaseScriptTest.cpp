// Collider layouts: the flags of the cells in child order, their layout files and log lines, the
// inverse, applying a layout, the names that are refused, and the side's own layout.
#include "constraints/CollidersBaseScript.h"

#include "constraints/Serializer.h"
#include "cubes/SideScript.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "support/LayoutFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace engine;
using testsupport::BuildLayout;
using testsupport::ShapeKind;

namespace {

using Layout = std::vector<std::int32_t>;

struct LayoutWorld {
  World world;
  testsupport::TempFolder data;
  LayoutWorld() { world.MakeCurrent(); }

  std::optional<Layout> Saved(const std::string& name) const { return Serializer::Load(name, data.path()).data; }
  Layout Flags(const CollidersBaseScript& base) const { return base.GetLayout(); }
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(data.path()))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), data.path()).string());
    return files;
  }
};

const Layout kShape = {1, 0, 1, 1, 0, 0, 1};
const Layout kComplement = {0, 1, 0, 0, 1, 1, 0};

TEST(CollidersBaseScript, SavesTheCellsFlagsInChildOrderUnderTheMeshName) {
  struct Case {
    ShapeKind kind;
    const char* log;
  } cases[] = {
      {ShapeKind::Block, "aaa Serialize normal name: connector_1_in"},
      {ShapeKind::CubeSide, "bbb Serialize normal CUBE name: connector_1_in"},
  };
  for (const Case& c : cases) {
    LayoutWorld w;
    auto built = BuildLayout(w.world, c.kind, "connector_1_in", kShape);
    // During play the base is off: its cells still count by their own flags.
    built.base->GetNode()->SetActive(false);
    ASSERT_TRUE(built.base->SerializeNormal(w.data.path()));
    EXPECT_EQ(w.Saved("connector_1_in"), kShape);
    EXPECT_EQ(w.world.LogLines(), std::vector<std::string>{c.log});
  }
}

TEST(CollidersBaseScript, AnEmptyBaseSavesALayoutOfLengthZero) {
  LayoutWorld w;
  auto built = BuildLayout(w.world, ShapeKind::Block, "shape_1_in", {});
  ASSERT_TRUE(built.base->SerializeNormal(w.data.path()));
  const auto saved = w.Saved("shape_1_in");
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(saved->empty());
}

TEST(CollidersBaseScript, SavesTheComplementUnderTheOutName) {
  struct Case {
    ShapeKind kind;
    const char* meshName;
    const char* fileName;
    const char* log;
  } cases[] = {
      {ShapeKind::Block, "connector_1_in", "connector_1_out", "aaa Serialize inversed name: connector_1_out"},
      {ShapeKind::CubeSide, "connector_1_in", "connector_1_out", "bbb aSerialize inversed name: connector_1_out"},
      // Every "_in" is replaced.
      {ShapeKind::Block, "a_in_b_in", "a_out_b_out", "aaa Serialize inversed name: a_out_b_out"},
  };
  for (const Case& c : cases) {
    LayoutWorld w;
    auto built = BuildLayout(w.world, c.kind, c.meshName, kShape);
    ASSERT_TRUE(built.base->SerializeNormal(w.data.path()));
    ASSERT_TRUE(built.base->SerializeInvert(w.data.path()));
    const auto in = w.Saved(c.meshName);
    const auto out = w.Saved(c.fileName);
    ASSERT_TRUE(in && out) << c.meshName;
    ASSERT_EQ(out->size(), in->size());
    for (std::size_t i = 0; i < in->size(); ++i) EXPECT_EQ((*out)[i], 1 - (*in)[i]) << c.meshName << " cell " << i;
    EXPECT_EQ(w.world.LogLines().back(), c.log);
    // Inverting changes no cell.
    EXPECT_EQ(w.Flags(*built.base), kShape);
  }
}

TEST(CollidersBaseScript, NamesThatCouldLeaveTheLayoutFolderAreRefusedWithALogLine) {
  const char* names[] = {"../escape_in", "Resources/other_in", "/tmp/abs_in", "shape.in", "", "spaced _in"};
  for (const char* name : names) {
    for (bool invert : {false, true}) {
      LayoutWorld w;
      // The data folder sits one level down, so a name that climbs out would still land in the
      // temporary folder and be seen.
      const fs::path dataFolder = w.data.path() / "data";
      auto built = BuildLayout(w.world, ShapeKind::Block, name, kShape);
      const bool saved = invert ? built.base->SerializeInvert(dataFolder) : built.base->SerializeNormal(dataFolder);
      EXPECT_FALSE(saved) << name;
      EXPECT_TRUE(w.Files().empty()) << name;
      ASSERT_EQ(w.world.LogLines().size(), 1u) << name;
      EXPECT_EQ(w.world.LogLines()[0].rfind("Collider layout not saved: \"", 0), 0u) << w.world.LogLines()[0];
    }
  }
}

TEST(CollidersBaseScript, TheInverseOfANameWithoutInIsRefusedSoTheShapesOwnLayoutStays) {
  LayoutWorld w;
  auto built = BuildLayout(w.world, ShapeKind::CubeSide, "final_level_a", kShape);
  ASSERT_TRUE(built.base->SerializeNormal(w.data.path()));
  EXPECT_FALSE(built.base->SerializeInvert(w.data.path()));
  EXPECT_EQ(w.Saved("final_level_a"), kShape);
  EXPECT_EQ(w.Files().size(), 1u);
  EXPECT_EQ(w.world.LogLines().back(),
            "Collider layout not saved: final_level_a has no \"_in\", so its inverse has no name of its own");
}

TEST(CollidersBaseScript, ABaseWhoseParentCarriesNoShapeSavesNothing) {
  LayoutWorld w;
  auto built = BuildLayout(w.world, ShapeKind::None, "", kShape);
  EXPECT_FALSE(built.base->SerializeNormal(w.data.path()));
  EXPECT_FALSE(built.base->SerializeInvert(w.data.path()));
  EXPECT_TRUE(w.Files().empty());
  EXPECT_EQ(w.world.LogLines(), std::vector<std::string>(2, "Collider layout not saved: the parent of Base carries no shape piece"));
}

TEST(CollidersBaseScript, InverseByMakesTheComplementOfAnotherLayout) {
  LayoutWorld w;
  auto original = BuildLayout(w.world, ShapeKind::Block, "shape_1_in", kShape);
  auto target = BuildLayout(w.world, ShapeKind::CubeSide, "shape_1_out", Layout(kShape.size(), 1));
  ASSERT_TRUE(target.base->InverseBy(*original.base));
  EXPECT_EQ(w.Flags(*target.base), kComplement);
  EXPECT_EQ(w.Flags(*original.base), kShape);
  EXPECT_TRUE(w.world.LogLines().empty());
}

TEST(CollidersBaseScript, LayoutsOfAnotherCellCountChangeNothingAndSaySo) {
  LayoutWorld w;
  auto built = BuildLayout(w.world, ShapeKind::Block, "shape_1_in", kShape);
  auto shorter = BuildLayout(w.world, ShapeKind::Block, "shape_2_in", {1, 1});
  auto longer = BuildLayout(w.world, ShapeKind::Block, "shape_3_in", Layout(kShape.size() + 1, 1));

  EXPECT_FALSE(built.base->InverseBy(*shorter.base));
  EXPECT_FALSE(built.base->InverseBy(*longer.base));
  EXPECT_FALSE(built.base->SetActiveColliders({0, 1}));
  EXPECT_FALSE(built.base->SetActiveColliders(Layout(kShape.size() + 1, 0)));
  EXPECT_FALSE(shorter.base->InverseBy(*built.base));
  EXPECT_EQ(w.Flags(*built.base), kShape);
  EXPECT_EQ(w.Flags(*shorter.base), (Layout{1, 1}));
  EXPECT_EQ(w.world.LogLines(), (std::vector<std::string>{
                                    "Collider layout not inverted: Base has 2 cells, Base has 7",
                                    "Collider layout not inverted: Base has 8 cells, Base has 7",
                                    "Collider layout not applied: 2 values for the 7 cells of Base",
                                    "Collider layout not applied: 8 values for the 7 cells of Base",
                                    "Collider layout not inverted: Base has 7 cells, Base has 2",
                                }));
}

TEST(CollidersBaseScript, SetActiveCollidersSwitchesOnExactlyTheCellsMarkedOne) {
  LayoutWorld w;
  auto built = BuildLayout(w.world, ShapeKind::Block, "shape_1_in", {0, 1, 0, 1, 1, 0, 0});
  ASSERT_TRUE(built.base->SetActiveColliders({1, 0, 2, -1, 1, 0, 1}));
  EXPECT_EQ(w.Flags(*built.base), (Layout{1, 0, 0, 0, 1, 0, 1}));
  // A layout read back and applied again changes nothing.
  const Layout now = w.Flags(*built.base);
  ASSERT_TRUE(built.base->SetActiveColliders(now));
  EXPECT_EQ(w.Flags(*built.base), now);
}

TEST(CollidersBaseScript, ToggleMeshesShowsTheCellsThatAreOn) {
  LayoutWorld w;
  auto built = BuildLayout(w.world, ShapeKind::Block, "shape_1_in", kShape);
  auto renderer = [&](std::size_t i) { return built.cells[i]->GetNode()->GetComponent<MeshRenderer>(); };
  // The off cells never woke, so their renderers are as authored; they must stay so.
  built.base->GetNode()->SetActive(false);
  built.base->ToggleMeshes();
  ASSERT_EQ(built.base->colliderBase.size(), 4u);
  std::size_t listed = 0;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    if (!kShape[i]) {
      EXPECT_TRUE(renderer(i)->Enabled()) << i;
      continue;
    }
    EXPECT_EQ(built.base->colliderBase[listed++].Get(), built.cells[i]);
    EXPECT_TRUE(renderer(i)->Enabled()) << i;
  }
  built.base->ToggleMeshes();
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i]) {
      EXPECT_FALSE(renderer(i)->Enabled()) << i;
    }
  }
}

TEST(CollidersBaseScript, ASideTakesItsOwnLayoutAndSwitchesIt) {
  World world;
  world.MakeCurrent();
  Node* cube = world.CreateNode("Kostka");
  Node* rotator = world.CreateNode("Rotator", cube);
  Node* sideNode = world.CreateNode("Side", rotator);
  sideNode->SetActive(false);
  // A block standing on the side comes first in child order; its layout is not the side's.
  Node* block = world.CreateNode("Klocek", sideNode);
  Node* blockShape = world.CreateNode("Shape", block);
  blockShape->AddComponent<MiniKlocekScript>();
  Node* blockBase = world.CreateNode("Base", blockShape);
  blockBase->AddComponent<CollidersBaseScript>();
  blockBase->SetActive(false);
  Node* sideShape = world.CreateNode("Shape", sideNode);
  sideShape->AddComponent<MiniCubeOnBoxScript>();
  Node* sideBase = world.CreateNode("Base", sideShape);
  auto* layout = sideBase->AddComponent<CollidersBaseScript>();
  // Stored off, as during play.
  sideBase->SetActive(false);
  auto* side = sideNode->AddComponent<SideScript>();
  sideNode->SetActive(true);

  EXPECT_EQ(side->collidersBase.Get(), layout);
  side->ActivateCollidersBase();
  EXPECT_TRUE(sideBase->ActiveSelf());
  side->DeactivateCollidersBase();
  EXPECT_FALSE(sideBase->ActiveSelf());
  EXPECT_FALSE(blockBase->ActiveSelf());
}

}  // namespace
