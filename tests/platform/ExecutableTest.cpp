// The game executable run as a user runs it, in all three modes: bad option values, how it
// refuses what it cannot do, and its exit statuses.
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path GameBinary() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "quarterturn";
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

struct Outcome {
  bool exited = false;   // ended by itself (not killed by the test's time limit)
  bool killed = false;   // ended by a signal's default action rather than exiting
  int status = -1;       // exit status, or 128 + signal when a signal ended it
  double seconds = 0;    // from the start (or from Signal) to the end
  std::string out, err;
};

using EnvChanges = std::map<std::string, std::optional<std::string>>;  // nullopt: unset

// The game started with `args` and the test's environment changed by `env`; standard output
// and error go to files in a folder of its own.
class GameProcess {
 public:
  GameProcess(const std::vector<std::string>& args, const EnvChanges& env = {}) {
    std::vector<std::string> argv{GameBinary().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      if (!env.count(entry.substr(0, entry.find('=')))) envp.push_back(entry);
    }
    for (const auto& [name, value] : env) {
      if (value) envp.push_back(name + "=" + *value);
    }
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : envp) e.push_back(s.data());
    e.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, OutPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, ErrPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, a[0], &actions, nullptr, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    start_ = std::chrono::steady_clock::now();
  }
  ~GameProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    Reaped(status);
    return false;
  }
  void Signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
    start_ = std::chrono::steady_clock::now();
  }
  // Waits up to `limit` seconds; past that the process is killed and `exited` is false.
  Outcome Wait(double limit) {
    const auto deadline = start_ + std::chrono::duration<double>(limit);
    while (pid_ > 0 && Running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      outcome_.exited = false;
    }
    outcome_.out = ReadAll(OutPath());
    outcome_.err = ReadAll(ErrPath());
    return outcome_;
  }

 private:
  fs::path OutPath() const { return dir_.path() / "stdout"; }
  fs::path ErrPath() const { return dir_.path() / "stderr"; }
  void Reaped(int status) {
    pid_ = -1;
    outcome_.exited = true;
    outcome_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    outcome_.killed = WIFSIGNALED(status);
    outcome_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  testsupport::TempFolder dir_;
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point start_;
  Outcome outcome_;
};

Outcome RunGame(const std::vector<std::string>& args, const EnvChanges& env = {}, double limit = 20) {
  GameProcess p(args, env);
  EXPECT_TRUE(p.Started());
  return p.Wait(limit);
}

// The window and screenshot modes exist only in builds with the desktop front end.
bool HasDesktop() {
  static const bool has = RunGame({"--help"}).out.find("--screenshot FILE") != std::string::npos;
  return has;
}

// For runs that draw: Mesa leaks a few bytes at exit from a driver library it has unloaded by
// the time a sanitizer build reports leaks, so the report cannot be narrowed to it and would
// turn the exit status into 1. Leak checks stay on for the headless runs.
EnvChanges Drawing(EnvChanges env) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  env["ASAN_OPTIONS"] = std::string(asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
  return env;
}


// A content folder with one empty scene, so runs start fast.
struct TinyContent {
  testsupport::TempFolder dir;
  TinyContent() {
    Write(dir.path() / "build.json", R"({"format": 1, "scenes": ["empty"]})");
    Write(dir.path() / "levels.json", R"({"format": 1, "levels": ["empty"]})");
    Write(dir.path() / "scenes/empty.json", R"({"format": 1, "name": "empty", "nodes": [{"name": "Lonely"}]})");
  }
  EnvChanges Env() const { return {{"QUARTERTURN_CONTENT_DIR", dir.path().string()}}; }
};

}  // namespace

