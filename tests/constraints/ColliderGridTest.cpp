// The collider-base grid: the shipped prefab is the grid the code describes, every shape lies on
// it, the footprint rule, "_out" layouts as exact complements, and shapes that fit (or not) when
// a block's layout meets a side's on the prefab's cells.
#include "constraints/ColliderGrid.h"

#include "blocks/MiniCubeOnBoxScript.h"
#include "blocks/MiniKlocekScript.h"
#include "constraints/ColliderBaseScript.h"
#include "constraints/CollidersBaseScript.h"
#include "engine/Collider.h"
#include "engine/Layers.h"
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "flow/Enums.h"
#include "flow/GameComponents.h"
#include "flow/LayersAndTags.h"
#include "presentation/ShapeMeshes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Layout = std::vector<std::int32_t>;

int OnCount(const Layout& layout) {
  int n = 0;
  for (auto v : layout) n += v == 1;
  return n;
}

TEST(ColliderGrid, TheShippedPrefabIsTheGrid) {
  RegisterGameComponents();
  World world;
  const SceneLoader loader(QT_CONTENT_DIR);
  std::string error;
  Node* base = loader.LoadPrefab(world, "CollidersBase", error);
  ASSERT_NE(base, nullptr) << error;
  // Switched off during play; its cells are on until a layout is applied.
  EXPECT_FALSE(base->ActiveSelf());
  EXPECT_NE(base->GetComponent<CollidersBaseScript>(), nullptr);
  ASSERT_EQ(base->ChildCount(), static_cast<std::size_t>(ColliderGrid::kCellCount));
  for (int i = 0; i < ColliderGrid::kCellCount; ++i) {
    SCOPED_TRACE(i);
    const Node* cell = base->Child(static_cast<std::size_t>(i));
    EXPECT_EQ(cell->Name(), ColliderGrid::CellName(i));
    EXPECT_TRUE(cell->ActiveSelf());
    EXPECT_EQ(cell->Tag(), LayersAndTags::Tag::COLLIDER_BASE);
    EXPECT_EQ(cell->Layer(), LayerMask::NameToLayer(LayersAndTags::Layer::COLLIDER_BASE));
    const Vec3 at = ColliderGrid::CellPosition(i);
    EXPECT_NEAR(cell->LocalPosition().x, at.x, 1e-6f);
    EXPECT_NEAR(cell->LocalPosition().y, at.y, 1e-6f);
    EXPECT_NEAR(cell->LocalPosition().z, at.z, 1e-6f);
    EXPECT_NEAR(cell->Forward().y, 1.0f, 1e-6f);
    EXPECT_NEAR(cell->LossyScale().x, ColliderGrid::kCellSize, 1e-6f);
    EXPECT_NEAR(cell->LossyScale().z, ColliderGrid::kCellDepth, 1e-6f);
    EXPECT_NE(cell->GetComponent<BoxCollider>(), nullptr);
    EXPECT_NE(cell->GetComponent<MeshRenderer>(), nullptr);
    EXPECT_NE(cell->GetComponent<ColliderBaseScript>(), nullptr);
  }
  // Neighbouring cells touch: the grid leaves no gap and no overlap.
  EXPECT_NEAR(base->Child(1)->LocalPosition().x - base->Child(0)->LocalPosition().x, ColliderGrid::kCellSize, 1e-6f);
  EXPECT_NEAR(base->Child(ColliderGrid::kSide)->LocalPosition().z - base->Child(0)->LocalPosition().z,
              ColliderGrid::kCellSize, 1e-6f);
}

TEST(ColliderGrid, EveryShapeLiesOnTheGridAndItsOutLayoutIsTheExactComplement) {
  for (int v = 1; v < 196; ++v) {
    const std::string name = MeshTypeToName(static_cast<EMeshType>(v));
    SCOPED_TRACE(name);
    MeshData mesh;
    ASSERT_TRUE(BuildShapeMesh(name, mesh));
    EXPECT_GE(mesh.boundsMin.x, -ColliderGrid::kHalfExtent);
    EXPECT_GE(mesh.boundsMin.z, -ColliderGrid::kHalfExtent);
    EXPECT_LE(mesh.boundsMax.x, ColliderGrid::kHalfExtent);
    EXPECT_LE(mesh.boundsMax.z, ColliderGrid::kHalfExtent);
    const auto layout = ColliderGrid::ShapeLayout(name);
    ASSERT_TRUE(layout.has_value());
    ASSERT_EQ(layout->size(), static_cast<std::size_t>(ColliderGrid::kCellCount));
    EXPECT_GT(OnCount(*layout), 0);
    EXPECT_LT(OnCount(*layout), ColliderGrid::kCellCount);
    if (name.ends_with("_out")) {
      const std::string in = name.substr(0, name.size() - 4) + "_in";
      if (MeshTypeFromName(in) == EMeshType::NONE) continue;
      const auto inLayout = ColliderGrid::ShapeLayout(in);
      ASSERT_TRUE(inLayout.has_value());
      for (int i = 0; i < ColliderGrid::kCellCount; ++i)
        EXPECT_EQ((*layout)[static_cast<std::size_t>(i)], 1 - (*inLayout)[static_cast<std::size_t>(i)]) << "cell " << i;
    }
  }
  EXPECT_FALSE(ColliderGrid::ShapeLayout("NONE").has_value());
  EXPECT_FALSE(ColliderGrid::ShapeLayout("connector_9_in").has_value());
}

