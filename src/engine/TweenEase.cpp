// Easing curves, in single precision like the rest of the tween maths.
#include "engine/TweenEase.h"

#include <cmath>

namespace engine {

namespace {

// Maps a normalised time to tween progress through one closed-form curve per ease, without keeping
// any state between calls. EvaluateEase first settles times at or beyond the ends, so the formulas
// below only see t strictly between 0 and 1. In-out curves run on doubled time and join their two
// halves at progress 0.5. The bounce and back families share small helpers, which the in-out forms
// reuse on half the range. EaseName is a separate lookup that has to stay in step with the enum.
constexpr float kHalfPi = 1.57079632679f;
constexpr float kPiF = 3.14159265359f;

// Four parabolas of equal steepness, each shifted so that its ends meet progress 1. In the second,
// t - 1.5 / 2.75 is at most 0.5 / 2.75 in size, so k * t * t adds at most 0.25 to the floor of
// 0.75.
float OutBounce(float t) {
  constexpr float k = 7.5625f;
  if (t < 1 / 2.75f) return k * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return k * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return k * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return k * t * t + 0.984375f;
}

// Negative while t < s / (s + 1), about 0.63 for the default overshoot, which is the dip before
// the curve rises to 1.
float InBack(float t, float s) { return t * t * ((s + 1) * t - s); }
// InBack turned round in both time and progress, 1 - InBack(1 - t), written out in terms of t - 1.
float OutBack(float t, float s) {
  t -= 1;
  return t * t * ((s + 1) * t + s) + 1;
}

}  // namespace

float EvaluateEase(Ease ease, float t, float s) {
  // The ends are pinned because some formulas miss them: InExpo would give 2^-10, about 0.001, at
  // t = 0. The range also keeps the square roots of the circular curves real.
  if (!(t > 0)) return 0;  // also catches NaN
  if (t >= 1) return 1;
  const float u = 2 * t;  // time in halves, for the in-out curves
  switch (ease) {
    case Ease::Linear: return t;

    case Ease::InSine: return 1 - std::cos(t * kHalfPi);
    case Ease::OutSine: return std::sin(t * kHalfPi);
    case Ease::InOutSine: return -0.5f * (std::cos(kPiF * t) - 1);

    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InOutQuad: return u < 1 ? 0.5f * u * u : 1 - 2 * (1 - t) * (1 - t);

    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
      float v = t - 1;
      return v * v * v + 1;
    }
    case Ease::InOutCubic: {
      if (u < 1) return 0.5f * u * u * u;
      // In the second half v runs from -1 to 0. For t = 0.75, u is 1.5 and v is -0.5, giving 0.5 *
      // (-0.125 + 2) = 0.9375.
      float v = u - 2;
      return 0.5f * (v * v * v + 2);
    }

    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: {
      float v = t - 1;
      return 1 - v * v * v * v;
    }
    case Ease::InOutQuart: {
      if (u < 1) return 0.5f * u * u * u * u;
      float v = u - 2;
      // An even power loses the sign of v, so the term is subtracted here where the cubic and
      // quintic add it.
      return -0.5f * (v * v * v * v - 2);
    }

    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: {
      float v = t - 1;
      return v * v * v * v * v + 1;
    }
    case Ease::InOutQuint: {
      if (u < 1) return 0.5f * u * u * u * u * u;
      float v = u - 2;
      return 0.5f * (v * v * v * v * v + 2);
    }

    case Ease::InExpo: return std::pow(2.0f, 10 * (t - 1));
    case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      // Both halves give 0.5 at u = 1, so the curve has no jump there.
      return u < 1 ? 0.5f * std::pow(2.0f, 10 * (u - 1)) : 0.5f * (2 - std::pow(2.0f, -10 * (u - 1)));

    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: {
      float v = t - 1;
      return std::sqrt(1 - v * v);
    }
    case Ease::InOutCirc: {
      if (u < 1) return -0.5f * (std::sqrt(1 - u * u) - 1);
      float v = u - 2;
      return 0.5f * (std::sqrt(1 - v * v) + 1);
    }

    case Ease::InBack: return InBack(t, s);
    case Ease::OutBack: return OutBack(t, s);
    case Ease::InOutBack: {
      // Each half is a back curve with a stronger overshoot, so the whole dips as deep as a single one.
      const float s2 = s * 1.525f;
      return u < 1 ? 0.5f * InBack(u, s2) : 0.5f * (OutBack(u - 1, s2) + 1);
    }

    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    // For t = 0.25, u is 0.5 and OutBounce(0.5) is about 0.766, so the result is about 0.117.
    case Ease::InOutBounce: return u < 1 ? 0.5f * (1 - OutBounce(1 - u)) : 0.5f * OutBounce(u - 1) + 0.5f;
  }
  // Reached only by a value that is not an enumerator, which then behaves as Linear.
  return t;
}

// Returns string literals, so the pointer stays valid for the whole run and must not be freed. A
// new enumerator needs a case here, or it is reported as "?".
const char* EaseName(Ease ease) {
  switch (ease) {
    case Ease::Linear: return "Linear";
    case Ease::InSine: return "InSine";
    case Ease::OutSine: return "OutSine";
    case Ease::InOutSine: return "InOutSine";
    case Ease::InQuad: return "InQuad";
    case Ease::OutQuad: return "OutQuad";
    case Ease::InOutQuad: return "InOutQuad";
    case Ease::InCubic: return "InCubic";
    case Ease::OutCubic: return "OutCubic";
    case Ease::InOutCubic: return "InOutCubic";
    case Ease::InQuart: return "InQuart";
    case Ease::OutQuart: return "OutQuart";
    case Ease::InOutQuart: return "InOutQuart";
    case Ease::InQuint: return "InQuint";
    case Ease::OutQuint: return "OutQuint";
    case Ease::InOutQuint: return "InOutQuint";
    case Ease::InExpo: return "InExpo";
    case Ease::OutExpo: return "OutExpo";
    case Ease::InOutExpo: return "InOutExpo";
    case Ease::InCirc: return "InCirc";
    case Ease::OutCirc: return "OutCirc";
    case Ease::InOutCirc: return "InOutCirc";
    case Ease::InBack: return "InBack";
    case Ease::OutBack: return "OutBack";
    case Ease::InOutBack: return "InOutBack";
    case Ease::InBounce: return "InBounce";
    case Ease::OutBounce: return "OutBounce";
    case Ease::InOutBounce: return "InOutBounce";
  }
  return "?";
}

}  // namespace engine
