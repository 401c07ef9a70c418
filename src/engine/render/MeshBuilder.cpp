// Building blocks for meshes made in code.
#include "engine/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Grows one mesh by appending vertices and index triples, and supplies the polygon work that
// extruded shapes need. The solids settle their winding by testing triangles against an outward
// direction, so that direction must be right even where the corner order is not. Extrusions bring
// the outline to counter-clockwise order first, then lay caps, walls and bands along it, with the
// caps filled by the ear clipper. These parts add their own vertices instead of sharing them,
// which keeps the edges between them hard. Build hands over the mesh and starts an empty one.
constexpr float kEpsilon = 1e-7f;

float Cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Outward normal (in 3D, y = 0) of the side from a to b of a counter-clockwise outline.
Vec3 SideNormal(Vec2 a, Vec2 b) {
  // A side from (0, 0) to (1, 0) gives (0, 0, -1), away from an interior lying towards +z. The two
  // points must differ, since a zero length cannot be normalized.
  Vec2 d = b - a;
  return glm::normalize(Vec3(d.y, 0.0f, -d.x));
}

// Turns the outline counter-clockwise without dropping corners (frames keep their pairing).
Outline OrientCcw(const Outline& outline) {
  Outline out = outline;
  if (SignedArea2(out) < 0) std::reverse(out.begin(), out.end());
  return out;
}

bool PointInTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  // Counter-clockwise triangle: inside or on its border.
  const float tolerance = -1e-9f;
  // The cross products tell whether p lies to the left of the three sides; the slightly negative
  // limit still counts a point on a side when rounding puts it just outside.
  return Cross2(b - a, p - a) >= tolerance && Cross2(c - b, p - b) >= tolerance &&
         Cross2(a - c, p - c) >= tolerance;
}

}  // namespace

// The three arrays grow together, so the returned index serves position, normal and uv alike.
uint32_t MeshBuilder::AddVertex(Vec3 position, Vec3 normal, Vec2 uv) {
  mesh_.positions.push_back(position);
  mesh_.normals.push_back(normal);
  mesh_.uvs.push_back(uv);
  return static_cast<uint32_t>(mesh_.positions.size() - 1);
}

void MeshBuilder::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
  mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
}

void MeshBuilder::AddTriangleFacing(uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
  const auto& p = mesh_.positions;
  // Only the sign of the dot product matters, so neither vector needs unit length. A triangle
  // without area gives 0 and keeps its order.
  Vec3 n = glm::cross(p[b] - p[a], p[c] - p[a]);
  if (glm::dot(n, outward) < 0)
    AddTriangle(a, c, b);
  else
    AddTriangle(a, b, c);
}

void MeshBuilder::AddQuadFacing(uint32_t a, uint32_t b, uint32_t c, uint32_t d, Vec3 outward) {
  AddTriangleFacing(a, b, c, outward);
  AddTriangleFacing(a, c, d, outward);
}

void MeshBuilder::AddBox(Vec3 min, Vec3 max) {
  for (int axis = 0; axis < 3; ++axis) {
    // The next two axes in cyclic order (z and x for y), so that u cross v points along +axis. The
    // corner order below therefore suits the max side as it stands, and AddQuadFacing swaps it for
    // the min side.
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (int side = 0; side < 2; ++side) {
      Vec3 n(0.0f);
      n[axis] = side ? 1.0f : -1.0f;
      uint32_t corner[4];
      const int order[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int k = 0; k < 4; ++k) {
        Vec3 p;
        p[axis] = side ? max[axis] : min[axis];
        p[u] = order[k][0] ? max[u] : min[u];
        p[v] = order[k][1] ? max[v] : min[v];
        corner[k] = AddVertex(p, n, {float(order[k][0]), float(order[k][1])});
      }
      AddQuadFacing(corner[0], corner[1], corner[2], corner[3], n);
    }
  }
}

