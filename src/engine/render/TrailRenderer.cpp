// Trail renderer: point recording and ageing.
#include "engine/render/TrailRenderer.h"

#include "engine/Assets.h"
#include "engine/World.h"

#include <algorithm>

namespace engine {

void TrailRenderer::Fields(FieldVisitor& v) {
  Renderer::Fields(v);
  Field(v, "time", time);
  Field(v, "minVertexDistance", minVertexDistance);
  Field(v, "startWidth", startWidth);
  Field(v, "endWidth", endWidth);
  Field(v, "startColor", startColor);
  Field(v, "endColor", endColor);
  Field(v, "emitting", emitting);
}

const char* TrailRenderer::DefaultMaterialName() const { return kDefaultLineMaterial; }

void TrailRenderer::LateUpdate() {
  World* w = GetWorld();
  if (!w) return;
  const double now = w->GetTime().time;
  const double lifetime = time;
  points_.erase(std::remove_if(points_.begin(), points_.end(),
                               [&](const Point& p) { return now - p.time > lifetime; }),
                points_.end());
  if (!emitting) return;
  Vec3 here = transform()->Position();
  if (points_.empty() || Distance(points_.back().position, here) >= minVertexDistance) {
    points_.push_back(Point{here, now});
  }
}

}  // namespace engine
