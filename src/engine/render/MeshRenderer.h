// Draws the mesh of the node's MeshFilter with the renderer's materials (one per sub-mesh).
#pragma once

#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer final : public Renderer {
  QT_COMPONENT(MeshRenderer)
 public:
  // The MeshFilter on the same node, or nullptr (then nothing is drawn).
  MeshFilter* Filter() const { return GetComponent<MeshFilter>(); }
};

}  // namespace engine
