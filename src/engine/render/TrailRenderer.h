// A streak behind a moving node: while emitting, the node's world position is recorded once per
// frame (in LateUpdate) whenever it has moved at least minVertexDistance from the last point,
// and each point fades out `time` seconds of game time after it was recorded.
//
// Points are kept while the renderer is switched off, so a trail switched back on would join
// its old points to the new ones with a long segment; Clear() first to start afresh.
#pragma once

#include "engine/render/Renderer.h"

#include <vector>

namespace engine {

class TrailRenderer final : public Renderer {
  QT_COMPONENT(TrailRenderer)
 public:
  struct Point {
    Vec3 position;  // world space
    double time;    // game time when recorded
  };

  // Seconds a point lives.
  float time = 5.0f;
  float minVertexDistance = 0.1f;
  // Width and colour at the head (the node) and at the tail (the oldest point).
  float startWidth = 1.0f;
  float endWidth = 0.0f;
  Color startColor = Color::White();
  Color endColor = Color::White();
  // False: no new points, the old ones still age and go.
  bool emitting = true;

  // Renderer fields, then "time", "minVertexDistance", "startWidth", "endWidth", "startColor",
  // "endColor", "emitting".
  void Fields(FieldVisitor& v) override;
  const char* DefaultMaterialName() const override;
  void LateUpdate() override;

  // Recorded points, oldest first (the head is the node's current position).
  const std::vector<Point>& Points() const { return points_; }
  std::size_t PositionCount() const { return points_.size(); }
  // Drops every point.
  void Clear() { points_.clear(); }
  // Interpolated width and colour at t (0 head .. 1 tail).
  float WidthAt(float t) const { return Lerp(startWidth, endWidth, t); }
  Color ColorAt(float t) const { return LerpUnclamped(startColor, endColor, Clamp01(t)); }

 private:
  std::vector<Point> points_;
};

}  // namespace engine
