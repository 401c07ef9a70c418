// A mini-cube of a block: one of the small cubes a block is drawn from. It can nudge itself
// 0.1 units along its local -x and back.
#pragma once

#include "engine/Component.h"

class MiniCubeScript : public engine::Component {
  QT_COMPONENT(MiniCubeScript)
 public:
  MiniCubeScript() = default;

  // After `delayIn` seconds, the local x position moves to its value at the call minus 0.1 over
  // `timeIn` seconds; then AnimateBack(timeIn). The tweens target the node.
  void Animate(float delayIn, float timeIn);
  // The local x position moves to its present value plus 0.1 over `timeIn` seconds.
  void AnimateBack(float timeIn);

  static constexpr float kNudge = 0.1f;
};