void MeshBuilder::AddSphere(Vec3 centre, float radius, int segments, int rings) {
  // Three slices and two bands are the least that enclose a volume; two bands also keep the top
  // and bottom rows distinct in the triangle loop.
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  uint32_t first = static_cast<uint32_t>(mesh_.positions.size());
  for (int r = 0; r <= rings; ++r) {
    float theta = kPi * float(r) / float(rings);
    // The sine of a float pi is not quite 0, so the last row is set exactly and its vertices all
    // land on the pole.
    float sinT = r == rings ? 0.0f : std::sin(theta);
    float cosT = r == rings ? -1.0f : std::cos(theta);
    for (int s = 0; s <= segments; ++s) {
      // The last column repeats the first one's position exactly (only its uv differs).
      float phi = 2.0f * kPi * float(s % segments) / float(segments);
      Vec3 n(sinT * std::cos(phi), cosT, sinT * std::sin(phi));
      AddVertex(centre + radius * n, n, {float(s) / float(segments), 1.0f - float(r) / float(rings)});
    }
  }
  // A row holds segments + 1 vertices because of the repeated column: with 8 segments, at(1, 2) is
  // first + 9 + 2.
  auto at = [&](int r, int s) { return first + uint32_t(r * (segments + 1) + s); };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      uint32_t a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
      // The summed corner normals point away from the centre, which is enough to choose the
      // winding.
      Vec3 out = mesh_.normals[a] + mesh_.normals[b] + mesh_.normals[c] + mesh_.normals[d];
      // In the first band a and b coincide at the pole, and in the last one c and d do. One
      // triangle is added there, since the other half of the quad would have no area.
      if (r == 0)
        AddTriangleFacing(a, c, d, out);
      else if (r == rings - 1)
        AddTriangleFacing(a, b, d, out);
      else
        AddQuadFacing(a, b, c, d, out);
    }
  }
}

void MeshBuilder::AddRoundedCube(Vec3 centre, float size, float radius, int bandSegments) {
  bandSegments = std::max(bandSegments, 1);
  float half = size * 0.5f;
  radius = std::clamp(radius, 0.0f, half);
  // Half the side of the inner cube that remains once the rounding is taken off: size 2 with
  // radius 0.25 gives half 1 and inner 0.75.
  float inner = half - radius;
  // Grid lines across a face: the flat middle, then the band spaced so that the normal turns in
  // equal steps (tan spacing); a face's band covers the first 45 degrees of its edge.
  std::vector<float> band;
  for (int j = 0; j <= bandSegments; ++j) {
    float step = (kPi / 4.0f) * float(j) / float(bandSegments);
    // With two segments the lines lie at inner, inner + 0.414 * radius and half. The last is set
    // to half directly, so that neighbouring faces meet on the same edge without a rounding gap.
    band.push_back(j == bandSegments ? half : inner + radius * std::tan(step));
  }
  std::vector<float> grid;
  // The negative half runs from the outside in, which keeps the grid ascending. It has 2 *
  // (bandSegments + 1) lines, and the gap between -inner and +inner is the flat middle.
  for (int j = bandSegments; j >= 0; --j) grid.push_back(-band[j]);
  for (int j = 0; j <= bandSegments; ++j) grid.push_back(band[j]);
  const int n = int(grid.size());

  for (int axis = 0; axis < 3; ++axis) {
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (int side = 0; side < 2; ++side) {
      uint32_t first = static_cast<uint32_t>(mesh_.positions.size());
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          Vec3 p;
          p[axis] = side ? half : -half;
          p[u] = grid[i];
          p[v] = grid[j];
          // The core is the nearest point of the inner cube. Pushing out from it by the radius
          // leaves the flat middle on the face plane, rounds an edge where two coordinates were
          // clamped, and rounds a corner where all three were.
          Vec3 core = glm::clamp(p, Vec3(-inner), Vec3(inner));
          Vec3 d = p - core;
          Vec3 normal = glm::normalize(d);
          AddVertex(centre + core + radius * normal, normal,
                    {float(i) / float(n - 1), float(j) / float(n - 1)});
        }
      }
      for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
          // Vertices were added row by row with n to a row, so a + 1 is the next along u and a + n
          // the next along v.
          uint32_t a = first + uint32_t(j * n + i), b = a + 1, c = a + uint32_t(n) + 1, d = a + uint32_t(n);
          Vec3 out = mesh_.normals[a] + mesh_.normals[b] + mesh_.normals[c] + mesh_.normals[d];
          AddQuadFacing(a, b, c, d, out);
        }
      }
    }
  }
}

