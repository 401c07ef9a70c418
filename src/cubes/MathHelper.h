// Rounding and rotation helpers for comparing directions read from rotated nodes. Rotated axes never
// come back as exact unit vectors, so every comparison with a level axis rounds each component first.
#pragma once

#include "engine/Math.h"

class MathHelper {
 public:
  MathHelper() = delete;

  // `value` rounded to `digits` decimal places, computed in single precision: the scaled value
  // value * 10^digits decides, as a float, whether it lies exactly on a half; halves go to the even
  // neighbour (0.25 -> 0.2, 0.35 -> 0.4 because 0.35f * 10 is exactly 3.5f).
  static float Round(float value, int digits);

  // Each component passed through Round with the same digits.
  static engine::Vec3 RoundVector(engine::Vec3 vector, int digits);

  // True when the two vectors, each component rounded to `digits`, are exactly equal.
  static bool CompareVectorsRoundTo(engine::Vec3 vector1, engine::Vec3 vector2, int digits);

  // `point` turned about `pivot` by the rotation with Euler angles `angles` (degrees; z, then x,
  // then y): Euler(angles) applied to (point - pivot), then pivot added back.
  static engine::Vec3 RotatePointAroundPivot(engine::Vec3 point, engine::Vec3 pivot, engine::Vec3 angles);

  // The two-dimensional distance between two pointer positions (x and y only; z ignored): the
  // movement distance that click and rotation thresholds compare with, in the positions' units.
  static float Distance2D(engine::Vec3 a, engine::Vec3 b);
};
