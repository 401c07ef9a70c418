// Mesh geometry by resource name, built in code on first use.
#include "engine/render/MeshLibrary.h"

#include "engine/render/MeshBuilder.h"
#include "engine/render/RenderAssets.h"

#include <cmath>
#include <iostream>
#include <utility>

namespace engine {

// Builds mesh geometry in code and caches it under resource names. A lookup goes through
// FindLocked, which tries the cache, the names known to fail, the built-in table and then the
// registered families; a mesh it builds gets its bounds from ComputeBounds before it is stored.
// Resolve and Get put the placeholder in for a name that yields nothing, whereas Find returns
// nullptr. One mutex guards the cache, the families and the sets of unknown and reported names;
// the makers in the table are free functions that touch none of that state.
void MeshData::ComputeBounds() {
  if (positions.empty()) {
    boundsMin = boundsMax = Vec3(0);
    return;
  }
  // Starting from the first point and not from zero keeps the origin out of the box: heights 2 and
  // 3 give 2 .. 3, not 0 .. 3.
  boundsMin = boundsMax = positions.front();
  for (const Vec3& p : positions) {
    boundsMin = glm::min(boundsMin, p);
    boundsMax = glm::max(boundsMax, p);
  }
}

namespace {

// Exact quarter turns (no rounding in the matrix, so shared corners stay bit-identical).
// StandUp: a plate built on the x-z plane turned to face -z; its +z becomes +y.
glm::mat4 StandUp() {
  // glm indexes m[column][row], so column 1 is where y goes. With one minus sign on the two
  // swapped axes the determinant is +1: a rotation, not a mirror, so triangle winding survives.
  glm::mat4 m(0.0f);
  m[0][0] = 1;   // x -> x
  m[1][2] = -1;  // y -> -z
  m[2][1] = 1;   // z -> y
  m[3][3] = 1;
  return m;
}
// FaceForward: +y becomes +z (and +z becomes -y).
glm::mat4 FaceForward() {
  glm::mat4 m(0.0f);
  m[0][0] = 1;   // x -> x
  m[1][2] = 1;   // y -> z
  m[2][1] = -1;  // z -> -y
  m[3][3] = 1;
  return m;
}
glm::mat4 Translation(Vec3 t) {
  glm::mat4 m(1.0f);
  m[3] = Vec4(t, 1.0f);
  return m;
}

MeshData UnitCube() {
  MeshBuilder b;
  b.AddBox(Vec3(-0.5f), Vec3(0.5f));
  return b.Build();
}

MeshData RoundedCube() {
  MeshBuilder b;
  b.AddRoundedCube(Vec3(0), 1.0f, 0.08f, 3);
  return b.Build();
}

MeshData Turn() {
  // Quarter disc in (x, w) around the corner (-0.5, 0.5), extruded along y, then turned so that w
  // becomes -y and the extrusion runs along z.
  Outline profile{{-0.5f, 0.5f}};
  const int segments = 8;  // smooth at the size edges are seen; more costs software renderers dearly
  for (int s = 0; s <= segments; ++s) {
    float a = -90.0f * float(s) / float(segments) * kDeg2Rad;
    Vec2 p = Vec2(-0.5f, 0.5f) + Vec2(std::cos(a), std::sin(a));
    // Both ends are pinned because the float cosine of -90 degrees is not exactly 0 and could
    // leave the last point just off x = -0.5. Between them, s = 4 gives -45 degrees, about (0.207,
    // -0.207).
    if (s == 0) p = {0.5f, 0.5f};
    if (s == segments) p = {-0.5f, -0.5f};
    profile.push_back(p);
  }
  MeshBuilder piece;
  piece.AddPrism(profile, -0.5f, 0.5f);
  MeshData flat = piece.Build();
  MeshBuilder b;
  b.Append(flat, FaceForward());
  return b.Build();
}

MeshData DoubleTurn() {
  // A triangle lattice on the ball's octant, plus the three flat quarter discs that close it.
  const Vec3 corner(-0.5f);
  const int n = 8;
  // Takes a lattice point with i + j + k = n and pushes it out to the ball by normalising it: (4,
  // 4, 0) lands at corner + (0.707, 0.707, 0). The three tips return exact unit offsets, free of
  // rounding.
  auto position = [&](int i, int j, int k) {
    if (i == n) return corner + Vec3(1, 0, 0);
    if (j == n) return corner + Vec3(0, 1, 0);
    if (k == n) return corner + Vec3(0, 0, 1);
    return corner + glm::normalize(Vec3(float(i), float(j), float(k)));
  };
  MeshBuilder b;
  // A square table for a triangular lattice: only entries with i + j <= n are filled, 45 of the
  // 81, and the loops below stay within them.
  std::vector<uint32_t> lattice((n + 1) * (n + 1));
  auto at = [&](int i, int j) -> uint32_t& { return lattice[size_t(i * (n + 1) + j)]; };
  for (int i = 0; i <= n; ++i)
    for (int j = 0; i + j <= n; ++j) {
      Vec3 p = position(i, j, n - i - j);
      at(i, j) = b.AddVertex(p, glm::normalize(p - corner), {float(i) / n, float(j) / n});
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; i + j < n; ++j) {
      // Every normal of the octant points into the positive octant.
      b.AddTriangleFacing(at(i, j), at(i + 1, j), at(i, j + 1), Vec3(1));
      // The second triangle of a cell, absent along the last diagonal where (i + 1, j + 1) would
      // leave the lattice. With n = 8 that makes 36 + 28 = 64 triangles.
      if (i + j < n - 1) b.AddTriangleFacing(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), Vec3(1));
    }
  // Flat faces: x = -0.5 (i = 0), y = -0.5 (j = 0), z = -0.5 (k = 0).
  for (int axis = 0; axis < 3; ++axis) {
    Vec3 normal(0);
    normal[axis] = -1;
    // The flat faces get vertices of their own, since their normals differ from the ball's along
    // the shared rim.
    uint32_t centre = b.AddVertex(corner, normal, {0, 0});
    uint32_t previous = 0;
    for (int s = 0; s <= n; ++s) {
      int ijk[3];
      ijk[axis] = 0;
      ijk[(axis + 1) % 3] = s;
      ijk[(axis + 2) % 3] = n - s;
      // Going through position() again gives rim points bit-identical to the lattice's, which
      // welding by equal position depends on.
      Vec3 p = position(ijk[0], ijk[1], ijk[2]);
      Vec3 uv = p - corner;
      uint32_t v = b.AddVertex(p, normal, {uv[(axis + 1) % 3], uv[(axis + 2) % 3]});
      // A fan around the centre; at s = 0 there is no previous rim point yet, so 9 points give 8
      // triangles.
      if (s > 0) b.AddTriangleFacing(centre, previous, v, normal);
      previous = v;
    }
  }
  return b.Build();
}

MeshData Quad() {
  MeshBuilder b;
  Vec3 n(0, 0, -1);
  uint32_t v0 = b.AddVertex({-0.5f, -0.5f, 0}, n, {0, 0});
  uint32_t v1 = b.AddVertex({0.5f, -0.5f, 0}, n, {1, 0});
  uint32_t v2 = b.AddVertex({0.5f, 0.5f, 0}, n, {1, 1});
  uint32_t v3 = b.AddVertex({-0.5f, 0.5f, 0}, n, {0, 1});
  b.AddQuadFacing(v0, v1, v2, v3, n);
  return b.Build();
}

MeshData Plane() {
  MeshBuilder b;
  const int cells = 10;
  const float size = 10.0f;
  Vec3 n(0, 1, 0);
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i) {
      float u = float(i) / cells, v = float(j) / cells;
      b.AddVertex({(u - 0.5f) * size, 0, (v - 0.5f) * size}, n, {u, v});
    }
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      // Vertices were added row by row, 11 to a row, so a + 11 is the same column one row on. Cell
      // i = 2, j = 1 uses 13, 14, 25 and 24.
      uint32_t a = uint32_t(j * (cells + 1) + i);
      b.AddQuadFacing(a, a + 1, a + cells + 2, a + cells + 1, n);
    }
  return b.Build();
}

