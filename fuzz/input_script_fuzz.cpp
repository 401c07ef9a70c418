// Fuzz target for the input-script reader and player. Any text is either refused with one line
// that names the script (and no events), or read into events that the player can run through:
// a known node path always resolves, an unknown one is reported with its event's index, and
// the pointer never leaves finite pixel coordinates. A broken expectation aborts.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/headless/InputScript.h"

namespace {

constexpr const char* kLabel = "fuzz.json";

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "input_script_fuzz: %s: %s\n", what, detail.substr(0, 300).c_str());
  std::abort();
}

void CheckRefusal(const headless::InputScriptResult& r) {
  if (!r.script.events.empty()) Fail("a refused script kept events", r.error);
  if (r.error.rfind(std::string(kLabel) + ": ", 0) != 0) Fail("an error does not name the script", r.error);
  if (r.error.find('\n') != std::string::npos) Fail("an error spans lines", r.error);
}

void Play(const headless::InputScript& script) {
  headless::InputScriptPlayer player(script, {1280, 720});
  auto resolve = [](const std::string& path) -> std::optional<engine::Vec2> {
    if (path == "Level/Kostka") return engine::Vec2(0.5f, 0.5f);
    return std::nullopt;
  };
  // A short run at a coarse step, then one frame after the last event and a few to finish.
  double last = 0;
  for (const auto& e : script.events) last = std::fmax(last, e.at);
  const double step = 0.05;
  for (int frame = 0; frame < 80 && !player.Done(); ++frame) {
    double start = frame < 70 ? frame * step : last + (frame - 70) * step;
    std::string error;
    if (!player.Advance(start, resolve, error)) {
      if (error.rfind(std::string(kLabel) + ": events[", 0) != 0 || error.find("no node") == std::string::npos)
        Fail("an unknown node was reported badly", error);
      return;
    }
    const engine::Vec2 p = player.State().pointerPosition;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) Fail("the pointer left finite coordinates", std::to_string(frame));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  headless::InputScriptResult r = headless::ParseInputScript(text, kLabel);
  if (!r.ok) {
    CheckRefusal(r);
    return 0;
  }
  if (!r.error.empty()) Fail("an accepted script carries an error", r.error);
  Play(r.script);
  return 0;
}
