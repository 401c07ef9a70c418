// Built-in and procedural mesh geometry.
#include "platform/desktop/MeshGeometry.h"

#if __has_include("engine/render/MeshLibrary.h")
#include "engine/render/MeshLibrary.h"
#define QT_HAVE_MESH_LIBRARY 1
#endif

#include <algorithm>
#include <cmath>

namespace desktop {

using engine::Vec2;
using engine::Vec3;

namespace {

void AddFace(MeshGeometry& g, Vec3 center, Vec3 normal, Vec3 t1, Vec3 t2) {
  const auto base = static_cast<std::uint32_t>(g.vertices.size());
  const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) g.vertices.push_back({center + t1 * s[i][0] + t2 * s[i][1], normal, uvs[i]});
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) g.indices.push_back(base + i);
}

}  // namespace

void NormalizeWinding(MeshGeometry& g) {
  for (std::size_t i = 0; i + 2 < g.indices.size(); i += 3) {
    const MeshVertex& a = g.vertices[g.indices[i]];
    const MeshVertex& b = g.vertices[g.indices[i + 1]];
    const MeshVertex& c = g.vertices[g.indices[i + 2]];
    const Vec3 n = a.normal + b.normal + c.normal;
    if (glm::dot(glm::cross(b.position - a.position, c.position - a.position), n) < 0.0f) {
      std::swap(g.indices[i + 1], g.indices[i + 2]);
    }
  }
  float r2 = 0.0f;
  for (const MeshVertex& v : g.vertices) r2 = std::max(r2, glm::dot(v.position, v.position));
  g.boundingRadius = std::sqrt(r2);
}

MeshGeometry UnitCube() {
  MeshGeometry g;
  const float h = 0.5f;
  AddFace(g, {h, 0, 0}, {1, 0, 0}, {0, 0, h}, {0, h, 0});
  AddFace(g, {-h, 0, 0}, {-1, 0, 0}, {0, 0, -h}, {0, h, 0});
  AddFace(g, {0, h, 0}, {0, 1, 0}, {h, 0, 0}, {0, 0, h});
  AddFace(g, {0, -h, 0}, {0, -1, 0}, {h, 0, 0}, {0, 0, -h});
  AddFace(g, {0, 0, h}, {0, 0, 1}, {-h, 0, 0}, {0, h, 0});
  AddFace(g, {0, 0, -h}, {0, 0, -1}, {h, 0, 0}, {0, h, 0});
  NormalizeWinding(g);
  return g;
}

MeshGeometry UnitQuad() {
  MeshGeometry g;
  AddFace(g, {0, 0, 0}, {0, 0, -1}, {0.5f, 0, 0}, {0, 0.5f, 0});
  NormalizeWinding(g);
  return g;
}

MeshGeometry GroundPlane() {
  MeshGeometry g;
  AddFace(g, {0, 0, 0}, {0, 1, 0}, {5, 0, 0}, {0, 0, 5});
  NormalizeWinding(g);
  return g;
}

MeshGeometry UvSphere(int rings, int segments) {
  MeshGeometry g;
  for (int r = 0; r <= rings; ++r) {
    const float v = static_cast<float>(r) / static_cast<float>(rings);
    const float theta = v * engine::kPi;
    for (int s = 0; s <= segments; ++s) {
      const float u = static_cast<float>(s) / static_cast<float>(segments);
      const float phi = u * 2.0f * engine::kPi;
      const Vec3 n{std::sin(theta) * std::cos(phi), -std::cos(theta), std::sin(theta) * std::sin(phi)};
      g.vertices.push_back({n * 0.5f, n, {u, v}});
    }
  }
  const auto row = static_cast<std::uint32_t>(segments + 1);
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      const std::uint32_t a = static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
      const std::uint32_t b = a + row;
      if (r > 0) g.indices.insert(g.indices.end(), {a, a + 1, b + 1});
      if (r + 1 < rings) g.indices.insert(g.indices.end(), {a, b + 1, b});
    }
  }
  NormalizeWinding(g);
  return g;
}

MeshGeometry Cylinder(int segments) {
  MeshGeometry g;
  for (int s = 0; s <= segments; ++s) {
    const float u = static_cast<float>(s) / static_cast<float>(segments);
    const float phi = u * 2.0f * engine::kPi;
    const Vec3 n{std::cos(phi), 0, std::sin(phi)};
    g.vertices.push_back({n * 0.5f + Vec3(0, -1, 0), n, {u, 0}});
    g.vertices.push_back({n * 0.5f + Vec3(0, 1, 0), n, {u, 1}});
  }
  for (int s = 0; s < segments; ++s) {
    const auto a = static_cast<std::uint32_t>(2 * s);
    g.indices.insert(g.indices.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
  }
  for (float y : {-1.0f, 1.0f}) {
    const auto center = static_cast<std::uint32_t>(g.vertices.size());
    const Vec3 n{0, y, 0};
    g.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
    for (int s = 0; s <= segments; ++s) {
      const float phi = static_cast<float>(s) / static_cast<float>(segments) * 2.0f * engine::kPi;
      const Vec3 p{0.5f * std::cos(phi), y, 0.5f * std::sin(phi)};
      g.vertices.push_back({p, n, {0.5f + p.x, 0.5f + p.z}});
    }
    for (int s = 0; s < segments; ++s) {
      const auto a = center + 1 + static_cast<std::uint32_t>(s);
      g.indices.insert(g.indices.end(), {center, a, a + 1});
    }
  }
  NormalizeWinding(g);
  return g;
}

MeshGeometry GeometryForMesh(const engine::Mesh& mesh) {
#ifdef QT_HAVE_MESH_LIBRARY
  const engine::MeshData& data = engine::MeshLibrary::Get(mesh);
  MeshGeometry g;
  g.placeholder = &data == &engine::MeshLibrary::Shared().Placeholder();
  g.vertices.reserve(data.positions.size());
  for (std::size_t i = 0; i < data.positions.size(); ++i) {
    const Vec3 n = i < data.normals.size() ? data.normals[i] : Vec3(0, 1, 0);
    const Vec2 uv = i < data.uvs.size() ? data.uvs[i] : Vec2(0, 0);
    g.vertices.push_back({data.positions[i], n, uv});
  }
  g.indices = data.indices;
  float r2 = 0.0f;
  for (const MeshVertex& v : g.vertices) r2 = std::max(r2, glm::dot(v.position, v.position));
  g.boundingRadius = std::sqrt(r2);
  return g;
#else
  switch (mesh.shape) {
    case engine::MeshShape::Cube: return UnitCube();
    case engine::MeshShape::Quad: return UnitQuad();
    case engine::MeshShape::Plane: return GroundPlane();
    case engine::MeshShape::Sphere: return UvSphere();
    case engine::MeshShape::Cylinder: return Cylinder();
    case engine::MeshShape::File:
    case engine::MeshShape::Placeholder:
      break;
  }
  // Without the procedural mesh library every other name is drawn as a plain cube.
  return UnitCube();
#endif
}

}  // namespace desktop