MeshData Sphere(float radius, int segments, int rings) {
  MeshBuilder b;
  b.AddSphere(Vec3(0), radius, segments, rings);
  return b.Build();
}

MeshData Cylinder() {
  MeshBuilder b;
  b.AddPrism(CircleOutline(0.5f, 32), -1.0f, 1.0f);
  return b.Build();
}

MeshData Arrow() {
  MeshBuilder b;
  b.AddPrism({{-0.5f, -0.12f}, {0.05f, -0.12f}, {0.05f, -0.3f}, {0.5f, 0.0f}, {0.05f, 0.3f}, {0.05f, 0.12f},
              {-0.5f, 0.12f}},
             0.0f, 0.1f);
  return b.Build();
}

MeshData SignCube() {
  MeshBuilder b;
  b.AddRoundedCube(Vec3(0), 0.8f, 0.08f, 3);
  return b.Build();
}

MeshData StandingPrism(const Outline& outline, float halfThickness) {
  MeshBuilder flat;
  flat.AddPrism(outline, -halfThickness, halfThickness);
  MeshBuilder b;
  b.Append(flat.Build(), StandUp());
  return b.Build();
}

MeshData SignTriangle() {
  const float radius = 0.9f / std::sqrt(3.0f);  // side 0.9
  // The centroid is lowered by a quarter radius to centre the height: the tip is at 3/4 radius and
  // the base at -1/2 - 1/4 = -3/4, about 0.39 either way.
  return StandingPrism(RegularOutline(3, radius, 90.0f, {0, -radius / 4}), 0.2f);
}

