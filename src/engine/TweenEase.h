// Easing curves of the tween service: map normalised time t in [0, 1] to progress.
#pragma once

namespace engine {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
};

// Default overshoot of the back eases (a back-out curve peaks about 10% past its end).
inline constexpr float kDefaultBackOvershoot = 1.70158f;

// Progress for normalised time t (clamped to [0, 1]); exactly 0 at t = 0 and 1 at t = 1.
// `overshoot` only matters for the back eases. Back curves leave [0, 1] in between.
float EvaluateEase(Ease ease, float t, float overshoot = kDefaultBackOvershoot);

// Name of an ease for messages and test output ("OutQuad").
const char* EaseName(Ease ease);

}  // namespace engine
