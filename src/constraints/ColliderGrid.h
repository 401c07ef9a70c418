// The cell grid of the collider-base prefab (content/prefabs/CollidersBase.json), and the layouts
// that the shapes of EMeshType give on it, worked out from the shape meshes (ShapeMeshes.h).
//
// The grid lies in its shape's space: the collider base sits at its shape piece's origin,
// unturned and unscaled, and the shape plate lies on the x-z plane (-0.45 .. 0.45, never beyond
// -0.5 .. 0.5) with its top facing +y. Cells are squares of kCellSize in 12 rows of 12 from
// -kHalfExtent to +kHalfExtent in x and z, so the plate square is exactly the inner 10 x 10 cells
// and the ring around them takes what reaches further (hexagons, tabs). Child i is the cell in row
// i / 12 (rows go along +z from -z) and column i % 12 (along +x from -x), named "Cell_<row>_<col>".
// Each cell stands at y = kCellHeight, faces +y and is kCellDepth deep along its forward axis.
#pragma once

#include "engine/Math.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
struct MeshData;
}

class ColliderGrid {
 public:
  ColliderGrid() = delete;

  static constexpr int kSide = 12;
  static constexpr int kCellCount = kSide * kSide;
  static constexpr float kCellSize = 0.09f;
  static constexpr float kHalfExtent = kSide * kCellSize / 2;
  static constexpr float kCellHeight = 0.075f;
  static constexpr float kCellDepth = 0.3f;
  // Sample points per cell along x and along z; a cell is on when more than half of them lie on
  // the shape.
  static constexpr int kSamples = 4;

  static int Index(int row, int col) { return row * kSide + col; }
  // The cell's local position in the base.
  static engine::Vec3 CellPosition(int index);
  static std::string CellName(int index);

  // The cells under the top view of `mesh`: a sample point lies on the mesh when a vertical line
  // through it meets one of its triangles.
  static std::vector<std::int32_t> FootprintLayout(const engine::MeshData& mesh);
  // A shape's layout: for a name ending in "_out", the complement of its "_in" form's layout; for
  // any other name, the footprint of its "_in" form. The "_in" form is the name with "_out"
  // replaced by "_in" when that names a shape, else the named shape itself. None for a name that
  // is not a shape.
  static std::optional<std::vector<std::int32_t>> ShapeLayout(std::string_view meshName);
  static std::vector<std::int32_t> Inverse(const std::vector<std::int32_t>& layout);
  // The layout turned a quarter turn about the grid's centre (what turning a cube does to a side).
  static std::vector<std::int32_t> QuarterTurn(const std::vector<std::int32_t>& layout);
  // True when no cell is on in both layouts (over the cells both have).
  static bool Disjoint(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b);
};
