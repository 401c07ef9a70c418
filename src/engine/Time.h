// Game time as the frame loop publishes it. Durations are seconds.
#pragma once

#include <cstdint>

namespace engine {

struct Time {
  // Multiplies game time. A new scale takes effect from the next frame.
  float timeScale = 1.0f;
  // Scaled and unscaled duration of the current frame (unscaled clamped to maximumDeltaTime).
  float deltaTime = 0.0f;
  float unscaledDeltaTime = 0.0f;
  float maximumDeltaTime = 1.0f / 3.0f;
  // Scaled game time since the start of the run, and since the active scene was loaded.
  double time = 0.0;
  double unscaledTime = 0.0;
  double timeSinceLevelLoad = 0.0;
  // Number of the current frame, counting from 1 (0 before the first frame runs).
  std::uint64_t frameCount = 0;
  // Fixed step for physics-like work; inFixedStep is true while fixed calls run.
  float fixedDeltaTime = 0.02f;
  double fixedTime = 0.0;
  bool inFixedStep = false;

  // Settings honoured by the front end: -1 means "as fast as the display allows".
  int targetFrameRate = -1;
  // Rendering quality level (0 low, 1 high).
  int qualityLevel = 1;
};

}  // namespace engine
