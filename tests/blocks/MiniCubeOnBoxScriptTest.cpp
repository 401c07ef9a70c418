// Mini-cubes on cube sides: the first frame (name from type, removal by "NONE", the stand-off
// from the side), the name-to-type lookup and the setters.
#include "blocks/MiniCubeOnBoxScript.h"

#include "engine/World.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 30.0f;

TEST(MiniCubeOnBoxScript, FirstFrameNamesPlacesOrRemovesThePiece) {
  const Vec3 authored{0.7f, 0.2f, -0.3f};
  struct Case {
    const char* what;
    const char* meshName;
    EMeshType meshType;
    bool fromSelector;
    const char* nameAfter;
    bool removed;
    float xAfter;
  } cases[] = {
      {"nothing set: the step ends at once", "", EMeshType::NONE, false, "", false, authored.x},
      {"the name comes from the type", "", EMeshType::shape_1_out, false, "shape_1_out", false, 0.125f},
      {"a name of its own is kept", "connector_1_out", EMeshType::shape_1_out, false, "connector_1_out", false, 0.125f},
      {"placed by the level tool", "connector_1_out", EMeshType::NONE, true, "connector_1_out", false, authored.x},
      {"NONE removes the piece whatever its type", "NONE", EMeshType::shape_1_out, false, "NONE", true, authored.x},
  };
  for (const Case& c : cases) {
    World world;
    world.MakeCurrent();
    Node* side = world.CreateNode("Side");
    Node* n = world.CreateNode("MiniCube", side);
    n->SetLocalPosition(authored);
    auto* piece = n->AddComponent<MiniCubeOnBoxScript>();
    piece->meshName = c.meshName;
    piece->meshType = c.meshType;
    piece->isMeshFromSelector = c.fromSelector;
    Handle<Node> handle(n);
    world.Step(kDt);
    if (c.removed) {
      EXPECT_FALSE(handle) << c.what;
      EXPECT_EQ(side->ChildCount(), 0u) << c.what;
      continue;
    }
    ASSERT_TRUE(handle) << c.what;
    EXPECT_EQ(piece->GetMeshName(), c.nameAfter) << c.what;
    EXPECT_EQ(n->LocalPosition().x, c.xAfter) << c.what;
    EXPECT_EQ(n->LocalPosition().y, authored.y) << c.what;
    EXPECT_EQ(n->LocalPosition().z, authored.z) << c.what;
  }
}

TEST(MiniCubeOnBoxScript, ARemovedPieceIsGoneFromSearchesWithinItsFirstFrame) {
  World world;
  world.MakeCurrent();
  Node* n = world.CreateNode("MiniCube");
  auto* piece = n->AddComponent<MiniCubeOnBoxScript>();
  piece->meshName = "NONE";
  piece->Start();
  EXPECT_FALSE(n->ActiveInHierarchy());
  EXPECT_EQ(world.FindObjectOfType<MiniCubeOnBoxScript>(), nullptr);
}

TEST(MiniCubeOnBoxScript, MeshTypeByNameIsTheExactEnumeratorName) {
  struct Case {
    const char* name;
    EMeshType type;
  } cases[] = {
      {"connector_1_in", EMeshType::connector_1_in},
      {"shape_triangle_on_circle_1_out", EMeshType::shape_triangle_on_circle_1_out},
      {"new_shape_X_2_corner_in", EMeshType::new_shape_X_2_corner_in},
      {"new_shape_x_2_corner_in", EMeshType::NONE},  // names are case-sensitive
      {"connector_1", EMeshType::NONE},
      {"connector_1_in ", EMeshType::NONE},
      {"NONE", EMeshType::NONE},
      {"", EMeshType::NONE},
  };
  World world;
  world.MakeCurrent();
  auto* piece = world.CreateNode("MiniCube")->AddComponent<MiniCubeOnBoxScript>();
  for (const Case& c : cases) {
    piece->meshName = c.name;
    EXPECT_EQ(piece->GetMeshTypeByName(), c.type) << '"' << c.name << '"';
  }
}

TEST(MiniCubeOnBoxScript, SetMeshTypeSetsTheTypeAndItsName) {
  World world;
  world.MakeCurrent();
  Node* n = world.CreateNode("MiniCube");
  auto* piece = n->AddComponent<MiniCubeOnBoxScript>();
  piece->meshName = "connector_1_out";
  piece->SetMeshType(EMeshType::plovik_out);
  EXPECT_EQ(piece->GetMeshTypes(), EMeshType::plovik_out);
  EXPECT_EQ(piece->GetMeshName(), "plovik_out");
  EXPECT_EQ(piece->GetMeshTypeByName(), EMeshType::plovik_out);
  EXPECT_EQ(piece->GetTransform(), n);
}

}  // namespace
