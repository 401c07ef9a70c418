// Frame pacing.
#include "platform/desktop/FramePacer.h"

#include <thread>

namespace desktop {

int FramePacer::PacingRate(int targetFrameRate, bool vsync, int displayRate, bool uncapped) {
  if (uncapped) return 0;
  if (displayRate <= 0) displayRate = 60;
  const int rate = targetFrameRate > 0 ? targetFrameRate : displayRate;
  // At or above the refresh rate a synchronised swap paces the loop by itself.
  if (vsync && rate >= displayRate) return 0;
  return rate;
}

FramePacer::Clock::time_point FramePacer::Next(Clock::time_point now, int fps) {
  if (fps <= 0) {
    fps_ = 0;
    return now;
  }
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
  if (fps != fps_) {
    // A new rate starts its grid from now.
    fps_ = fps;
    deadline_ = now + period;
    return deadline_;
  }
  deadline_ += period;
  if (deadline_ < now) deadline_ = now;  // late: go on at once, no burst of catch-up frames
  return deadline_;
}

void FramePacer::Wait(int fps) {
  const Clock::time_point until = Next(Clock::now(), fps);
  std::this_thread::sleep_until(until);
}

}  // namespace desktop
