// Per-frame cost of a shipped level, headless: the family of eight cubes (slice_octet) while one
// member is dragged with the pointer moving every frame, the same level idle for comparison, and
// the same drag on generated N x N x N families (N = 1 .. 5). A family turns as one block, so the
// drag moves every cube of it each frame. Then a block group dragged over the family of eight
// and released onto a wall: every frame of the drag, and the release frame, which runs the
// group's placement check.
// Targets: under 100 microseconds per frame while dragging the family of eight; no frame of the
// group's drag or release over 1 ms.
#include <benchmark/benchmark.h>

#include "blocks/KlocekScript.h"
#include "cubes/KostkaScript.h"
#include "engine/World.h"
#include "scenario/CubeFamily.h"
#include "scenario/LevelRun.h"
#include "scenario/Scenario.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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

// --- a block group over the family of eight ---

using nlohmann::json;

json* ChildNamed(json& node, const std::string& name) {
  for (json& c : node["children"]) {
    if (c.value("name", "") == name) return &c;
  }
  return nullptr;
}

// slice_octet with the block slice's one-block group (a square block) standing left of the family
// on screen, and the square's outer layout on the left wall of the front top member (KostkaG,
// whose wall centre is (-4.75, 3.25, -3.25)), so that the group fits there. False with a message
// when either scene lacks what it takes.
bool WriteGroupOverFamilyLevel(const std::filesystem::path& out, std::string& error) {
  const std::filesystem::path content(QT_CONTENT_DIR);
  json octet = json::parse(std::ifstream(content / "scenes/slice_octet.json"), nullptr, false);
  json slice = json::parse(std::ifstream(content / "scenes/slice_blocks.json"), nullptr, false);
  if (octet.is_discarded() || slice.is_discarded()) {
    error = "cannot read slice_octet or slice_blocks";
    return false;
  }
  json* octetLevel = nullptr;
  json* sliceLevel = nullptr;
  for (json& n : octet["nodes"]) {
    if (n.value("name", "") == "Level") octetLevel = &n;
  }
  for (json& n : slice["nodes"]) {
    if (n.value("name", "") == "Level") sliceLevel = &n;
  }
  json* head = octetLevel ? ChildNamed(*octetLevel, "Head") : nullptr;
  json* member = head ? ChildNamed(*head, "KostkaG") : nullptr;
  json* group = sliceLevel ? ChildNamed(*sliceLevel, "NadKlocek") : nullptr;
  json* cube = sliceLevel ? ChildNamed(*sliceLevel, "Kostka") : nullptr;
  json* rotator = cube ? ChildNamed(*cube, "Rotator") : nullptr;
  json* wall = rotator ? ChildNamed(*rotator, "SideLeft") : nullptr;
  json* colliders = wall ? ChildNamed(*wall, "Colliders") : nullptr;
  json* shape = colliders ? ChildNamed(*colliders, "Shape") : nullptr;
  if (!member || !group || !shape) {
    error = "slice_octet lacks Level/Head/KostkaG, or slice_blocks its group or its left wall's shape";
    return false;
  }
  (*member)["overrides"]["Rotator/SideLeft/Colliders"]["children"] = json::array({*shape});
  json staged = *group;
  // 5 units left of the wall's centre on screen (the camera's right axis is (0.7071, 0, -0.7071)).
  staged["position"] = {-8.2855, 3.25, 0.2855};
  octetLevel->at("children").push_back(staged);
  std::ofstream(out) << octet.dump();
  return true;
}

// The calling thread's CPU time, microseconds.
double ThreadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One iteration is one whole gesture on a freshly started level (the start is not timed): the
// group's block is pressed, the pointer travels to 30 pixels below the wall's centre in
// kDragFrames frames and is released there. Every frame of the gesture is timed on its own; the
// iteration's time is the release frame's. Counters: the median and the maximum of the drag
// frames (the press frame included) over all iterations, the median and the maximum of the release
// frames, the same on the thread's CPU clock, and the share of iterations in which the group
// landed.
void BM_GroupDragOverFamilyOfEight(benchmark::State& state) {
  constexpr int kDragFrames = 20;
  constexpr const char* kWall = "Level/Head/KostkaG/Rotator/SideLeft";
  std::vector<double> drag, release, dragCpu, releaseCpus;
  double lastCpu = 0;
  int landed = 0, gestures = 0;
  for (auto _ : state) {
    LevelRun run;
    std::string error;
    const std::filesystem::path level = run.Folder() / "group_over_family.json";
    if (!WriteGroupOverFamilyLevel(level, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    if (!StartLevel(state, run, level.string())) return;
    const std::optional<engine::Vec2> from = run.ViewportOf("Level/NadKlocek/Klocek/Click");
    const std::optional<engine::Vec2> wall = run.ViewportOf(kWall);
    if (!from || !wall) {
      state.SkipWithError("no block click target or no wall");
      return;
    }
    const engine::Vec2 to = *wall + engine::Vec2{0, -30.0f / scenario::kScreenHeight};
    auto timed = [&run, &lastCpu] {
      const double cpu0 = ThreadCpuMicros();
      const auto t0 = std::chrono::steady_clock::now();
      run.Step();
      const double wall = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      lastCpu = ThreadCpuMicros() - cpu0;
      return wall;
    };
    run.Pointer(true, *from);
    drag.push_back(timed());
    dragCpu.push_back(lastCpu);
    for (int i = 1; i <= kDragFrames; ++i) {
      run.Pointer(true, *from + (to - *from) * (static_cast<float>(i) / kDragFrames));
      drag.push_back(timed());
      dragCpu.push_back(lastCpu);
    }
    run.Pointer(false, to);
    const double releaseMicros = timed();
    release.push_back(releaseMicros);
    releaseCpus.push_back(lastCpu);
    state.SetIterationTime(releaseMicros * 1e-6);
    run.Step(30);
    ++gestures;
    for (KlocekScript* k : run.World().FindObjectsOfType<KlocekScript>()) landed += k->isOnSide;
  }
  state.counters["drag_median_us"] = Median(drag);
  state.counters["drag_max_us"] = drag.empty() ? 0 : *std::max_element(drag.begin(), drag.end());
  state.counters["release_median_us"] = Median(release);
  state.counters["release_max_us"] = release.empty() ? 0 : *std::max_element(release.begin(), release.end());
  // The same on the thread's CPU clock: a wall-clock maximum far above it was time spent
  // waiting for a core (a loaded machine), not in the game.
  state.counters["drag_cpu_max_us"] = dragCpu.empty() ? 0 : *std::max_element(dragCpu.begin(), dragCpu.end());
  state.counters["release_cpu_median_us"] = Median(releaseCpus);
  state.counters["release_cpu_max_us"] =
      releaseCpus.empty() ? 0 : *std::max_element(releaseCpus.begin(), releaseCpus.end());
  state.counters["landed"] = gestures ? static_cast<double>(landed) / gestures : 0;
  state.SetLabel("iteration time: the release frame");
}
BENCHMARK(BM_GroupDragOverFamilyOfEight)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace
