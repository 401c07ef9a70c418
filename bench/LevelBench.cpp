// Per-frame cost of a shipped level, headless: the family of eight cubes (slice_octet) while one
// member is dragged with the pointer moving every frame, and the same level idle for comparison.
// The family turns as one block, so the drag moves every cube of it each frame.
// Target: under 100 microseconds per frame while dragging.
#include <benchmark/benchmark.h>

#include "cubes/KostkaScript.h"
#include "engine/World.h"
#include "scenario/LevelRun.h"

#include <cmath>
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
  run.Step(30);
  return true;
}

// Cubes of the level being turned by a drag.
int Dragging(engine::World& world) {
  int n = 0;
  for (KostkaScript* k : world.FindObjectsOfType<KostkaScript>()) n += k->isRotationDrag;
  return n;
}

// The front top member of the 2 x 2 x 2 family is pressed on its top and dragged: after the turn
// has started the pointer circles (radius 0.05 of the screen, 60 frames a round), so it moves
// every frame without ever reversing the turn, and the block turns on and on.
void BM_FamilyOfEightWhileDragging(benchmark::State& state) {
  LevelRun run;
  if (!StartLevel(state, run, "slice_octet")) return;
  const engine::Vec2 press = run.ViewportOf("Level/Head/KostkaG/Rotator/SideTop").value_or(engine::Vec2{0.5f, 0.5f});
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
BENCHMARK(BM_FamilyOfEightWhileDragging)->Unit(benchmark::kMicrosecond);

void BM_FamilyOfEightIdle(benchmark::State& state) {
  LevelRun run;
  if (!StartLevel(state, run, "slice_octet")) return;
  for (auto _ : state) run.Step();
}
BENCHMARK(BM_FamilyOfEightIdle)->Unit(benchmark::kMicrosecond);

}  // namespace
