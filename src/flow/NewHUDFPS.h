// A frame-rate label: every updateInterval seconds of game time its text shows the average
// frame rate of that interval, "{rate with two decimals} FPS lvl: {build index - 1}". Put it on
// a node with a Text.
#pragma once

#include "engine/Component.h"

#include <string>

namespace engine {
class Text;
}

class NewHUDFPS final : public engine::Component {
  QT_COMPONENT(NewHUDFPS)
 public:
  static constexpr const char* kNoTextLogLine = "UtilityFramesPerSecond needs a GUIText component!";

  // Seconds of game time between two read-outs.
  float updateInterval = 0.5f;
  // Sum of the per-frame rates and number of frames counted in the running interval; seconds
  // left in it.
  float accum = 0.0f;
  int frames = 0;
  float timeleft = 0.0f;
  // The label, found on the first frame.
  engine::Handle<engine::Text> text;
  // The rates the logo scene stored ("ANDROID_FPS_MIN", "ANDROID_FPS_MAX"; 0 when missing).
  int minimumFpsOnStartup = 0;
  int maximumFpsOnStartup = 0;

  // "updateInterval", "accum", "frames", "timeleft", "text", "minimumFpsOnStartup",
  // "maximumFpsOnStartup".
  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  // Without a Text on its node: logs kNoTextLogLine and disables itself. Otherwise clears the text.
  void Start() override;
  // Counts the frame and, at the end of an interval, writes the average. A frame whose frame time
  // is 0 (the game-time scale is 0 between scene changes) has no rate and is not counted.
  void Update() override;

  // The read-out for an average rate and a build index.
  static std::string Format(float fps, int buildIndex);
};