void MeshBuilder::AddCap(const Outline& outline, float y, bool up) {
  Vec3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
  // Merged corners of an inset appear twice in a row; the cap needs each corner once.
  Outline corners;
  for (Vec2 p : outline)
    if (corners.empty() || corners.back() != p) corners.push_back(p);
  while (corners.size() > 1 && corners.front() == corners.back()) corners.pop_back();
  uint32_t first = static_cast<uint32_t>(mesh_.positions.size());
  // Vertices go in corner order without gaps, so a corner index from TriangulateOutline plus first
  // is the vertex index.
  for (Vec2 p : corners) AddVertex({p.x, y, p.y}, n, {p.x + 0.5f, p.y + 0.5f});
  // Turning from +x to +z faces -y in 3D, so for an upward cap AddTriangleFacing swaps the
  // counter-clockwise triangles.
  for (auto& t : TriangulateOutline(corners)) AddTriangleFacing(first + t[0], first + t[1], first + t[2], n);
}

void MeshBuilder::AddWalls(const Outline& ccw, float y0, float y1, bool outward, float smoothDegrees) {
  const size_t count = ccw.size();
  if (count < 3) return;
  // Inner walls use the same counter-clockwise outline but must face the hole, so their normals
  // are flipped.
  float sign = outward ? 1.0f : -1.0f;
  std::vector<Vec3> sideNormal(count);
  for (size_t i = 0; i < count; ++i) {
    // A merged corner of an inset has no side of its own: it takes the next real side's normal.
    size_t k = i;
    while (ccw[k] == ccw[(k + 1) % count] && (k + 1) % count != i) k = (k + 1) % count;
    sideNormal[i] = sign * SideNormal(ccw[k], ccw[(k + 1) % count]);
  }
  // Angles are compared as cosines. At 30 degrees the limit is about 0.866: a 48-sided circle
  // turns 7.5 degrees per corner (0.991) and is smoothed, while a hexagon turns 60 (0.5) and keeps
  // hard edges.
  float smoothCos = std::cos(smoothDegrees * kDeg2Rad);
  // Normal at corner i for the side `side` (i - 1 or i) that meets there.
  auto cornerNormal = [&](size_t i, size_t side) {
    Vec3 before = sideNormal[(i + count - 1) % count], after = sideNormal[i];
    if (glm::dot(before, after) >= smoothCos) return glm::normalize(before + after);
    return sideNormal[side];
  };
  // The total length is needed up front so that u can run from 0 to 1 once around the outline, in
  // proportion to distance.
  float perimeter = 0;
  for (size_t i = 0; i < count; ++i) perimeter += glm::length(ccw[(i + 1) % count] - ccw[i]);
  float run = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t k = (i + 1) % count;
    Vec2 a = ccw[i], b = ccw[k];
    float length = glm::length(b - a);
    if (a == b) continue;  // a merged corner of an inset
    float u0 = perimeter > 0 ? run / perimeter : 0, u1 = perimeter > 0 ? (run + length) / perimeter : 0;
    run += length;
    // Both ends ask for the normal as seen from side i, so at a hard corner the wall keeps its own
    // flat normal.
    Vec3 na = cornerNormal(i, i), nb = cornerNormal(k, i);
    uint32_t v0 = AddVertex({a.x, y0, a.y}, na, {u0, 0});
    uint32_t v1 = AddVertex({b.x, y0, b.y}, nb, {u1, 0});
    uint32_t v2 = AddVertex({b.x, y1, b.y}, nb, {u1, 1});
    uint32_t v3 = AddVertex({a.x, y1, a.y}, na, {u0, 1});
    // The side normal already carries the sign, so this one call winds outer and inner walls
    // correctly.
    AddQuadFacing(v0, v1, v2, v3, sideNormal[i]);
  }
}