TEST(ColliderGrid, ACellIsOnWhenMoreThanHalfOfItLiesUnderTheMesh) {
  const float c = ColliderGrid::kCellSize, h = ColliderGrid::kHalfExtent;
  // Boxes covering cells of row 0 from the left edge of the grid.
  struct Case {
    const char* what;
    float width;  // in cells
    Layout row0;  // the first cells of row 0
  } cases[] = {
      {"two whole cells", 2.0f, {1, 1, 0}},
      {"three quarters of a cell past them", 2.75f, {1, 1, 1, 0}},
      {"exactly half a cell", 2.5f, {1, 1, 0, 0}},
  };
  for (const Case& k : cases) {
    MeshBuilder b;
    b.AddBox({-h, 0, -h}, {-h + k.width * c, 0.1f, -h + c});
    const Layout layout = ColliderGrid::FootprintLayout(b.Build());
    for (std::size_t i = 0; i < k.row0.size(); ++i) EXPECT_EQ(layout[i], k.row0[i]) << k.what << ", cell " << i;
    // Nothing outside row 0.
    EXPECT_EQ(OnCount(layout), OnCount(k.row0)) << k.what;
  }
}

TEST(ColliderGrid, TheSquarePlateIsExactlyTheInnerCellsAndThinShapesStayApart) {
  const auto square = ColliderGrid::ShapeLayout("new_shape_square_in");
  ASSERT_TRUE(square.has_value());
  for (int row = 0; row < ColliderGrid::kSide; ++row) {
    for (int col = 0; col < ColliderGrid::kSide; ++col) {
      const bool inner = row > 0 && row < ColliderGrid::kSide - 1 && col > 0 && col < ColliderGrid::kSide - 1;
      EXPECT_EQ((*square)[static_cast<std::size_t>(ColliderGrid::Index(row, col))], inner ? 1 : 0) << row << ", " << col;
    }
  }
  // The grid is fine enough to tell the thin connectors (arms 0.07 wide) apart.
  std::set<Layout> seen;
  int thin = 0;
  for (int v = 1; v < 196; ++v) {
    const std::string name = MeshTypeToName(static_cast<EMeshType>(v));
    if (!name.starts_with("connectors_thin_") || !name.ends_with("_in")) continue;
    ++thin;
    seen.insert(*ColliderGrid::ShapeLayout(name));
  }
  EXPECT_GE(thin, 8);
  EXPECT_EQ(static_cast<int>(seen.size()), thin);
}

// A block's shape held in a side's shape, both with the prefab's cells.
struct FitWorld {
  World world;
  Node* templ = nullptr;
  FitWorld() {
    world.MakeCurrent();
    RegisterGameComponents();
    std::string error;
    templ = SceneLoader(QT_CONTENT_DIR).LoadPrefab(world, "CollidersBase", error);
    EXPECT_NE(templ, nullptr) << error;
  }
  template <class Piece>
  CollidersBaseScript* Shape(const std::string& meshName, float turnDegrees) {
    Node* shape = world.CreateNode("Shape");
    shape->SetLocalEulerAngles({0, turnDegrees, 0});
    shape->AddComponent<Piece>()->meshName = meshName;
    Node* base = world.Instantiate(*templ, shape);
    auto* layout = base->GetComponent<CollidersBaseScript>();
    EXPECT_TRUE(layout->SetActiveColliders(*ColliderGrid::ShapeLayout(meshName)));
    base->SetActive(true);
    return layout;
  }
  // Cells of the block that meet a cell of the side.
  int Clashes(CollidersBaseScript& block) {
    int n = 0;
    for (ColliderBaseScript* cell : block.GetNode()->GetComponentsInChildren<ColliderBaseScript>()) {
      cell->CheckCollision();
      n += cell->IsCollision();
    }
    return n;
  }
};

TEST(ColliderGrid, AShapeFitsItsOwnOutLayoutAndOthersDoNot) {
  struct Case {
    const char* block;
    const char* side;
    float turn;
    bool fits;
  } cases[] = {
      {"new_shape_circle_in", "new_shape_circle_out", 0, true},
      {"new_shape_circle_in", "new_shape_circle_out", 90, true},
      {"connector_1_in", "connector_1_out", 0, true},
      {"connector_1_in", "connector_1_out", 180, false},  // the notch on the wrong side
      {"new_shape_square_in", "new_shape_circle_out", 0, false},
      {"new_shape_circle_in", "new_shape_square_out", 0, true},  // a disc fits inside a square
      {"connectors_thin_1up_1down_1left_1right_in", "connectors_thin_2up_2down_0left_0right_out", 0, false},
  };
  for (const Case& c : cases) {
    FitWorld w;
    w.Shape<MiniCubeOnBoxScript>(c.side, 0);
    CollidersBaseScript* block = w.Shape<MiniKlocekScript>(c.block, c.turn);
    EXPECT_EQ(w.Clashes(*block) == 0, c.fits) << c.block << " turned " << c.turn << " on " << c.side;
  }
}

}  // namespace
