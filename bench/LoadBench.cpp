// Load time of every scene of the level list, headless, and the game's time from process start to
// its first frame.
//
// BM_LevelLoad/<scene>: one cold load as the game makes it in a fresh process: the scene started
// as a booted game starts it (file read and parsed, nodes, components and prefab copies built,
// woken) and its first frame stepped. The iteration time is start plus first frame; the counters
// split it (milliseconds, averaged): parse_ms reads and parses the file on its own,
// instantiate_ms is the start less that parse, first_frame_ms the first World::Step.
// BM_LevelLoadWarm/<scene>: the same after another level was loaded in the same world, as a
// level change in a running game is (the prefab templates are built by then).
// BM_ProcessToFirstFrame/<mode>: the built game started, one frame of level 1a run, and the
// process gone: headless, and offscreen screenshot mode (which also encodes and writes the PNG).
// Target: every level loads in under 20 ms.
#include <benchmark/benchmark.h>

#include "platform/CommandLine.h"
#include "scenario/LevelRun.h"
#include "scenario/Scenario.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLoads = 100;  // loads timed per scene and kind

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Cold or warm: `before` is a level loaded (and one frame run) in the same world first, or empty.
void LevelLoad(benchmark::State& state, const std::string& scene, const std::string& before) {
  const std::filesystem::path file = scenario::ContentRoot() / "scenes" / (scene + ".json");
  double parse = 0, start = 0, frame = 0;
  for (auto _ : state) {
    scenario::LevelRun run;
    std::string error;
    if (!run.Host().LoadContent(error) || (!before.empty() && !run.Host().Start(before, error))) {
      state.SkipWithError(error.c_str());
      return;
    }
    if (!before.empty()) run.Step();

    const auto t0 = Clock::now();
    const nlohmann::json parsed = nlohmann::json::parse(ReadFile(file));
    benchmark::DoNotOptimize(parsed);
    const auto t1 = Clock::now();
    if (!run.Host().Start(scene, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const auto t2 = Clock::now();
    run.Step();
    const auto t3 = Clock::now();
    state.SetIterationTime(Seconds(t1, t3));
    parse += Seconds(t0, t1);
    start += Seconds(t1, t2);
    frame += Seconds(t2, t3);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["parse_ms"] = 1000.0 * parse / n;
  state.counters["instantiate_ms"] = 1000.0 * (start - parse) / n;
  state.counters["first_frame_ms"] = 1000.0 * frame / n;
}

// Runs the game with `args` and waits for it; -1 when it cannot be started or fails.
int RunGame(const std::vector<std::string>& args) {
  std::vector<std::string> argv{QT_GAME_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> a;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int status = -1;
  if (posix_spawn(&pid, a[0], &actions, nullptr, a.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `args` with "SHOT" replaced by a file in a folder of the run's own.
void ProcessToFirstFrame(benchmark::State& state, std::vector<std::string> args) {
  platform::TempDir folder("quarterturn-bench-");
  for (std::string& a : args) {
    if (a == "SHOT") a = (folder.Path() / "shot.png").string();
  }
  for (auto _ : state) {
    if (RunGame(args) != 0) {
      state.SkipWithError("the game did not exit with 0");
      return;
    }
  }
}

// Every scene of the level list, registered before the benchmarks run.
const bool registered = [] {
  const auto list = nlohmann::json::parse(ReadFile(scenario::ContentRoot() / "levels.json"));
  for (const auto& entry : list.at("levels")) {
    const std::string scene = entry.get<std::string>();
    // A fixed count: each iteration also makes a world and its data folder, untimed, which
    // would make the quick scenes run for minutes under the default time budget.
    benchmark::RegisterBenchmark(("BM_LevelLoad/" + scene).c_str(), LevelLoad, scene, std::string())
        ->UseManualTime()
        ->Iterations(kLoads)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_LevelLoadWarm/" + scene).c_str(), LevelLoad, scene, std::string("1a"))
        ->UseManualTime()
        ->Iterations(kLoads)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_ProcessToFirstFrame/headless", ProcessToFirstFrame,
                               std::vector<std::string>{"--headless", "--scene", "1a", "--frames", "1"})
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(50);
  benchmark::RegisterBenchmark("BM_ProcessToFirstFrame/screenshot", ProcessToFirstFrame,
                               std::vector<std::string>{"--screenshot", "SHOT", "--level", "1a", "--seconds", "0"})
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(10);
  return true;
}();

}  // namespace