MeshData SignPlus() {
  const float a = 0.15f, s = 0.45f;
  return StandingPrism({{a, -s}, {a, -a}, {s, -a}, {s, a}, {a, a}, {a, s}, {-a, s}, {-a, a}, {-s, a}, {-s, -a},
                        {-a, -a}, {-a, -s}},
                       0.2f);
}

MeshData PairConnectorSingle() {
  MeshBuilder b;
  b.AddPrism(RoundedRectOutline({-0.45f, -0.45f}, {0.45f, 0.45f}, 0.1f), 0.0f, 0.1f);
  // The ring starts at 0.05, inside the plate that ends at 0.1, so the two solids overlap and
  // leave no gap.
  b.AddFrame(CircleOutline(0.3f, 40), CircleOutline(0.22f, 40), 0.05f, 0.25f);
  return b.Build();
}

MeshData PairConnectorDouble() {
  MeshData single = PairConnectorSingle();
  MeshBuilder b;
  b.Append(single, Translation({0, 0, -0.5f}));
  // The right-hand matrix applies first: the socket turns, taking its z span to y, and then moves
  // down, so y -0.45 .. 0.45 becomes -0.95 .. -0.05.
  b.Append(single, Translation({0, -0.5f, 0}) * FaceForward());
  return b.Build();
}

MeshData PlaceholderCube() {
  MeshBuilder b;
  b.AddBox(Vec3(-0.125f), Vec3(0.125f));
  return b.Build();
}

using Maker = MeshData (*)();

// Keep the rows in byte order of their names, capitals before lower case: BuiltInNames returns
// them as they stand here. Two names with the same maker are still built and cached separately.
const std::vector<std::pair<const char*, Maker>>& BuiltIns() {
  static const std::vector<std::pair<const char*, Maker>> table = {
      {"Cube", UnitCube},
      {"Cylinder", Cylinder},
      {"Models/Arrow", Arrow},
      {"Models/Cube", UnitCube},
      {"Models/DoubleTurn", DoubleTurn},
      {"Models/Quad", Quad},
      {"Models/RoundedCube", RoundedCube},
      {"Models/Sign_Cube", SignCube},
      {"Models/Sign_Plus", SignPlus},
      {"Models/Sign_Sphere", [] { return Sphere(0.4f, 20, 14); }},
      {"Models/Sign_Triangle", SignTriangle},
      {"Models/Sphere", [] { return Sphere(0.5f, 24, 16); }},
      {"Models/Turn", Turn},
      {"Models/pair_connector_double", PairConnectorDouble},
      {"Models/pair_connector_single", PairConnectorSingle},
      {"Models/simple_cube", UnitCube},
      {"Plane", Plane},
      {"Quad", Quad},
      {"Sphere", [] { return Sphere(0.5f, 24, 16); }},
  };
  return table;
}

}  // namespace

// The placeholder is built up front and kept outside meshes_, so Resolve has something to return
// whatever the name, and IsPlaceholder can compare addresses.
MeshLibrary::MeshLibrary() : placeholder_(std::make_unique<MeshData>(PlaceholderCube())) {
  onLog = [](const std::string& line) { std::cerr << line << '\n'; };
}

MeshLibrary& MeshLibrary::Shared() {
  static MeshLibrary library;
  return library;
}

const MeshData& MeshLibrary::Get(std::string_view resourceName) { return Shared().Resolve(resourceName); }