void MeshBuilder::AddBand(const Outline& outer, const Outline& inner, float y, bool up) {
  Vec3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
  // Corners are paired by index, so the shorter outline sets how many pairs can be used.
  const size_t count = std::min(outer.size(), inner.size());
  for (size_t i = 0; i < count; ++i) {
    size_t k = (i + 1) % count;
    uint32_t a = AddVertex({outer[i].x, y, outer[i].y}, n, outer[i] + Vec2(0.5f));
    uint32_t b = AddVertex({outer[k].x, y, outer[k].y}, n, outer[k] + Vec2(0.5f));
    uint32_t c = AddVertex({inner[k].x, y, inner[k].y}, n, inner[k] + Vec2(0.5f));
    if (inner[i] == inner[k]) {  // a merged corner of the inset: the band narrows to a point
      AddTriangleFacing(a, b, c, n);
      continue;
    }
    uint32_t d = AddVertex({inner[i].x, y, inner[i].y}, n, inner[i] + Vec2(0.5f));
    AddQuadFacing(a, b, c, d, n);
  }
}

void MeshBuilder::AddPrism(const Outline& outline, float y0, float y1, float smoothDegrees) {
  // An outline that collapses below three corners adds nothing at all, rather than a solid with
  // open parts.
  Outline ccw = NormalizeOutline(outline);
  if (ccw.size() < 3) return;
  AddCap(ccw, y0, false);
  AddCap(ccw, y1, true);
  AddWalls(ccw, y0, y1, true, smoothDegrees);
}

void MeshBuilder::AddFrame(const Outline& outer, const Outline& inner, float y0, float y1,
                           float smoothDegrees) {
  if (outer.size() < 3 || outer.size() != inner.size()) return;
  // Taken from the outer outline before it is turned. Reversing both lists sends corner i to count
  // - 1 - i in each, so facing corners stay paired; the inner outline's own turning sense is not
  // consulted.
  bool reversed = SignedArea2(outer) < 0;
  Outline o = OrientCcw(outer), in = inner;
  if (reversed) std::reverse(in.begin(), in.end());
  AddBand(o, in, y0, false);
  AddBand(o, in, y1, true);
  AddWalls(o, y0, y1, true, smoothDegrees);
  AddWalls(in, y0, y1, false, smoothDegrees);
}

void MeshBuilder::AddRimmedPlate(const Outline& outline, float y0, float plateTop, float rimTop,
                                 float rimWidth, float smoothDegrees) {
  Outline ccw = NormalizeOutline(outline);
  if (ccw.size() < 3) return;
  // The inset keeps one point per corner of ccw, even where corners merge, and AddBand relies on
  // that to pair them.
  Outline in = InsetOutline(ccw, rimWidth);
  AddCap(ccw, y0, false);
  AddWalls(ccw, y0, rimTop, true, smoothDegrees);
  AddBand(ccw, in, rimTop, true);
  // With y0 0, plateTop 0.1 and rimTop 0.15, the outer wall spans 0 to 0.15 and this one 0.1 to
  // 0.15. It faces inwards and joins the rim to the lower cap, which closes the solid.
  AddWalls(in, plateTop, rimTop, false, smoothDegrees);
  AddCap(in, plateTop, true);
}

