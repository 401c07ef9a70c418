// Mesh library: every named mesh and every shape is well-formed, watertight where it is a solid,
// faces outward and has the documented extent; unknown names fall back to a placeholder, logged once.
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/RenderAssets.h"
#include "flow/Enums.h"
#include "presentation/ShapeMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace engine;

namespace {

// Problems found in a mesh, as readable lines (empty: none).
std::vector<std::string> FormProblems(const MeshData& m) {
  std::vector<std::string> problems;
  if (m.Empty()) problems.push_back("no triangles");
  if (m.normals.size() != m.positions.size() || m.uvs.size() != m.positions.size())
    problems.push_back("vertex arrays differ in length");
  if (m.indices.size() % 3) problems.push_back("index count not a multiple of 3");
  for (uint32_t i : m.indices)
    if (i >= m.positions.size()) return {"index out of range"};
  for (size_t i = 0; i < m.positions.size(); ++i) {
    if (!std::isfinite(m.positions[i].x + m.positions[i].y + m.positions[i].z)) problems.push_back("non-finite position");
    if (i < m.normals.size() && std::abs(glm::length(m.normals[i]) - 1.0f) > 1e-3f)
      problems.push_back("normal " + std::to_string(i) + " not of unit length");
  }
  size_t degenerate = 0, disagreeing = 0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    Vec3 n = glm::cross(b - a, c - a);
    if (glm::length(n) < 1e-9f) {
      ++degenerate;
      continue;
    }
    n = glm::normalize(n);
    for (int k = 0; k < 3; ++k)
      if (glm::dot(n, m.normals[m.indices[t + size_t(k)]]) < 0.3f) {
        ++disagreeing;
        break;
      }
  }
  if (degenerate) problems.push_back(std::to_string(degenerate) + " degenerate triangles");
  if (disagreeing) problems.push_back(std::to_string(disagreeing) + " triangles whose winding disagrees with their normals");
  Vec3 lo = m.positions.empty() ? Vec3(0) : m.positions[0], hi = lo;
  for (Vec3 p : m.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
  if (glm::length(lo - m.boundsMin) > 1e-6f || glm::length(hi - m.boundsMax) > 1e-6f)
    problems.push_back("stored bounds differ from the positions");
  return problems;
}

// Welds equal positions and counts directed edges: in a closed, consistently wound surface each
// directed edge occurs once and its reverse once. Returns the number of edges breaking that.
size_t OpenOrInconsistentEdges(const MeshData& m) {
  std::map<std::tuple<long, long, long>, uint32_t> weld;
  std::vector<uint32_t> id(m.positions.size());
  for (size_t i = 0; i < m.positions.size(); ++i) {
    Vec3 p = m.positions[i] * 1e5f;
    auto key = std::make_tuple(std::lround(p.x), std::lround(p.y), std::lround(p.z));
    id[i] = weld.emplace(key, uint32_t(weld.size())).first->second;
  }
  std::map<std::pair<uint32_t, uint32_t>, int> directed;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3)
    for (int k = 0; k < 3; ++k)
      ++directed[{id[m.indices[t + size_t(k)]], id[m.indices[t + size_t((k + 1) % 3)]]}];
  size_t bad = 0;
  for (auto& [edge, count] : directed) {
    auto reverse = directed.find({edge.second, edge.first});
    if (count != 1 || reverse == directed.end() || reverse->second != 1) ++bad;
  }
  return bad;
}

double SignedVolume(const MeshData& m) {
  double sum = 0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    glm::dvec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    sum += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return sum;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (auto& l : lines) out += l + "; ";
  return out;
}

// A library of its own per test, logging into a list.
struct LoggedLibrary {
  MeshLibrary library;
  std::vector<std::string> log;
  LoggedLibrary() {
    library.onLog = [this](const std::string& line) { log.push_back(line); };
  }
};

constexpr float kPi_ = 3.14159265f;

struct NamedCase {
  const char* name;
  bool closed;
  Vec3 min, max;
  double volume;  // expected enclosed volume (within 3%); 0: only positive
};

