// Mesh geometry by resource name, built in code on first use and kept for the process's life:
// what a renderer uploads for a mesh filter's mesh.
//
// Conventions shared by every mesh here:
//  - Our left-handed frame: +x right, +y up, +z forward. One unit is one world unit at scale 1.
//  - Triangle lists. `positions`, `normals` and `uvs` have one entry per vertex; `indices` holds
//    three vertex indices per triangle.
//  - Winding: for every triangle (a, b, c), cross(b - a, c - a) points out of the surface, and the
//    vertex normals lean the same way. Seen from outside, with x to the right, y up and z going into
//    the screen, a front face runs clockwise. A GL renderer whose projection keeps that picture
//    unmirrored culls back faces with glFrontFace(GL_CW); one that flips z on the way to clip space
//    mirrors the picture and uses GL_CCW.
//  - Hard edges have one vertex per face (split normals); curved surfaces share smoothed normals.
//  - Closed solids are watertight by position: welding equal positions, every edge belongs to
//    exactly two triangles. A mesh may be several closed solids that touch or overlap.
//
// The meshes and their extents (min .. max), all centred on the origin unless stated:
//  "Cube", "Models/Cube"       unit cube, -0.5 .. 0.5
//  "Models/simple_cube"        the square edge or corner piece: the unit cube, scaled by its node
//  "Models/RoundedCube"        unit cube with every edge and corner rounded, bevel radius 0.08
//  "Models/Turn"               rounded edge piece: a bar of length 1 along z whose cross-section is
//                              a quarter disc of radius 1 centred on the bar's (-x, -y) edge, so
//                              it fills the unit cube minus its rounded-off (+x, +y) edge
//  "Models/DoubleTurn"         rounded corner piece: the eighth of a ball of radius 1 centred on the
//                              unit cube's (-x, -y, -z) corner
//  "Quad", "Models/Quad"       unit square in the x-y plane, one-sided, facing -z (towards a camera
//                              that looks along +z); open
//  "Plane"                     10 x 10 square in the x-z plane, facing +y, 10 x 10 cells; open
//  "Sphere", "Models/Sphere"   ball of diameter 1
//  "Cylinder"                  diameter 1 along y, height 2 (-1 .. 1)
//  "Models/Arrow"              flat arrow pointing along +x, length 1, width 0.6, lying on the x-z
//                              plane: y 0 .. 0.1
//  "Models/Sign_Sphere"        ball of diameter 0.8
//  "Models/Sign_Cube"          cube of side 0.8, bevel radius 0.08
//  "Models/Sign_Triangle"      equilateral triangle of side 0.9 in the x-y plane, pointing +y,
//                              0.4 thick along z
//  "Models/Sign_Plus"          plus of span 0.9 in the x-y plane, arms 0.3 wide, 0.4 thick along z
//  "Models/pair_connector_single"  socket facing +y: a 0.9 x 0.9 rounded plate (y 0 .. 0.1) with a
//                              raised ring (y 0.05 .. 0.25) of outer radius 0.3
//  "Models/pair_connector_double"  corner socket on the edge along x at y = z = 0: the single socket
//                              moved to z = -0.5, and a second one turned to face +z and moved to
//                              y = -0.5; extents x -0.45 .. 0.45, y and z -0.95 .. 0.25
// Names are exact and case-sensitive. Families registered with RegisterFamily add further names
// (the game registers "Models/Shapes/..."). Any other name gives the placeholder: a cube of side
// 0.25, logged once per name.
#pragma once

#include "engine/Math.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Mesh;

struct MeshData {
  std::vector<Vec3> positions, normals;
  std::vector<Vec2> uvs;
  std::vector<uint32_t> indices;
  Vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};

  size_t VertexCount() const { return positions.size(); }
  size_t TriangleCount() const { return indices.size() / 3; }
  bool Empty() const { return indices.empty(); }
  // Recomputes boundsMin / boundsMax from the positions (zero for no positions).
  void ComputeBounds();
};

class MeshLibrary {
 public:
  // Builds the mesh for a name of its family (`name` is the part after the prefix); returns false
  // when the family has no such member. Runs at most once per name, under the library's lock, so it
  // must not look meshes up itself.
  using Generator = std::function<bool(std::string_view name, MeshData& out)>;

  MeshLibrary();
  MeshLibrary(const MeshLibrary&) = delete;
  MeshLibrary& operator=(const MeshLibrary&) = delete;

  // The process-wide library the renderer draws from.
  static MeshLibrary& Shared();
  // Shared().Resolve(resourceName).
  static const MeshData& Get(std::string_view resourceName);
  // Geometry for a catalogue mesh: the built-in shapes by their shape, a file mesh or a placeholder
  // by its name (the catalogue hands out placeholders for names that only this library knows).
  // A name no one knows gives the placeholder without a further log line: the catalogue has
  // already reported it.
  static const MeshData& Get(const Mesh& mesh);

  // The mesh of this name, built on first use. Always valid; an unknown name gives Placeholder()
  // and one log line the first time it is asked for. References stay valid for the library's life.
  // Safe to call from several threads.
  const MeshData& Resolve(std::string_view resourceName);
  // The mesh of this name, or nullptr for an unknown name (no log line).
  const MeshData* Find(std::string_view resourceName);
  // Whether Resolve gives a real mesh for the name (builds it if needed; no log line).
  bool Knows(std::string_view resourceName) { return Find(resourceName) != nullptr; }
  const MeshData& Placeholder() const { return *placeholder_; }
  // Whether `mesh` is this library's placeholder (what Resolve and Get give for unknown names).
  bool IsPlaceholder(const MeshData& mesh) const { return &mesh == placeholder_.get(); }

  // Adds a family of names starting with `prefix`; the first registered family whose prefix matches
  // is asked. Registering a prefix again replaces its generator (meshes already built stay).
  void RegisterFamily(std::string prefix, Generator generator);
  bool HasFamily(std::string_view prefix) const;
  // Registers (or replaces) a mesh made in code under a name of its own.
  void Register(std::string name, MeshData mesh);

  // The names the library knows without any family, in name order.
  static std::vector<std::string> BuiltInNames();

  // Receives each log line (default: standard error).
  std::function<void(const std::string&)> onLog;

 private:
  const MeshData* FindLocked(std::string_view resourceName);

  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<MeshData>, std::less<>> meshes_;
  std::vector<std::pair<std::string, Generator>> families_;
  std::set<std::string, std::less<>> unknown_;   // names found to be unknown (cleared by registering)
  std::set<std::string, std::less<>> reported_;  // unknown names already logged
  std::unique_ptr<MeshData> placeholder_;
};

}  // namespace engine