// For a built-in shape the mesh's own name is ignored. File and Placeholder leave builtIn null and
// are looked up by name through Find, which does not log.
const MeshData& MeshLibrary::Get(const Mesh& mesh) {
  const char* builtIn = nullptr;
  switch (mesh.shape) {
    case MeshShape::Cube: builtIn = "Cube"; break;
    case MeshShape::Quad: builtIn = "Quad"; break;
    case MeshShape::Plane: builtIn = "Plane"; break;
    case MeshShape::Sphere: builtIn = "Sphere"; break;
    case MeshShape::Cylinder: builtIn = "Cylinder"; break;
    case MeshShape::File:
    case MeshShape::Placeholder: break;
  }
  MeshLibrary& library = Shared();
  if (builtIn) return library.Resolve(builtIn);
  const MeshData* found = library.Find(mesh.name);
  return found ? *found : library.Placeholder();
}

const MeshData& MeshLibrary::Resolve(std::string_view resourceName) {
  std::string logLine;
  const MeshData* found = nullptr;
  {
    std::lock_guard lock(mutex_);
    found = FindLocked(resourceName);
    // insert().second is true only the first time a name is added, which limits the log to one
    // line per name. reported_ is not cleared by registering.
    if (!found && reported_.insert(std::string(resourceName)).second)
      logLine = "no mesh named \"" + std::string(resourceName) + "\"; drawn as a placeholder cube";
  }
  // Logging happens after the lock is released, so a handler may call back into the library
  // without deadlocking on the non-recursive mutex.
  if (!logLine.empty() && onLog) onLog(logLine);
  return found ? *found : *placeholder_;
}

const MeshData* MeshLibrary::Find(std::string_view resourceName) {
  std::lock_guard lock(mutex_);
  return FindLocked(resourceName);
}

// The caller must hold mutex_. The cache is asked first, so a mesh given to Register takes
// precedence over a built-in of the same name.
const MeshData* MeshLibrary::FindLocked(std::string_view resourceName) {
  if (auto it = meshes_.find(resourceName); it != meshes_.end()) return it->second.get();
  // Remembered failures spare a generator from being asked again for a name it has refused.
  if (unknown_.count(resourceName)) return nullptr;
  auto mesh = std::make_unique<MeshData>();
  bool built = false;
  for (auto& [name, make] : BuiltIns()) {
    if (resourceName == name) {
      *mesh = make();
      built = true;
      break;
    }
  }
  for (size_t i = 0; !built && i < families_.size(); ++i) {
    const auto& [prefix, generate] = families_[i];
    // The first matching prefix decides, even if its generator then refuses. With "A/" registered
    // before "A/B/", the name "A/B/x" goes to "A/" as "B/x" and the second family is not tried.
    if (resourceName.substr(0, prefix.size()) != prefix) continue;
    // A generator that reports success but leaves no triangles counts as a failure.
    built = generate(resourceName.substr(prefix.size()), *mesh) && !mesh->Empty();
    break;
  }
  if (!built) {
    unknown_.emplace(resourceName);
    return nullptr;
  }
  mesh->ComputeBounds();
  return meshes_.emplace(std::string(resourceName), std::move(mesh)).first->second.get();
}

void MeshLibrary::RegisterFamily(std::string prefix, Generator generator) {
  std::lock_guard lock(mutex_);
  // A name that failed before may belong to the new family, so the failures are forgotten and
  // looked up afresh.
  unknown_.clear();
  for (auto& family : families_) {
    if (family.first == prefix) {
      // Replacing in place keeps the family's position, and with it its precedence over others.
      family.second = std::move(generator);
      return;
    }
  }
  families_.emplace_back(std::move(prefix), std::move(generator));
}

bool MeshLibrary::HasFamily(std::string_view prefix) const {
  std::lock_guard lock(mutex_);
  for (auto& family : families_)
    if (family.first == prefix) return true;
  return false;
}

void MeshLibrary::Register(std::string name, MeshData mesh) {
  std::lock_guard lock(mutex_);
  // Must come before name is moved from below.
  unknown_.erase(name);
  mesh.ComputeBounds();
  auto& slot = meshes_[std::move(name)];
  // Keep the old object's address valid for anyone holding it: replace its contents.
  if (slot)
    *slot = std::move(mesh);
  else
    slot = std::make_unique<MeshData>(std::move(mesh));
}

std::vector<std::string> MeshLibrary::BuiltInNames() {
  std::vector<std::string> names;
  for (auto& [name, make] : BuiltIns()) names.emplace_back(name);
  return names;
}

}  // namespace engine
