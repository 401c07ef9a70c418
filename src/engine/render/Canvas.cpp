// Canvas fields and scaling.
#include "engine/render/Canvas.h"

#include <cmath>

namespace engine {

void Canvas::Fields(FieldVisitor& v) {
  Field(v, "sortingOrder", sortingOrder);
  Field(v, "scaleWithScreenSize", scaleWithScreenSize);
  Field(v, "referenceResolution", referenceResolution);
  Field(v, "matchWidthOrHeight", matchWidthOrHeight);
}

float Canvas::ScaleFactor(Vec2 screenSize) const {
  if (!scaleWithScreenSize || referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenSize.x <= 0 ||
      screenSize.y <= 0) {
    return 1.0f;
  }
  float logW = std::log2(screenSize.x / referenceResolution.x);
  float logH = std::log2(screenSize.y / referenceResolution.y);
  return std::exp2(Lerp(logW, logH, matchWidthOrHeight));
}

}  // namespace engine