const NamedCase kNamed[] = {
    {"Cube", true, Vec3(-0.5f), Vec3(0.5f), 1.0},
    {"Models/Cube", true, Vec3(-0.5f), Vec3(0.5f), 1.0},
    {"Models/simple_cube", true, Vec3(-0.5f), Vec3(0.5f), 1.0},
    {"Models/RoundedCube", true, Vec3(-0.5f), Vec3(0.5f), 1.0 - 12 * (1 - kPi_ / 4) * 0.0064 * 0.84},
    {"Models/Turn", true, Vec3(-0.5f), Vec3(0.5f), kPi_ / 4},
    {"Models/DoubleTurn", true, Vec3(-0.5f), Vec3(0.5f), kPi_ / 6},
    {"Models/Sphere", true, Vec3(-0.5f), Vec3(0.5f), kPi_ / 6},
    {"Sphere", true, Vec3(-0.5f), Vec3(0.5f), kPi_ / 6},
    {"Cylinder", true, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, kPi_ / 2},
    {"Models/Arrow", true, {-0.5f, 0, -0.3f}, {0.5f, 0.1f, 0.3f}, (0.55 * 0.24 + 0.45 * 0.3) * 0.1},
    {"Models/Sign_Sphere", true, Vec3(-0.4f), Vec3(0.4f), 4.0 / 3 * kPi_ * 0.064},
    {"Models/Sign_Cube", true, Vec3(-0.4f), Vec3(0.4f), 0},
    {"Models/Sign_Triangle", true, {-0.45f, -0.3897f, -0.2f}, {0.45f, 0.3897f, 0.2f}, 0.9 * 0.7794 / 2 * 0.4},
    {"Models/Sign_Plus", true, {-0.45f, -0.45f, -0.2f}, {0.45f, 0.45f, 0.2f}, (2 * 0.9 * 0.3 - 0.09) * 0.4},
    {"Models/pair_connector_single", true, {-0.45f, 0, -0.45f}, {0.45f, 0.25f, 0.45f}, 0},
    {"Models/pair_connector_double", true, {-0.45f, -0.95f, -0.95f}, {0.45f, 0.25f, 0.25f}, 0},
    {"Quad", false, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, 0},
    {"Models/Quad", false, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, 0},
    {"Plane", false, {-5, 0, -5}, {5, 0, 5}, 0},
};

TEST(MeshLibrary, NamedMeshesAreWellFormedClosedOutwardAndOfTheirDocumentedSize) {
  LoggedLibrary l;
  for (const NamedCase& c : kNamed) {
    SCOPED_TRACE(c.name);
    const MeshData* m = l.library.Find(c.name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(FormProblems(*m), std::vector<std::string>{}) << Join(FormProblems(*m));
    EXPECT_NEAR(glm::length(m->boundsMin - c.min), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(m->boundsMax - c.max), 0.0f, 1e-3f);
    if (c.closed) {
      EXPECT_EQ(OpenOrInconsistentEdges(*m), 0u);
      double volume = SignedVolume(*m);
      EXPECT_GT(volume, 0.0);
      if (c.volume > 0) {
        EXPECT_NEAR(volume, c.volume, 0.03 * c.volume);
      }
    }
  }
  EXPECT_TRUE(l.log.empty());
}

TEST(MeshLibrary, OpenSurfacesFaceTheirDocumentedSide) {
  LoggedLibrary l;
  const std::pair<const char*, Vec3> cases[] = {{"Quad", {0, 0, -1}}, {"Models/Quad", {0, 0, -1}}, {"Plane", {0, 1, 0}}};
  for (auto& [name, facing] : cases) {
    SCOPED_TRACE(name);
    const MeshData& m = l.library.Resolve(name);
    for (Vec3 n : m.normals) EXPECT_NEAR(glm::length(n - facing), 0.0f, 1e-6f);
    // One-sided: every triangle's winding faces the documented side.
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
      EXPECT_GT(glm::dot(glm::cross(b - a, c - a), facing), 0.0f);
    }
  }
}

