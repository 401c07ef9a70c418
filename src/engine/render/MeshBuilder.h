// Building blocks for meshes made in code: vertices and outward-facing triangles, boxes, balls and
// extruded outlines. Geometry follows the conventions of MeshLibrary.h.
//
// Outlines (`Outline`) are simple polygons in the x-z plane, one Vec2 (x, z) per corner, in either
// turning sense, without repeated corners. Extrusions run along +y; the top of an extruded outline
// faces +y, and its uvs are (x + 0.5, z + 0.5) on top and bottom.
#pragma once

#include "engine/Math.h"
#include "engine/render/MeshLibrary.h"

#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <vector>

namespace engine {

using Outline = std::vector<Vec2>;

class MeshBuilder {
 public:
  uint32_t AddVertex(Vec3 position, Vec3 normal, Vec2 uv = {0, 0});
  // A triangle exactly as given.
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
  // A triangle ordered so that it faces along `outward` (b and c swap when it does not).
  void AddTriangleFacing(uint32_t a, uint32_t b, uint32_t c, Vec3 outward);
  // Two triangles a-b-c and a-c-d over four corners given in order around the quad.
  void AddQuadFacing(uint32_t a, uint32_t b, uint32_t c, uint32_t d, Vec3 outward);

  // Axis-aligned box, flat faces.
  void AddBox(Vec3 min, Vec3 max);
  // Ball of `segments` slices around y and `rings` bands from pole to pole; smooth normals,
  // uvs (longitude, latitude) in 0 .. 1.
  void AddSphere(Vec3 centre, float radius, int segments, int rings);
  // A cube of side `size` centred on `centre` with every edge and corner rounded by `radius`;
  // `bandSegments` quads per face run across each rounded band (so an edge turns 90 degrees in
  // 2 * bandSegments steps). Triangles: 12 * (2 * bandSegments + 1)^2.
  void AddRoundedCube(Vec3 centre, float size, float radius, int bandSegments);

  // `outline` extruded from y0 to y1 (y0 < y1). Side walls share smoothed normals at corners that
  // turn by less than `smoothDegrees`, and have hard edges elsewhere.
  void AddPrism(const Outline& outline, float y0, float y1, float smoothDegrees = 30.0f);
  // A band between `outer` and `inner` (same corner count, corner i of one facing corner i of the
  // other, inner strictly inside), extruded from y0 to y1: a ring, a frame.
  void AddFrame(const Outline& outer, const Outline& inner, float y0, float y1,
                float smoothDegrees = 30.0f);
  // `outline` as a plate from y0 up to `plateTop` whose border, `rimWidth` wide, rises to `rimTop`:
  // one closed solid with a stepped top. The inner edge is the outline inset by `rimWidth`.
  void AddRimmedPlate(const Outline& outline, float y0, float plateTop, float rimTop, float rimWidth,
                      float smoothDegrees = 30.0f);

  // Appends another mesh, its positions taken through `transform` (an affine matrix; a mirroring
  // one keeps the triangles facing outward).
  void Append(const MeshData& mesh, const glm::mat4& transform = glm::mat4(1.0f));

  size_t VertexCount() const { return mesh_.positions.size(); }
  size_t TriangleCount() const { return mesh_.indices.size() / 3; }
  // The mesh built so far, with its bounds; the builder is left empty.
  MeshData Build();

 private:
  void AddCap(const Outline& outline, float y, bool up);
  void AddWalls(const Outline& ccw, float y0, float y1, bool outward, float smoothDegrees);
  void AddBand(const Outline& outer, const Outline& inner, float y, bool up);

  MeshData mesh_;
};

// --- outlines ---
// Twice the signed area: positive when the corners turn counter-clockwise in (x, z).
float SignedArea2(const Outline& outline);
// The same outline turning counter-clockwise, with repeated and collinear corners removed.
Outline NormalizeOutline(const Outline& outline);
// A regular polygon of `corners` corners on a circle of `radius`, the first at `startDegrees`
// (measured from +x towards +z).
Outline RegularOutline(int corners, float radius, float startDegrees = 0.0f, Vec2 centre = {0, 0});
Outline CircleOutline(float radius, int segments = 48, Vec2 centre = {0, 0});
Outline RectOutline(Vec2 min, Vec2 max);
// Rectangle with rounded corners (`cornerSegments` steps per quarter turn).
Outline RoundedRectOutline(Vec2 min, Vec2 max, float radius, int cornerSegments = 6);
// Each side moved inwards by `distance` (negative: outwards), corners mitred; corner i of the
// result belongs to corner i of `ccw`. Where a side is too short to survive the inset its two
// corners merge into one point, which then appears twice in a row. Expects a counter-clockwise
// outline that stays simple when inset.
Outline InsetOutline(const Outline& ccw, float distance);
Outline TransformOutline(const Outline& outline, float scale, float rotateDegrees = 0.0f,
                         Vec2 translate = {0, 0});
// The part of a convex outline on the side of the line through `point` that `normal` points to.
Outline ClipOutline(const Outline& convex, Vec2 point, Vec2 normal);
// Ear-clipping triangulation of a simple outline: triangles as corner indices, each triangle
// turning the same way as the outline.
std::vector<std::array<uint32_t, 3>> TriangulateOutline(const Outline& outline);

}  // namespace engine
