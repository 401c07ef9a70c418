// The frame-rate label.
#include "flow/NewHUDFPS.h"

#include "engine/Node.h"
#include "engine/StoreService.h"
#include "engine/World.h"
#include "engine/render/Text.h"
#include "flow/PrefsConfig.h"

#include <cstdio>

// Averages per-frame rates over a window of game time and writes the result to a Text on the same
// node. Awake loads the stored startup rates, Start finds the label and opens the first window,
// and Update fills the window, publishes the average and opens the next. Without a label, Start
// disables the component.
void NewHUDFPS::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "updateInterval", updateInterval);
  engine::Field(v, "accum", accum);
  engine::Field(v, "frames", frames);
  engine::Field(v, "timeleft", timeleft);
  engine::Field(v, "text", text);
  engine::Field(v, "minimumFpsOnStartup", minimumFpsOnStartup);
  engine::Field(v, "maximumFpsOnStartup", maximumFpsOnStartup);
}

void NewHUDFPS::Awake() {
  engine::SettingsStore& settings = GetWorld()->Service<engine::StoreService>().Settings();
  minimumFpsOnStartup = settings.GetInt(PrefsConfig::ANDROID_FPS_MIN, 0);
  maximumFpsOnStartup = settings.GetInt(PrefsConfig::ANDROID_FPS_MAX, 0);
}

void NewHUDFPS::Start() {
  text = GetNode()->GetComponent<engine::Text>();
  if (!text) {
    GetWorld()->Log(kNoTextLogLine);
    SetEnabled(false);
    return;
  }
  text->text.clear();
  timeleft = updateInterval;
}

std::string NewHUDFPS::Format(float fps, int buildIndex) {
  char buf[64];
  // The level number is one less than the build index, so index 5 reads "lvl: 4". snprintf keeps
  // the output within the buffer.
  std::snprintf(buf, sizeof buf, "%.2f FPS lvl: %d", static_cast<double>(fps), buildIndex - 1);
  return buf;
}

void NewHUDFPS::Update() {
  const engine::Time& time = GetWorld()->GetTime();
  // Written as a negated comparison so that a NaN frame time is skipped as well as zero or a
  // negative one.
  if (!(time.deltaTime > 0.0f)) return;
  timeleft -= time.deltaTime;
  accum += time.timeScale / time.deltaTime;
  ++frames;
  if (timeleft > 0.0f) return;
  if (engine::Text* t = text.Get()) {
    engine::Scene* scene = GetWorld()->ActiveScene();
    // With no active scene the index passed is -1, which the label shows as -2.
    t->text = Format(accum / static_cast<float>(frames), scene ? scene->BuildIndex() : -1);
    t->color = engine::Color::White();
  }
  // Reset even when the label has gone, so the sums never run on into the next window.
  accum = 0.0f;
  frames = 0;
  timeleft = updateInterval;
}
