// CPU geometry of the meshes the renderer draws, taken from the engine's mesh library by the
// mesh asset's resource name (engine/render/MeshLibrary.h): triangles with normals and texture
// coordinates, interleaved for upload.
//
// Winding, as the mesh library builds it: for every triangle (a, b, c) the vector
// cross(b - a, c - a) points out of the surface, along the vertex normals. Our projection keeps
// the picture unmirrored (x right, y up, z into the screen), so front faces run clockwise on
// screen: the renderer culls with glFrontFace(GL_CW).
#pragma once

#include "engine/Math.h"
#include "engine/render/RenderAssets.h"

#include <cstdint>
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
  // The library's placeholder stands in for a name nobody could build: the renderer shows it
  // in a neutral colour.
  bool placeholder = false;
};

// The geometry drawn for `mesh`: the built-in shapes by shape, every other name through the
// mesh library, which gives its placeholder for a name it does not know.
MeshGeometry GeometryForMesh(const engine::Mesh& mesh);

}  // namespace desktop
