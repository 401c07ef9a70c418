// Per-frame cost of a shipped level, headless: the family of eight cubes (slice_octet) while one
// member is dragged with the pointer moving every frame, and the same level idle for comparison.
// The family turns as one block, so the drag moves every cube of it each frame.
// Target: under 100 microseconds per frame while dragging.
#include <benchmark/benchmark.h>

#include "cubes/KostkaScript.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "platform/GameHost.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr float kStep = 1.0f / 30.0f;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A level of the shipped content, started as a booted game would start it, in a data folder of
// its own.
class LevelRun {
 public:
  explicit LevelRun(const std::string& scene) : host_(Config()) {
    std::string error;
    if (!host_.LoadContent(error) || !host_.Start(scene, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    input_ = host_.GetWorld().Service<engine::Input>().Scripted();
    Step(30);  // the level's start, and the warm-up arrows group gone
  }
  ~LevelRun() {
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }

  engine::World& World() { return host_.GetWorld(); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) host_.GetWorld().Step(kStep);
  }
  engine::Vec2 ViewportOf(const std::string& path) const {
    engine::Vec2 v{0.5f, 0.5f};
    host_.NodeViewportPoint(path, v);
    return v;
  }
  void Pointer(bool down, engine::Vec2 viewport) {
    input_->SetPointer(down, {viewport.x * kWidth, viewport.y * kHeight});
  }
  // Cubes of the level being turned by a drag.
  int Dragging() {
    int n = 0;
    for (KostkaScript* k : World().FindObjectsOfType<KostkaScript>()) n += k->isRotationDrag;
    return n;
  }

 private:
  platform::HostConfig Config() {
    dataDir_ = std::filesystem::temp_directory_path() / ("qt-level-bench-" + std::to_string(::getpid()));
    platform::HostConfig c;
    c.contentRoot = QT_CONTENT_DIR;
    c.dataDir = dataDir_;
    c.screenWidth = kWidth;
    c.screenHeight = kHeight;
    return c;
  }
  std::filesystem::path dataDir_;
  platform::GameHost host_;
  engine::ScriptedInputBackend* input_ = nullptr;
};

// The front top member of the 2 x 2 x 2 family is pressed on its top and dragged: after the turn
// has started the pointer circles (radius 0.05 of the screen, 60 frames a round), so it moves
// every frame without ever reversing the turn, and the block turns on and on.
void BM_FamilyOfEightWhileDragging(benchmark::State& state) {
  LevelRun run("slice_octet");
  const engine::Vec2 press = run.ViewportOf("Level/Head/KostkaG/Rotator/SideTop");
  run.Pointer(true, press);
  run.Step();
  const engine::Vec2 centre = press + engine::Vec2{0.08f, 0.0f};
  run.Pointer(true, centre + engine::Vec2{0.05f, 0.0f});
  run.Step(2);  // the turn starts
  int frame = 0;
  for (auto _ : state) {
    const float a = static_cast<float>(++frame % 60) * (6.2831853f / 60.0f);
    run.Pointer(true, centre + engine::Vec2{std::cos(a), std::sin(a)} * 0.05f);
    run.Step();
  }
  state.counters["dragging"] = run.Dragging();
  state.counters["cubes"] = static_cast<double>(run.World().FindObjectsOfType<KostkaScript>().size());
}
BENCHMARK(BM_FamilyOfEightWhileDragging)->Unit(benchmark::kMicrosecond);

void BM_FamilyOfEightIdle(benchmark::State& state) {
  LevelRun run("slice_octet");
  for (auto _ : state) run.Step();
}
BENCHMARK(BM_FamilyOfEightIdle)->Unit(benchmark::kMicrosecond);

}  // namespace
