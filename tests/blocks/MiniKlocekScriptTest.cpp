// Block mesh pieces: the authoring step that shows a shape's "_in" mesh, and the fields a level
// stores.
#include "blocks/MiniKlocekScript.h"

#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "engine/render/MeshFilter.h"
#include "flow/GameComponents.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

TEST(MiniKlocekScript, SetNewMeshShowsTheInFormOfTheShape) {
  struct Case {
    EMeshType type;
    const char* name;
  } cases[] = {
      {EMeshType::connector_1_out, "connector_1_in"},
      {EMeshType::connector_1_in, "connector_1_in"},
      // A shape without an "_in" form still gets the replaced name.
      {EMeshType::new_shape_five_out, "new_shape_five_in"},
      {EMeshType::final_level_a, "final_level_a"},
      {EMeshType::NONE, "NONE"},
  };
  for (const Case& c : cases) {
    World world;
    world.MakeCurrent();
    Node* n = world.CreateNode("Piece");
    auto* filter = n->AddComponent<MeshFilter>();
    auto* piece = n->AddComponent<MiniKlocekScript>();
    piece->meshType = EMeshType::shape_1_in;
    piece->SetNewMesh(c.type);
    EXPECT_EQ(piece->GetMeshName(), c.name);
    EXPECT_EQ(filter->MeshName(), std::string("Models/Shapes/") + c.name);
    EXPECT_EQ(world.LogLines(), std::vector<std::string>{std::string("Set mesh to: ") + c.name});
    // The type stays what it was.
    EXPECT_EQ(piece->GetMeshTypes(), EMeshType::shape_1_in);
  }
}

TEST(MiniKlocekScript, SettersTouchOnlyTheirOwnField) {
  World world;
  world.MakeCurrent();
  Node* n = world.CreateNode("Piece");
  auto* filter = n->AddComponent<MeshFilter>();
  filter->SetMesh("Models/Shapes/shape_1_in");
  auto* piece = n->AddComponent<MiniKlocekScript>();
  piece->meshName = "shape_1_in";
  piece->SetMeshType(EMeshType::new_shape_x_in);
  piece->SetIsSelected(true);
  EXPECT_EQ(piece->GetMeshTypes(), EMeshType::new_shape_x_in);
  EXPECT_EQ(piece->GetMeshName(), "shape_1_in");
  EXPECT_EQ(filter->MeshName(), "Models/Shapes/shape_1_in");
  EXPECT_TRUE(piece->isSelected);
  EXPECT_EQ(piece->GetTransform(), n);
  piece->LoadCollidersBase();
  piece->ChangeMeshInEditor();
  EXPECT_EQ(piece->GetMeshName(), "shape_1_in");
  EXPECT_TRUE(world.LogLines().empty());
}

TEST(MiniKlocekScript, LevelsStoreItsFieldsByName) {
  RegisterGameComponents();
  World world;
  Scene& holder = world.CreateHolderScene("level");
  const SceneLoader loader(QT_CONTENT_DIR);
  std::string error;
  ASSERT_TRUE(loader.LoadSceneText(world, holder, R"({"format": 1, "nodes": [{"name": "Piece", "tag": "MiniKlocek",
      "components": [{"type": "MiniKlocekScript", "fields": {"isSelected": true, "isInMeshConnector": true,
      "isConnectorSecond": true, "meshName": "connector_2_in", "meshType": "connector_2_out"}}]}]})",
                                   "level.json", error))
      << error;
  auto* piece = holder.Roots()[0]->GetComponent<MiniKlocekScript>();
  ASSERT_NE(piece, nullptr);
  EXPECT_TRUE(piece->isSelected && piece->isInMeshConnector && piece->isConnectorSecond);
  EXPECT_EQ(piece->GetMeshName(), "connector_2_in");
  EXPECT_EQ(piece->GetMeshTypes(), EMeshType::connector_2_out);
}

}  // namespace