void MeshBuilder::Append(const MeshData& mesh, const glm::mat4& transform) {
  glm::mat3 linear(transform);
  // The inverse transpose keeps normals perpendicular to their surfaces under uneven scaling,
  // where the plain matrix would tilt them. The linear part must be invertible.
  glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
  // A negative determinant means the transform turns triangles inside out, so two of their indices
  // are swapped below to undo it.
  bool mirrored = glm::determinant(linear) < 0;
  uint32_t first = static_cast<uint32_t>(mesh_.positions.size());
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    Vec3 p = Vec3(transform * Vec4(mesh.positions[i], 1.0f));
    // Vertices without a normal get +y, and those without a uv get (0, 0), so the builder's arrays
    // stay the same length.
    Vec3 n = i < mesh.normals.size() ? glm::normalize(normalMatrix * mesh.normals[i]) : Vec3(0, 1, 0);
    AddVertex(p, n, i < mesh.uvs.size() ? mesh.uvs[i] : Vec2(0));
  }
  // An incomplete triple at the end of the index list is ignored.
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    uint32_t a = first + mesh.indices[t], b = first + mesh.indices[t + 1], c = first + mesh.indices[t + 2];
    if (mirrored)
      AddTriangle(a, c, b);
    else
      AddTriangle(a, b, c);
  }
}

MeshData MeshBuilder::Build() {
  MeshData out = std::move(mesh_);
  // A moved-from mesh has no promised contents, so a fresh one is assigned before the builder is
  // used again.
  mesh_ = MeshData{};
  out.ComputeBounds();
  return out;
}

// --- outlines ---

float SignedArea2(const Outline& outline) {
  // The unit square (0, 0), (1, 0), (1, 1), (0, 1) sums to 0 + 1 + 1 + 0 = 2. An empty outline
  // gives 0, and the modulo is never reached.
  float sum = 0;
  for (size_t i = 0; i < outline.size(); ++i) sum += Cross2(outline[i], outline[(i + 1) % outline.size()]);
  return sum;
}

Outline NormalizeOutline(const Outline& outline) {
  Outline out = OrientCcw(outline);
  bool changed = true;
  // Removing a corner gives its neighbours new sides, so the scan starts again after each removal.
  // It stops below three corners, so callers must check the size of the result.
  while (changed && out.size() >= 3) {
    changed = false;
    for (size_t i = 0; i < out.size() && out.size() >= 3; ++i) {
      Vec2 prev = out[(i + out.size() - 1) % out.size()], cur = out[i], next = out[(i + 1) % out.size()];
      bool repeated = glm::length(cur - prev) < 1e-6f;
      // The dot product must be positive so that only corners running straight on are dropped; a
      // spike that doubles back also has a cross product of 0 but is kept.
      bool collinear = std::abs(Cross2(cur - prev, next - cur)) < kEpsilon && glm::dot(cur - prev, next - cur) > 0;
      if (repeated || collinear) {
        out.erase(out.begin() + long(i));
        changed = true;
        break;
      }
    }
  }
  return out;
}

Outline RegularOutline(int corners, float radius, float startDegrees, Vec2 centre) {
  Outline out;
  // The first corner is not repeated at the end, since outlines close by themselves. A count of
  // zero or less gives an empty outline.
  for (int i = 0; i < corners; ++i) {
    float a = (startDegrees + 360.0f * float(i) / float(corners)) * kDeg2Rad;
    out.push_back(centre + radius * Vec2(std::cos(a), std::sin(a)));
  }
  return out;
}

Outline CircleOutline(float radius, int segments, Vec2 centre) {
  return RegularOutline(segments, radius, 0.0f, centre);
}

Outline RectOutline(Vec2 min, Vec2 max) { return {min, {max.x, min.y}, max, {min.x, max.y}}; }

Outline RoundedRectOutline(Vec2 min, Vec2 max, float radius, int cornerSegments) {
  // At half the shorter side two arcs already touch, so a larger radius would make them overlap.
  radius = std::clamp(radius, 0.0f, 0.5f * std::min(max.x - min.x, max.y - min.y));
  if (radius <= 0) return RectOutline(min, max);
  const Vec2 centres[4] = {{max.x - radius, min.y + radius},
                           {max.x - radius, max.y - radius},
                           {min.x + radius, max.y - radius},
                           {min.x + radius, min.y + radius}};
  Outline out;
  for (int c = 0; c < 4; ++c) {
    // The arcs follow the order of centres: the first runs from -90 to 0 degrees around the corner
    // at max x and min y, the next from 0 to 90, which makes the outline counter-clockwise.
    float start = -90.0f + 90.0f * float(c);
    for (int s = 0; s <= cornerSegments; ++s) {
      float a = (start + 90.0f * float(s) / float(cornerSegments)) * kDeg2Rad;
      out.push_back(centres[c] + radius * Vec2(std::cos(a), std::sin(a)));
    }
  }
  // When the radius takes up a whole side, one arc ends where the next begins; normalizing removes
  // that repeated corner.
  return NormalizeOutline(out);
}

