// CPU geometry of the meshes the renderer draws: triangles with normals and texture
// coordinates, built from a mesh asset's resource name.
//
// Winding, as the engine's mesh library builds it: for every triangle (a, b, c) the vector
// cross(b - a, c - a) points out of the surface, along the vertex normals. Our projection keeps
// the picture unmirrored (x right, y up, z into the screen), so front faces run clockwise on
// screen: the renderer culls with glFrontFace(GL_CW).
#pragma once

#include "engine/Math.h"
#include "engine/render/RenderAssets.h"

#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

struct MeshVertex {
  engine::Vec3 position;
  engine::Vec3 normal;
  engine::Vec2 uv;
};

struct MeshGeometry {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles
  // Drawn in place of a mesh nobody could build: the caller shows it in a neutral colour.
  bool placeholder = false;
  // Radius of a sphere about the local origin holding every vertex.
  float boundingRadius = 0.0f;
};

// The geometry drawn for `mesh`: the built-in shapes, the game's procedural meshes by resource
// name, and otherwise a placeholder cube (geometry.placeholder set).
MeshGeometry GeometryForMesh(const engine::Mesh& mesh);

// Built-in shapes, centred on the origin: a unit cube; a unit quad in the x/y plane facing -z;
// a 10 x 10 plane in x/z facing up; a sphere of radius 0.5; a cylinder of radius 0.5 and height 2.
MeshGeometry UnitCube();
MeshGeometry UnitQuad();
MeshGeometry GroundPlane();
MeshGeometry UvSphere(int rings = 16, int segments = 24);
MeshGeometry Cylinder(int segments = 24);

// Reorders each triangle's corners so that it faces the way its vertex normals point (the
// winding rule above) and fills boundingRadius.
void NormalizeWinding(MeshGeometry& geometry);

}  // namespace desktop