TEST(MeshLibrary, BuiltInNamesListEveryNamedMesh) {
  std::vector<std::string> names = MeshLibrary::BuiltInNames();
  for (const NamedCase& c : kNamed) EXPECT_NE(std::find(names.begin(), names.end(), c.name), names.end()) << c.name;
  LoggedLibrary l;
  for (auto& name : names) EXPECT_TRUE(l.library.Knows(name)) << name;
}

TEST(MeshLibrary, RoundedCubeIsCheapAndBevelledByItsRadius) {
  LoggedLibrary l;
  const MeshData& m = l.library.Resolve("Models/RoundedCube");
  EXPECT_LT(m.TriangleCount(), 2000u);
  EXPECT_GT(m.TriangleCount(), 12u * 25u);  // enough steps around the edges to look round
  // The farthest points are the rounded corners: (0.5 - r) * sqrt(3) + r from the centre.
  float farthest = 0;
  for (Vec3 p : m.positions) farthest = std::max(farthest, glm::length(p));
  EXPECT_NEAR(farthest, 0.42f * std::sqrt(3.0f) + 0.08f, 1e-3f);
  // The middle of each face is flat and on the cube's surface.
  for (Vec3 p : m.positions) {
    if (std::abs(p.x) < 0.4f && std::abs(p.y) < 0.4f) {
      EXPECT_NEAR(std::abs(p.z), 0.5f, 1e-6f);
    }
  }
}

TEST(MeshLibrary, TurnPiecesRoundOffTheDocumentedEdgeAndCorner) {
  LoggedLibrary l;
  // The rounded surface keeps within the radius of its axis (Turn: the (-x, -y) edge; DoubleTurn:
  // the (-x, -y, -z) corner), and the opposite corner of the unit cube is cut away.
  const MeshData& turn = l.library.Resolve("Models/Turn");
  for (Vec3 p : turn.positions) EXPECT_LE(glm::length(Vec2(p.x, p.y) + Vec2(0.5f)), 1.0f + 1e-5f);
  const MeshData& corner = l.library.Resolve("Models/DoubleTurn");
  for (Vec3 p : corner.positions) EXPECT_LE(glm::length(p + Vec3(0.5f)), 1.0f + 1e-5f);
}

struct UnknownCase {
  const char* name;
  bool registerShapes;
};

TEST(MeshLibrary, UnknownNamesGiveThePlaceholderAndAreLoggedOncePerName) {
  const UnknownCase cases[] = {
      {"Models/NoSuchThing", true},
      {"models/cube", true},                      // names are case-sensitive
      {"Models/Shapes/NONE", true},               // not a shape: its node removes itself
      {"Models/Shapes/not_a_shape_in", true},
      {"Models/Shapes/", true},
      {"Models/Shapes/connector_1_in", false},    // shapes need their family registered
      {"", true},
  };
  for (const UnknownCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoggedLibrary l;
    if (c.registerShapes) RegisterShapeMeshes(l.library);
    const MeshData& first = l.library.Resolve(c.name);
    const MeshData& again = l.library.Resolve(c.name);
    EXPECT_EQ(&first, &l.library.Placeholder());
    EXPECT_EQ(&again, &l.library.Placeholder());
    EXPECT_EQ(l.library.Find(c.name), nullptr);
    ASSERT_EQ(l.log.size(), 1u);
    EXPECT_NE(l.log[0].find('"' + std::string(c.name) + '"'), std::string::npos) << l.log[0];
  }
  // Each unknown name is reported on its own.
  LoggedLibrary l;
  l.library.Resolve("Models/A");
  l.library.Resolve("Models/B");
  l.library.Resolve("Models/A");
  EXPECT_EQ(l.log.size(), 2u);
}

TEST(MeshLibrary, PlaceholderIsASmallClosedCube) {
  LoggedLibrary l;
  const MeshData& p = l.library.Placeholder();
  EXPECT_EQ(FormProblems(p), std::vector<std::string>{});
  EXPECT_EQ(OpenOrInconsistentEdges(p), 0u);
  EXPECT_NEAR(SignedVolume(p), 0.25 * 0.25 * 0.25, 1e-6);
  EXPECT_EQ(p.boundsMax, Vec3(0.125f));
}

