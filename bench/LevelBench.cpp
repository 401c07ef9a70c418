// Per-frame cost of a shipped level, headless: the family of eight cubes (slice_octet) while one
// member is dragged with the pointer moving every frame, the same level idle for comparison, and
// the same drag on generated N x N x N families (N = 1 .. 5). A family turns as one block, so the
// drag moves every cube of it each frame.
// Target: under 100 microseconds per frame while dragging the family of eight.
#include <benchmark/benchmark.h>

#include "cubes/KostkaScript.h"
#include "engine/World.h"
#include "scenario/CubeFamily.h"
#include "scenario/LevelRun.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using scenario::LevelRun;

// Starts `scene` and runs its level start (the warm-up arrows group gone too); false with the
// benchmark skipped when the level cannot be started.
bool StartLevel(benchmark::State& state, LevelRun& run, const std::string& scene) {
  std::string error;
  if (!run.Start(scene, error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  // Past the level's start sequence, which ignores touches.
  run.StepUntilPlayable();
  run.Step(30);
  return true;
}

// Cubes of the level being turned by a drag.
int Dragging(engine::World& world) {
  int n = 0;
  for (KostkaScript* k : world.FindObjectsOfType<KostkaScript>()) n += k->isRotationDrag;
  return n;
}

// Drags a cube by the top side at `sidePath`: the side is pressed, and after the turn has started
// the pointer circles (radius 0.05 of the screen, 60 frames a round), so it moves every frame
// without ever reversing the turn, and the cube (with its whole family) turns on and on. Each
// iteration is one frame.
void DragInCircles(benchmark::State& state, LevelRun& run, const std::string& sidePath) {
  const std::optional<engine::Vec2> at = run.ViewportOf(sidePath);
  if (!at) {
    state.SkipWithError(("no node " + sidePath).c_str());
    return;
  }
  const engine::Vec2 press = *at;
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
  state.counters["dragging"] = Dragging(run.World());
  state.counters["cubes"] = static_cast<double>(run.World().FindObjectsOfType<KostkaScript>().size());
}

// The front top member of the shipped 2 x 2 x 2 family, dragged by its top.
void BM_FamilyOfEightWhileDragging(benchmark::State& state) {
  LevelRun run;
  if (!StartLevel(state, run, "slice_octet")) return;
  DragInCircles(state, run, "Level/Head/KostkaG/Rotator/SideTop");
}
BENCHMARK(BM_FamilyOfEightWhileDragging)->Unit(benchmark::kMicrosecond);

// The same drag on generated N x N x N families (N = range(0)): the shipped level with its
// family of eight grown or shrunk, the front top member dragged by its top. N = 2 is the level
// above; the curve shows how the frame cost grows with the number of cubes turned at once.
void BM_CubeFamilyWhileDragging(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LevelRun run;
  std::string error;
  const std::filesystem::path level = run.Folder() / "cube_family.json";
  if (!scenario::WriteCubeFamilyLevel(n, level, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (!StartLevel(state, run, level.string())) return;
  DragInCircles(state, run, scenario::CubeFamilyFrontTop(n) + "/Rotator/SideTop");
}
BENCHMARK(BM_CubeFamilyWhileDragging)->DenseRange(1, 5)->ArgName("N")->Unit(benchmark::kMicrosecond);

void BM_FamilyOfEightIdle(benchmark::State& state) {
  LevelRun run;
  if (!StartLevel(state, run, "slice_octet")) return;
  for (auto _ : state) run.Step();
}
BENCHMARK(BM_FamilyOfEightIdle)->Unit(benchmark::kMicrosecond);

}  // namespace
