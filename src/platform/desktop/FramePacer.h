// Frame pacing for the window's loop: waits (sleeps) until the next frame is due at the rate
// the game asks for, never spins. A frame that ran late starts the next one at once without
// trying to catch up.
#pragma once

#include <chrono>

namespace desktop {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Frames per second to pace at; 0 means do not wait (the swap waits for the display).
  //   targetFrameRate  the game's target (-1: as fast as the display allows)
  //   vsync            swaps wait for the display's refresh
  //   displayRate      the display's refresh rate (frames per second; 60 when unknown)
  //   uncapped         measuring: never wait
  static int PacingRate(int targetFrameRate, bool vsync, int displayRate, bool uncapped);

  // When the next frame should start. Call once per frame, after the frame's work, with the
  // time now; `fps` from PacingRate. Frames are due on a fixed grid of 1/fps; with fps 0 the
  // answer is `now`.
  Clock::time_point Next(Clock::time_point now, int fps);

  // Sleeps until Next(Clock::now(), fps).
  void Wait(int fps);

 private:
  Clock::time_point deadline_{};
  int fps_ = 0;
};

}  // namespace desktop