Outline InsetOutline(const Outline& ccw, float distance) {
  const size_t count = ccw.size();
  if (count < 3) return ccw;
  // Side i runs from corner i to corner i + 1; its offset line is the side moved inwards.
  std::vector<Vec2> dir(count), inward(count);
  for (size_t i = 0; i < count; ++i) {
    // Needs neighbouring corners to differ, as a side of zero length has no direction.
    dir[i] = glm::normalize(ccw[(i + 1) % count] - ccw[i]);
    inward[i] = Vec2(-dir[i].y, dir[i].x);  // inward for a counter-clockwise outline
  }
  // Where the offset lines of sides a and b meet (the mitred corner between them).
  auto meet = [&](size_t a, size_t b, Vec2 fallback) {
    Vec2 pa = ccw[a] + distance * inward[a], pb = ccw[b] + distance * inward[b];
    float det = Cross2(dir[a], dir[b]);
    // Parallel sides have no single meeting point, so the caller's fallback is used instead of
    // dividing by almost 0.
    if (std::abs(det) < 1e-6f) return fallback;
    // The factor is how far to travel along side a's offset line until it reaches side b's.
    return pa + dir[a] * (Cross2(pb - pa, dir[b]) / det);
  };
  Outline out(count);
  for (size_t i = 0; i < count; ++i) {
    size_t before = (i + count - 1) % count;
    Vec2 n1 = inward[before], n2 = inward[i];
    // At a square corner the normals (1, 0) and (0, 1) have dot product 0, so an inset of 0.1
    // moves the corner by (0.1, 0.1). The lower bound limits how far a very sharp corner can shoot
    // out.
    float denominator = std::max(1.0f + glm::dot(n1, n2), 0.05f);
    out[i] = ccw[i] + distance * (n1 + n2) / denominator;
  }
  // A side shorter than the inset turns round once moved inwards: its two corners merge into
  // the meeting point of the neighbouring sides. Repeat until no side runs backwards.
  for (size_t pass = 0; pass < count; ++pass) {
    bool merged = false;
    for (size_t i = 0; i < count; ++i) {
      size_t k = (i + 1) % count;
      // Skips corners that have already merged and sides that still run in their original
      // direction.
      if (out[i] == out[k] || glm::dot(out[k] - out[i], dir[i]) > 0) continue;
      Vec2 p = meet((i + count - 1) % count, k, 0.5f * (out[i] + out[k]));
      // Every corner sitting on the merged one moves with it.
      Vec2 oldI = out[i], oldK = out[k];
      // The comparison uses the saved positions because this loop overwrites out[i] and out[k] on
      // its way.
      for (auto& q : out)
        if (q == oldI || q == oldK) q = p;
      merged = true;
    }
    if (!merged) break;
  }
  return out;
}

Outline TransformOutline(const Outline& outline, float scale, float rotateDegrees, Vec2 translate) {
  float c = std::cos(rotateDegrees * kDeg2Rad), s = std::sin(rotateDegrees * kDeg2Rad);
  Outline out;
  out.reserve(outline.size());
  for (Vec2 p : outline) {
    Vec2 q = scale * p;
    // Scaling and turning happen about the origin, before the move. At 90 degrees (1, 0) becomes
    // (0, 1), that is, +x turns towards +z.
    out.push_back(Vec2(q.x * c - q.y * s, q.x * s + q.y * c) + translate);
  }
  return out;
}