TEST(MeshLibrary, MeshesAreBuiltOnceAndKeepTheirAddress) {
  LoggedLibrary l;
  RegisterShapeMeshes(l.library);
  const MeshData* turn = &l.library.Resolve("Models/Turn");
  const MeshData* shape = &l.library.Resolve("Models/Shapes/new_shape_circle_in");
  for (int i = 0; i < 200; ++i) l.library.Resolve("Models/Shapes/new_shape_square_" + std::to_string(i));
  RegisterShapeMeshes(l.library);  // registering again keeps what was built
  EXPECT_EQ(&l.library.Resolve("Models/Turn"), turn);
  EXPECT_EQ(&l.library.Resolve("Models/Shapes/new_shape_circle_in"), shape);
}

TEST(MeshLibrary, FamiliesAndRegisteredMeshesResolveAfterAnEarlierMiss) {
  LoggedLibrary l;
  EXPECT_FALSE(l.library.Knows("Gen/box"));
  EXPECT_FALSE(l.library.Knows("Made/one"));
  l.library.RegisterFamily("Gen/", [](std::string_view name, MeshData& out) {
    if (name != "box") return false;
    MeshBuilder b;
    b.AddBox(Vec3(-1), Vec3(1));
    out = b.Build();
    return true;
  });
  MeshBuilder b;
  b.AddBox(Vec3(0), Vec3(2));
  l.library.Register("Made/one", b.Build());
  EXPECT_EQ(l.library.Resolve("Gen/box").boundsMax, Vec3(1));
  EXPECT_EQ(l.library.Resolve("Made/one").boundsMax, Vec3(2));
  EXPECT_EQ(&l.library.Resolve("Gen/other"), &l.library.Placeholder());
  EXPECT_TRUE(l.library.HasFamily("Gen/"));
}

TEST(MeshLibrary, CatalogueMeshesMapToTheirGeometry) {
  RegisterShapeMeshes();
  const std::pair<Mesh, const char*> cases[] = {
      {Mesh{"Cube", MeshShape::Cube, {}}, "Cube"},
      {Mesh{"Quad", MeshShape::Quad, {}}, "Quad"},
      {Mesh{"Plane", MeshShape::Plane, {}}, "Plane"},
      {Mesh{"Sphere", MeshShape::Sphere, {}}, "Sphere"},
      {Mesh{"Cylinder", MeshShape::Cylinder, {}}, "Cylinder"},
      // Names only the library knows reach it as catalogue placeholders.
      {Mesh{"Models/Turn", MeshShape::Placeholder, {}}, "Models/Turn"},
      {Mesh{"Models/Shapes/new_shape_x_in", MeshShape::Placeholder, {}}, "Models/Shapes/new_shape_x_in"},
  };
  for (auto& [mesh, name] : cases) EXPECT_EQ(&MeshLibrary::Get(mesh), &MeshLibrary::Get(name)) << name;
  Mesh unknown{"Models/Unheard_of", MeshShape::Placeholder, {}};
  EXPECT_TRUE(MeshLibrary::Shared().IsPlaceholder(MeshLibrary::Get(unknown)));
  EXPECT_FALSE(MeshLibrary::Shared().IsPlaceholder(MeshLibrary::Get("Models/Turn")));
}

// --- shapes ---

std::vector<std::string> AllShapeNames() {
  std::vector<std::string> names;
  for (int v = 1;; ++v) {
    const char* name = MeshTypeToName(static_cast<EMeshType>(v));
    if (!name || !*name) break;
    names.emplace_back(name);
  }
  return names;
}

