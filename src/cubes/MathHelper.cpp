// Single-precision half-to-even rounding, pivot rotation and the 2-D movement distance.
#include "cubes/MathHelper.h"

#include <cmath>

float MathHelper::Round(float value, int digits) {
  // Every step stays in float: whether the product is exactly a half is a property of the float
  // product, and 0.35 must round up where a double product (3.4999999...) would round down.
  const float f = static_cast<float>(std::pow(10.0, digits));
  const float x = value * f;
  const float i = std::trunc(x);
  const float r = x - i;
  float result;
  if (x >= 0.0f) {
    if (r == 0.5f) {
      result = std::fmod(i, 2.0f) != 0.0f ? i + 1.0f : i;
    } else {
      result = std::floor(x + 0.5f);
    }
  } else {
    if (r == -0.5f) {
      result = std::fmod(i, 2.0f) != 0.0f ? i - 1.0f : i;
    } else {
      result = std::ceil(x - 0.5f);
    }
  }
  return result / f;
}

engine::Vec3 MathHelper::RoundVector(engine::Vec3 vector, int digits) {
  return {Round(vector.x, digits), Round(vector.y, digits), Round(vector.z, digits)};
}

bool MathHelper::CompareVectorsRoundTo(engine::Vec3 vector1, engine::Vec3 vector2, int digits) {
  const engine::Vec3 a = RoundVector(vector1, digits);
  const engine::Vec3 b = RoundVector(vector2, digits);
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

float MathHelper::Distance2D(engine::Vec3 a, engine::Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

engine::Vec3 MathHelper::RotatePointAroundPivot(engine::Vec3 point, engine::Vec3 pivot, engine::Vec3 angles) {
  return engine::Rotate(engine::Euler(angles), point - pivot) + pivot;
}