Outline ClipOutline(const Outline& convex, Vec2 point, Vec2 normal) {
  Outline out;
  const size_t count = convex.size();
  for (size_t i = 0; i < count; ++i) {
    Vec2 a = convex[i], b = convex[(i + 1) % count];
    float da = glm::dot(a - point, normal), db = glm::dot(b - point, normal);
    // The distances are signed and scaled by the length of normal, which cancels out in the ratio
    // below. Corners exactly on the line are kept.
    if (da >= 0) out.push_back(a);
    // With da = 1 and db = -3 the crossing lies a quarter of the way from a to b. The signs differ
    // here, so the divisor cannot be 0.
    if ((da >= 0) != (db >= 0)) out.push_back(a + (b - a) * (da / (da - db)));
  }
  // A corner on the line can be added twice, once as itself and once as a crossing, and this
  // removes the repeat. An outline wholly cut away comes back empty.
  return NormalizeOutline(out);
}

std::vector<std::array<uint32_t, 3>> TriangulateOutline(const Outline& outline) {
  std::vector<std::array<uint32_t, 3>> triangles;
  const size_t count = outline.size();
  if (count < 3) return triangles;
  bool ccw = SignedArea2(outline) >= 0;
  // Work on a counter-clockwise ring of corner indices.
  std::vector<uint32_t> ring(count);
  // A clockwise outline is walked backwards, so the ear tests below need to handle one turning
  // sense only; emit swaps two indices to restore the original one.
  for (size_t i = 0; i < count; ++i) ring[i] = uint32_t(ccw ? i : count - 1 - i);
  auto emit = [&](uint32_t a, uint32_t b, uint32_t c) {
    if (ccw)
      triangles.push_back({a, b, c});
    else
      triangles.push_back({a, c, b});
  };
  // One corner goes per round, so n corners end as n - 2 triangles, the last one emitted after the
  // loop.
  while (ring.size() > 3) {
    const size_t n = ring.size();
    size_t best = n;
    float bestScore = -1;
    // Only reflex corners can lie inside an ear.
    std::vector<uint32_t> reflex;
    for (size_t k = 0; k < n; ++k) {
      Vec2 a = outline[ring[(k + n - 1) % n]], b = outline[ring[k]], c = outline[ring[(k + 1) % n]];
      // Gathered anew each round, because cutting an ear changes the angles at its two neighbours.
      // Straight corners count as reflex too.
      if (Cross2(b - a, c - b) <= kEpsilon) reflex.push_back(ring[k]);
    }
    for (size_t i = 0; i < n; ++i) {
      uint32_t ia = ring[(i + n - 1) % n], ib = ring[i], ic = ring[(i + 1) % n];
      Vec2 a = outline[ia], b = outline[ib], c = outline[ic];
      float area = Cross2(b - a, c - b);
      if (area <= kEpsilon) continue;
      bool blocked = false;
      for (size_t k = 0; k < reflex.size() && !blocked; ++k) {
        uint32_t ip = reflex[k];
        if (ip == ia || ip == ib || ip == ic) continue;
        Vec2 p = outline[ip];
        // A corner at the same position as one of the ear's own touches it without lying inside,
        // so it must not block the cut.
        if (p == a || p == b || p == c) continue;
        blocked = PointInTriangle(p, a, b, c);
      }
      if (blocked) continue;
      // Prefer well-shaped ears: the smallest angle, approximated by area over longest side squared.
      float longest = std::max({glm::dot(b - a, b - a), glm::dot(c - b, c - b), glm::dot(a - c, a - c)});
      // A right triangle with two unit sides scores 1 / 2 and a thin sliver close to 0. Area here
      // is twice the triangle's, which does not affect the ranking.
      float score = area / longest;
      if (score > bestScore) {
        bestScore = score;
        best = i;
      }
    }
    if (best == n) best = 0;  // degenerate outline: cut anyway so that the loop ends
    emit(ring[(best + n - 1) % n], ring[best], ring[(best + 1) % n]);
    ring.erase(ring.begin() + long(best));
  }
  emit(ring[0], ring[1], ring[2]);
  return triangles;
}

}  // namespace engine
