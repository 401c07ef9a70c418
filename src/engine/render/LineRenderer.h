// A 3D polyline through a list of points, with width and colour running from the first point
// to the last. Widths are world units, or screen pixels with widthInPixels.
#pragma once

#include "engine/render/Renderer.h"

#include <cstdint>
#include <vector>

namespace engine {

class LineRenderer final : public Renderer {
  QT_COMPONENT(LineRenderer)
 public:
  // In world space when useWorldSpace, else in the node's local space.
  std::vector<Vec3> points;
  bool useWorldSpace = true;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  bool widthInPixels = false;
  Color startColor = Color::White();
  Color endColor = Color::White();
  // Joins the last point back to the first.
  bool loop = false;

  // Renderer fields, then "points", "useWorldSpace", "startWidth", "endWidth", "widthInPixels",
  // "startColor", "endColor", "loop".
  void Fields(FieldVisitor& v) override;
  const char* DefaultMaterialName() const override;

  std::size_t PositionCount() const { return points.size(); }
  // Out-of-range indices are ignored (Set) or read as the zero vector (Get).
  void SetPosition(std::size_t i, Vec3 p);
  Vec3 GetPosition(std::size_t i) const { return i < points.size() ? points[i] : vec3::zero; }
  void SetPositions(std::vector<Vec3> ps) {
    points = std::move(ps);
    ++revision_;
  }
  void SetWidth(float w) { startWidth = endWidth = w; }
  void SetColor(Color c) { startColor = endColor = c; }
  // Point i in world space.
  Vec3 WorldPoint(std::size_t i) const;

  // Asks the renderer to rebuild the line's geometry (the revision goes up). Changing points
  // through SetPosition and SetPositions does this too.
  void Draw() { ++revision_; }
  std::uint64_t Revision() const { return revision_; }

  float WidthAt(float t) const { return Lerp(startWidth, endWidth, t); }
  Color ColorAt(float t) const { return LerpUnclamped(startColor, endColor, Clamp01(t)); }

 private:
  std::uint64_t revision_ = 0;
};

}  // namespace engine