TEST(Executable, BadValuesExitWithTwoAndOneLineNamingTheFlagInEveryMode) {
  ASSERT_TRUE(fs::exists(GameBinary())) << GameBinary();
  TinyContent content;
  testsupport::TempFolder work;
  const std::string shot = (work.path() / "shot.png").string();
  struct Case {
    std::vector<std::string> args;
    std::string line;  // the whole of standard error
    bool desktop;      // needs the window or screenshot mode
  } cases[] = {
      {{"--headless", "--frames", "1", "--dump", ""}, "quarterturn: --dump: empty value\n", false},
      {{"--headless", "--frames", "1", "--data-dir", ""}, "quarterturn: --data-dir: empty value\n", false},
      {{"--headless", "--frames"}, "quarterturn: --frames: missing value\n", false},
      {{"--headless", "--seconds", "soon"}, "quarterturn: --seconds: not a number: soon\n", false},
      {{"--data-dir", "", "--seconds", "1"}, "quarterturn: --data-dir: empty value\n", true},
      {{"--level", "", "--seconds", "1"}, "quarterturn: --level: empty value\n", true},
      {{"--seconds", "soon"}, "quarterturn: --seconds: not a number: soon\n", true},
      {{"--screenshot", shot, "--input", ""}, "quarterturn: --input: empty value\n", true},
      {{"--screenshot", shot, "--seconds", "soon"}, "quarterturn: --seconds: not a number: soon\n", true},
      {{"--screenshot", ""}, "quarterturn: --screenshot: empty value\n", true},
      {{"--headless", "--seconds", "3.1e17"},
       "quarterturn: --seconds: too long a run: 3.1e17 s at a step of 0.033333 s is more than 1000000000 frames\n",
       false},
      {{"--headless", "--seconds", "3e17"},
       "quarterturn: --seconds: too long a run: 3e17 s at a step of 0.033333 s is more than 1000000000 frames\n",
       false},
      {{"--screenshot", shot, "--seconds", "1e20"},
       "quarterturn: --seconds: too long a run: 1e20 s at a step of 0.033333 s is more than 1000000000 frames\n",
       true},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "'" + a + "' ";
    SCOPED_TRACE(joined);
    if (c.desktop && !HasDesktop()) continue;
    const Outcome r = RunGame(c.args, content.Env());
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.line);
  }
  EXPECT_FALSE(fs::exists(shot));
}

TEST(Executable, HelpComesFromTheOptionTable) {
  const Outcome headless = RunGame({"--headless", "--help"});
  EXPECT_EQ(headless.status, 0);
  EXPECT_NE(headless.out.find("  --dump FILE"), std::string::npos) << headless.out;
  EXPECT_EQ(headless.out.find("--mute"), std::string::npos) << headless.out;
  if (!HasDesktop()) return;
  for (const char* h : {"--help", "-h"}) {
    const Outcome window = RunGame({h});
    EXPECT_EQ(window.status, 0) << h;
    EXPECT_NE(window.out.find("  -v, --verbose"), std::string::npos) << window.out;
    EXPECT_EQ(window.out.find("--dump"), std::string::npos) << window.out;
  }
}

TEST(Executable, ADataFolderThatIsAFileIsRefusedInEveryMode) {
  TinyContent content;
  testsupport::TempFolder work;
  const fs::path file = work.path() / "notes.txt";
  Write(file, "not a folder");
  const std::string shot = (work.path() / "shot.png").string();
  struct Case {
    std::vector<std::string> mode;
    bool desktop;
  } modes[] = {
      {{"--headless", "--frames", "1"}, false},
      {{"--screenshot", shot, "--seconds", "0.1"}, true},
      {{"--seconds", "1"}, true},
  };
  const std::pair<fs::path, std::string> dirs[] = {
      {file, "not a folder"},
      {file / "saves", "cannot create it: Not a directory"},
  };
  for (const Case& m : modes) {
    if (m.desktop && !HasDesktop()) continue;
    for (const auto& [dir, why] : dirs) {
      std::vector<std::string> args = m.mode;
      args.insert(args.end(), {"--data-dir", dir.string()});
      SCOPED_TRACE(m.mode[0] + " " + dir.string());
      EnvChanges env = content.Env();
      env["SDL_VIDEODRIVER"] = "offscreen";  // the window mode would need a display to get further
      const Outcome r = RunGame(args, env);
      ASSERT_TRUE(r.exited);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "quarterturn: --data-dir: " + dir.string() + ": " + why + "\n");
    }
  }
  EXPECT_FALSE(fs::exists(shot));
}

TEST(Executable, ProgressThatCannotBeSavedIsReportedOnceInEveryMode) {
  // The first level saves the last level played. A folder where the store's temporary file
  // belongs makes every save fail, for root too.
  testsupport::TempFolder work;
  const fs::path data = work.path() / "saves";
  fs::create_directories(data / "preferences.store.tmp" / "keep");
  const std::string shot = (work.path() / "shot.png").string();
  struct Case {
    std::vector<std::string> mode;
    bool desktop;
  } modes[] = {
      {{"--headless", "--scene", "1a", "--frames", "5"}, false},
      {{"--screenshot", shot, "--level", "1a", "--seconds", "0.2", "--geometry", "64x48"}, true},
      {{"--level", "1a", "--seconds", "0.5", "--geometry", "64x48", "--mute"}, true},
  };
  for (const Case& m : modes) {
    if (m.desktop && !HasDesktop()) continue;
    std::vector<std::string> args = m.mode;
    args.insert(args.end(), {"--data-dir", data.string()});
    SCOPED_TRACE(m.mode[0]);
    EnvChanges env = {{"SDL_VIDEODRIVER", "offscreen"}, {"ALSOFT_DRIVERS", "null"}};
    const Outcome r = RunGame(args, m.desktop ? Drawing(env) : env);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string line = "quarterturn: cannot save progress in " + data.string() + ": Is a directory\n";
    const auto at = r.err.find(line);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << r.err;  // once
  }
}

