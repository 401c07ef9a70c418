// The collider-base grid and the shapes' layouts from their meshes' top view.
#include "constraints/ColliderGrid.h"

#include "engine/render/MeshLibrary.h"
#include "flow/Enums.h"
#include "presentation/ShapeMeshes.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether the top view of triangle (a, b, c) holds (x, z), edges included.
bool Covers(engine::Vec3 a, engine::Vec3 b, engine::Vec3 c, float x, float z) {
  const float d = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
  // Walls seen from above are lines, not areas.
  if (std::fabs(d) < 1e-9f) return false;
  const float u = ((b.x - x) * (c.z - z) - (b.z - z) * (c.x - x)) / d;
  const float v = ((c.x - x) * (a.z - z) - (c.z - z) * (a.x - x)) / d;
  return u >= 0 && v >= 0 && u + v <= 1;
}

// The mesh's triangles seen from above, sorted into the cells their bounds reach, so a sample
// point is tested against its own cell's triangles only.
struct TopView {
  struct Triangle {
    engine::Vec3 a, b, c;
  };
  std::vector<Triangle> triangles;
  std::vector<std::vector<std::size_t>> byCell;

  explicit TopView(const engine::MeshData& mesh) : byCell(ColliderGrid::kCellCount) {
    const auto cellOf = [](float v) {
      return static_cast<int>(std::floor((v + ColliderGrid::kHalfExtent) / ColliderGrid::kCellSize));
    };
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      const Triangle tri{mesh.positions[mesh.indices[t]], mesh.positions[mesh.indices[t + 1]],
                         mesh.positions[mesh.indices[t + 2]]};
      const int c0 = std::max(cellOf(std::fmin(tri.a.x, std::fmin(tri.b.x, tri.c.x))), 0);
      const int c1 = std::min(cellOf(std::fmax(tri.a.x, std::fmax(tri.b.x, tri.c.x))), ColliderGrid::kSide - 1);
      const int r0 = std::max(cellOf(std::fmin(tri.a.z, std::fmin(tri.b.z, tri.c.z))), 0);
      const int r1 = std::min(cellOf(std::fmax(tri.a.z, std::fmax(tri.b.z, tri.c.z))), ColliderGrid::kSide - 1);
      if (c0 > c1 || r0 > r1) continue;
      triangles.push_back(tri);
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) byCell[static_cast<std::size_t>(ColliderGrid::Index(r, c))].push_back(triangles.size() - 1);
    }
  }

  bool Covers(int cell, float x, float z) const {
    for (std::size_t t : byCell[static_cast<std::size_t>(cell)]) {
      if (::Covers(triangles[t].a, triangles[t].b, triangles[t].c, x, z)) return true;
    }
    return false;
  }
};

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

engine::Vec3 ColliderGrid::CellPosition(int index) {
  const int row = index / kSide, col = index % kSide;
  return {-kHalfExtent + kCellSize * (static_cast<float>(col) + 0.5f), kCellHeight,
          -kHalfExtent + kCellSize * (static_cast<float>(row) + 0.5f)};
}

std::string ColliderGrid::CellName(int index) {
  return "Cell_" + std::to_string(index / kSide) + "_" + std::to_string(index % kSide);
}

std::vector<std::int32_t> ColliderGrid::FootprintLayout(const engine::MeshData& mesh) {
  std::vector<std::int32_t> layout(kCellCount, 0);
  const TopView view(mesh);
  for (int i = 0; i < kCellCount; ++i) {
    const engine::Vec3 centre = CellPosition(i);
    int on = 0;
    // Samples at the centres of a 4 x 4 split of the cell: never on the cell's centre lines or
    // edges, where the plates' own edges tend to lie.
    for (int sx = 0; sx < kSamples; ++sx) {
      for (int sz = 0; sz < kSamples; ++sz) {
        const float x = centre.x + kCellSize * ((static_cast<float>(sx) + 0.5f) / kSamples - 0.5f);
        const float z = centre.z + kCellSize * ((static_cast<float>(sz) + 0.5f) / kSamples - 0.5f);
        on += view.Covers(i, x, z) ? 1 : 0;
      }
    }
    layout[static_cast<std::size_t>(i)] = 2 * on > kSamples * kSamples ? 1 : 0;
  }
  return layout;
}

std::optional<std::vector<std::int32_t>> ColliderGrid::ShapeLayout(std::string_view meshName) {
  if (MeshTypeFromName(meshName) == EMeshType::NONE) return std::nullopt;
  std::string inForm = ReplaceAll(std::string(meshName), "_out", "_in");
  if (MeshTypeFromName(inForm) == EMeshType::NONE) inForm = std::string(meshName);
  engine::MeshData mesh;
  if (!BuildShapeMesh(inForm, mesh)) return std::nullopt;
  std::vector<std::int32_t> layout = FootprintLayout(mesh);
  if (meshName.ends_with("_out")) layout = Inverse(layout);
  return layout;
}

std::vector<std::int32_t> ColliderGrid::Inverse(const std::vector<std::int32_t>& layout) {
  std::vector<std::int32_t> out(layout.size());
  for (std::size_t i = 0; i < layout.size(); ++i) out[i] = layout[i] == 1 ? 0 : 1;
  return out;
}

std::vector<std::int32_t> ColliderGrid::QuarterTurn(const std::vector<std::int32_t>& layout) {
  std::vector<std::int32_t> out(layout.size(), 0);
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) out[Index(c, kSide - 1 - r)] = layout[Index(r, c)];
  return out;
}

bool ColliderGrid::Disjoint(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != 0 && b[i] != 0) return false;
  return true;
}
