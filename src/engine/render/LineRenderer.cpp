// Line renderer: points and fields.
#include "engine/render/LineRenderer.h"

#include "engine/Assets.h"

namespace engine {

// Exposes the line's settings to a field visitor after the base renderer's own, changes single
// points and reads them back in world space.
void LineRenderer::Fields(FieldVisitor& v) {
  Renderer::Fields(v);
  Field(v, "points", points);
  Field(v, "useWorldSpace", useWorldSpace);
  Field(v, "startWidth", startWidth);
  Field(v, "endWidth", endWidth);
  Field(v, "widthInPixels", widthInPixels);
  Field(v, "startColor", startColor);
  Field(v, "endColor", endColor);
  Field(v, "loop", loop);
}

const char* LineRenderer::DefaultMaterialName() const { return kDefaultLineMaterial; }

void LineRenderer::SetPosition(std::size_t i, Vec3 p) {
  // Returning before the counter moves means an ignored index asks for no rebuild.
  if (i >= points.size()) return;
  points[i] = p;
  ++revision_;
}

Vec3 LineRenderer::WorldPoint(std::size_t i) const {
  Vec3 p = GetPosition(i);
  return useWorldSpace ? p : transform()->TransformPoint(p);
}

}  // namespace engine
