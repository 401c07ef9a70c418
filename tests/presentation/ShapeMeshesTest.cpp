// Shape names: the name of a stored mesh type (out-of-range values unset and reported once per
// world), the inset form blocks show, the resource name, and that the inset form of every shape
// is a real mesh of the family, built as an inset plate also where only the "_out" name exists.
#include "presentation/ShapeMeshes.h"

#include "engine/World.h"
#include "engine/render/MeshLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;

namespace {

std::vector<EMeshType> AllMeshTypes() {
  std::vector<EMeshType> types;
  for (int v = 0;; ++v) {
    const char* name = MeshTypeToName(static_cast<EMeshType>(v));
    if (!name || !*name) break;
    types.push_back(static_cast<EMeshType>(v));
  }
  return types;
}

TEST(ShapeNames, BlocksShowTheInsetFormOfEveryShape) {
  struct Case {
    EMeshType type;
    const char* name;
    const char* block;
  };
  const Case cases[] = {
      {EMeshType::NONE, "NONE", "NONE"},
      {EMeshType::connector_1_in, "connector_1_in", "connector_1_in"},
      {EMeshType::connector_1_out, "connector_1_out", "connector_1_in"},
      {EMeshType::connector_thin_agrafka_long_out, "connector_thin_agrafka_long_out", "connector_thin_agrafka_long_in"},
      {EMeshType::new_shape_circle_2_half_out, "new_shape_circle_2_half_out", "new_shape_circle_2_half_in"},
      {EMeshType::shape_triangle_on_circle_1_out, "shape_triangle_on_circle_1_out", "shape_triangle_on_circle_1_in"},
      {EMeshType::final_level_a, "final_level_a", "final_level_a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MeshTypeName(c.type), c.name);
    EXPECT_EQ(BlockShapeName(c.type), c.block);
    EXPECT_EQ(ShapeMeshResource(BlockShapeName(c.type)), std::string("Models/Shapes/") + c.block);
  }
}

TEST(ShapeNames, AStoredTypeOutsideTheEnumerationIsUnsetAndReportedOncePerWorld) {
  World world;
  for (int value : {196, -1, 100000}) {
    SCOPED_TRACE(value);
    const auto type = static_cast<EMeshType>(value);
    EXPECT_EQ(MeshTypeName(type, &world), "");
    EXPECT_EQ(BlockShapeName(type, &world), "");
    EXPECT_EQ(BlockShapeName(type), "") << "without a world: unset, not reported";
  }
  EXPECT_EQ(MeshTypeName(EMeshType::new_shape_x_out, &world), "new_shape_x_out");
  const std::vector<std::string> once = {"Mesh type out of range: 196", "Mesh type out of range: -1",
                                         "Mesh type out of range: 100000"};
  EXPECT_EQ(world.LogLines(), once);
  World another;
  MeshTypeName(static_cast<EMeshType>(196), &another);
  EXPECT_EQ(another.LogLines(), std::vector<std::string>{"Mesh type out of range: 196"});
}

TEST(ShapeNames, TheInsetFormOfEveryShapeIsARealMeshAndAnInsetPlate) {
  MeshLibrary library;
  std::vector<std::string> log;
  library.onLog = [&](const std::string& line) { log.push_back(line); };
  RegisterShapeMeshes(library);
  const std::vector<EMeshType> types = AllMeshTypes();
  ASSERT_EQ(types.size(), 196u);
  int outOnly = 0;
  for (EMeshType type : types) {
    if (type == EMeshType::NONE) continue;
    const std::string block = BlockShapeName(type);
    SCOPED_TRACE(block);
    EXPECT_TRUE(IsShapeName(block));
    const MeshData* mesh = library.Find(ShapeMeshResource(block));
    ASSERT_NE(mesh, nullptr);
    // Inset plates stay below the "_out" rim.
    EXPECT_LE(mesh->boundsMax.y, 0.15f + 1e-6f);
    if (MeshTypeFromName(block) == EMeshType::NONE) {
      ++outOnly;
      const MeshData& out = library.Resolve(ShapeMeshResource(MeshTypeName(type)));
      EXPECT_NE(mesh, &out);
      const bool same = mesh->positions.size() == out.positions.size() && mesh->boundsMax == out.boundsMax;
      EXPECT_FALSE(same) << "the inset form differs from the rimmed one";
    }
  }
  EXPECT_GT(outOnly, 5) << "some shapes exist only as _out";
  EXPECT_TRUE(log.empty());
  for (const char* notShape : {"NONE", "not_a_shape_in", "connector_1_out_in", "new_shape_circle_2_half", ""}) {
    SCOPED_TRACE(notShape);
    EXPECT_FALSE(IsShapeName(notShape));
  }
}

}  // namespace