TEST(ShapeMeshes, EveryShapeIsAClosedOutwardPlateOfAboutUnitSize) {
  LoggedLibrary l;
  RegisterShapeMeshes(l.library);
  std::vector<std::string> names = AllShapeNames();
  ASSERT_EQ(names.size(), 195u);
  for (const std::string& shape : names) {
    std::string name = kShapeMeshPrefix + shape;
    SCOPED_TRACE(name);
    const MeshData* m = l.library.Find(name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(FormProblems(*m), std::vector<std::string>{}) << Join(FormProblems(*m));
    EXPECT_EQ(OpenOrInconsistentEdges(*m), 0u);
    EXPECT_GT(SignedVolume(*m), 0.005);
    EXPECT_FLOAT_EQ(m->boundsMin.y, 0.0f);
    EXPECT_LE(m->boundsMax.y, 0.15f + 1e-6f);
    EXPECT_GE(m->boundsMin.x, -0.5f);
    EXPECT_GE(m->boundsMin.z, -0.5f);
    EXPECT_LE(m->boundsMax.x, 0.5f);
    EXPECT_LE(m->boundsMax.z, 0.5f);
    EXPECT_GE(std::max(m->boundsMax.x - m->boundsMin.x, m->boundsMax.z - m->boundsMin.z), 0.55f);
  }
  EXPECT_TRUE(l.log.empty());
}

TEST(ShapeMeshes, OutFormsDifferFromTheirInForms) {
  MeshLibrary library;
  RegisterShapeMeshes(library);
  std::vector<std::string> names = AllShapeNames();
  int pairs = 0;
  for (const std::string& shape : names) {
    if (!shape.ends_with("_out")) continue;
    std::string in = shape.substr(0, shape.size() - 4) + "_in";
    if (std::find(names.begin(), names.end(), in) == names.end()) continue;
    ++pairs;
    const MeshData& a = library.Resolve(kShapeMeshPrefix + in);
    const MeshData& b = library.Resolve(kShapeMeshPrefix + shape);
    bool same = a.positions.size() == b.positions.size() && std::abs(SignedVolume(a) - SignedVolume(b)) < 1e-6;
    EXPECT_FALSE(same) << shape;
  }
  EXPECT_GT(pairs, 60);
}

TEST(ShapeMeshes, FamiliesFollowTheWordsOfTheName) {
  // A few spot checks that the name picks the outline: a disc is round, a triangle has three
  // corners on its bottom face, a frame has a hole, the "_out" rim stands above the plate.
  auto shape = [](const char* name) {
    MeshData m;
    EXPECT_TRUE(BuildShapeMesh(name, m)) << name;
    return m;
  };
  auto bottomCorners = [](const MeshData& m) {
    std::map<std::pair<long, long>, int> corners;
    for (size_t i = 0; i < m.positions.size(); ++i)
      if (m.positions[i].y == 0 && m.normals[i].y < -0.5f)
        corners[{std::lround(m.positions[i].x * 1e4), std::lround(m.positions[i].z * 1e4)}] = 1;
    return corners.size();
  };
  MeshData disc = shape("new_shape_circle_in");
  for (Vec3 p : disc.positions) EXPECT_LE(glm::length(Vec2(p.x, p.z)), 0.45f + 1e-5f);
  EXPECT_EQ(bottomCorners(shape("new_shape_triangle_in")), 3u);
  EXPECT_EQ(bottomCorners(shape("new_shape_square_in")), 4u);
  EXPECT_EQ(bottomCorners(shape("new_shape_x_in")), 12u);
  // A frame: nothing at the centre.
  MeshData frame = shape("new_shape_triangle_str8_border_in");
  EXPECT_LT(SignedVolume(frame), SignedVolume(shape("new_shape_triangle_str8_in")) * 0.8);
  MeshData square = shape("new_shape_square_in"), rimmed = shape("new_shape_square_out");
  EXPECT_FLOAT_EQ(square.boundsMax.y, 0.1f);
  EXPECT_FLOAT_EQ(rimmed.boundsMax.y, 0.14f);
  // Letters differ from each other.
  EXPECT_NE(shape("final_level_a").positions.size(), shape("final_level_l").positions.size());
  MeshData none;
  EXPECT_FALSE(BuildShapeMesh("NONE", none));
  EXPECT_FALSE(BuildShapeMesh("new_shape_circle", none));  // not a name of the list
}

}  // namespace
