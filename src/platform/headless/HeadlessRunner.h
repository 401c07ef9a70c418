// The headless runner: plays the game without a window at a fixed step from an input script
// and writes a state dump (docs/headless.md has the command line, scripts and dumps).
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace headless {

// Run time when neither --frames nor --seconds is given.
inline constexpr double kDefaultSeconds = 10.0;

struct RunOptions {
  std::string scene;                 // empty: the normal start at build index 0
  std::optional<long long> frames;   // stop after this many frames
  std::optional<double> seconds;     // or after this much run time
  double dt = 1.0 / 30.0;
  std::string inputFile;
  std::string dumpFile;              // "-" for standard output
  std::string dataDir;               // empty: a fresh temporary folder, removed at exit
  std::uint32_t seed = 1;
  int screenWidth = 1280;
  int screenHeight = 720;
  std::filesystem::path contentRoot;
  bool help = false;
  bool version = false;
};

// Reads the headless runner's options from the shared option table (platform/CommandLine.h);
// "--headless" itself may stand among them. False with a one-line message for bad arguments.
bool ParseRunOptions(const std::vector<std::string>& args, RunOptions& options, std::string& error);

// Frames the run lasts: --frames, else --seconds (default 10) divided by the step; never more
// than platform::kMaxRunFrames (ParseRunOptions refuses longer runs).
long long FrameBudget(const RunOptions& options);

// The headless options from the shared table.
void PrintHeadlessHelp(std::ostream& out);

// Runs the game. Exit status: 0 normal end (also when the game asked to quit), 2 bad input
// (arguments, input script, scene content, a --data-dir that cannot be a folder), 1 anything
// else, platform::StopExitStatus when SIGINT or SIGTERM cut the run short (no dump then);
// messages go to `err`, a failed save among them (once).
int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace headless