TEST(Executable, AWindowWithoutADisplayIsRefusedNotRunUnseen) {
  if (!HasDesktop()) GTEST_SKIP() << "built without the window";
  TinyContent content;
  testsupport::TempFolder work;
  EnvChanges env = content.Env();
  env["DISPLAY"] = ":987";  // no such display
  env["WAYLAND_DISPLAY"] = std::nullopt;
  env["SDL_VIDEODRIVER"] = std::nullopt;
  env["XDG_RUNTIME_DIR"] = work.path().string();  // no compositor's socket either
  const Outcome r =
      RunGame({"--seconds", "3", "--mute", "--data-dir", (work.path() / "saves").string()}, env);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_LT(r.seconds, 3.0);
  EXPECT_NE(r.err.find("quarterturn: cannot open a window: no display answers at DISPLAY=:987"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << r.err;
}

namespace {

// Folders in `dir` whose names start with `prefix`.
std::vector<fs::path> FoldersIn(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.is_directory() && e.path().filename().string().starts_with(prefix)) found.push_back(e.path());
  }
  return found;
}

// Polls `ready` for up to `seconds`.
template <typename F>
bool WaitFor(F ready, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ready();
}

}  // namespace

TEST(Executable, InterruptAndTerminateEndEveryModePromptlyAndCleanly) {
  TinyContent content;
  struct Case {
    const char* mode;
    int signal;
  } cases[] = {{"headless", SIGTERM}, {"headless", SIGINT},  {"screenshot", SIGTERM},
               {"screenshot", SIGINT}, {"window", SIGTERM}, {"window", SIGINT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + strsignal(c.signal));
    const std::string mode = c.mode;
    if (mode != "headless" && !HasDesktop()) continue;
    testsupport::TempFolder tmp;  // the process's temporary folder
    testsupport::TempFolder work;
    EnvChanges env = content.Env();
    env["TMPDIR"] = tmp.path().string();
    env["SDL_VIDEODRIVER"] = "offscreen";
    env["ALSOFT_DRIVERS"] = "null";
    std::vector<std::string> args;
    std::string prefix;  // of the temporary folder the run makes
    const fs::path shot = work.path() / "shot.png";
    if (mode == "headless") {
      args = {"--headless", "--frames", "1000000000", "--dump", (work.path() / "dump.json").string()};
      prefix = "quarterturn-run-";
    } else if (mode == "screenshot") {
      args = {"--screenshot", shot.string(), "--seconds", "10000000", "--geometry", "64x48"};
      prefix = "quarterturn-shot-";
    } else {
      args = {"--seconds", "60", "--geometry", "64x48", "--mute", "--data-dir", (work.path() / "saves").string()};
    }
    GameProcess game(args, mode == "headless" ? env : Drawing(env));
    ASSERT_TRUE(game.Started());
    if (!prefix.empty()) {
      ASSERT_TRUE(WaitFor([&] { return !FoldersIn(tmp.path(), prefix).empty(); }, 10)) << "no temporary folder";
    } else {
      ASSERT_TRUE(WaitFor([&] { return fs::exists(work.path() / "saves"); }, 10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well into the frame loop
    ASSERT_TRUE(game.Running()) << "ended before the signal";
    game.Signal(c.signal);
    const Outcome r = game.Wait(3);
    ASSERT_TRUE(r.exited) << "still running 3 s after the signal";
    EXPECT_FALSE(r.killed) << "died of the signal instead of ending its run";
    EXPECT_EQ(r.status, 128 + c.signal) << r.err;
    EXPECT_LT(r.seconds, 2.0);
    EXPECT_TRUE(FoldersIn(tmp.path(), "quarterturn-").empty()) << "temporary folder left behind";
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_FALSE(fs::exists(work.path() / "dump.json"));  // an interrupted run writes no dump
  }
}
