// The option table, its parser and help; run lengths, data folders, stop signals, temporary folders.
#include "platform/CommandLine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <random>
#include <sstream>
#include <system_error>

#include <signal.h>

namespace platform {

namespace {

constexpr unsigned kDesktop = kWindowMode | kScreenshotMode;

// Keep docs/desktop.md and docs/headless.md in step with this table (a test checks that each
// entry is documented for its modes).
constexpr std::array kOptions = {
    OptionSpec{"--headless", 0, "", ValueKind::Switch, kHeadlessMode,
               "play without a window at a fixed step (docs/headless.md)"},
    OptionSpec{"--screenshot", 0, "FILE", ValueKind::Path, kScreenshotMode,
               "run the game offscreen at a fixed step and write the last frame as PNG"},
    OptionSpec{"--level", 0, "NAME|PATH", ValueKind::Text, kDesktop,
               "start in this level, a build-list name such as 1a or a scene file (default: build index 0)"},
    OptionSpec{"--scene", 0, "NAME|PATH", ValueKind::Text, kHeadlessMode,
               "start in this scene as a booted game would (default: build index 0)"},
    OptionSpec{"--frames", 0, "N", ValueKind::FrameCount, kHeadlessMode,
               "stop after N frames (at most 1000000000)"},
    OptionSpec{"--seconds", 0, "S", ValueKind::Seconds, kEveryMode,
               "how long the game runs: run time with --headless (default 10 without --frames),\n"
               "game time before the frame with --screenshot (default 5), wall time in a window;\n"
               "a fixed-step run (--headless, --screenshot) lasts at most 1000000000 frames"},
    OptionSpec{"--dt", 0, "S", ValueKind::Step, kHeadlessMode,
               "the fixed step in seconds, more than 0 and at most 1 (default 1/30)"},
    OptionSpec{"--input", 0, "FILE", ValueKind::Path, kEveryMode,
               "apply this input script (docs/headless.md) instead of the mouse and keys;\n"
               "in a window its times are seconds since the start"},
    OptionSpec{"--dump", 0, "FILE", ValueKind::Path, kHeadlessMode,
               "write the state dump here when the run ends (- for standard output)"},
    OptionSpec{"--data-dir", 0, "DIR", ValueKind::Path, kEveryMode,
               "where the preference and settings stores live; created when missing (default: in a\n"
               "window $QUARTERTURN_DATA_DIR, else $XDG_DATA_HOME/quarterturn, else\n"
               "~/.local/share/quarterturn; otherwise a fresh temporary folder, removed at exit)"},
    OptionSpec{"--seed", 0, "N", ValueKind::Seed, kEveryMode,
               "seed of every random source the game uses, 0 to 4294967295 (default: random in a\n"
               "window, 1 otherwise)"},
    OptionSpec{"--screen", 0, "WxH", ValueKind::ScreenSize, kHeadlessMode,
               "the screen size the camera and the pointer use (default 1280x720)"},
    OptionSpec{"--geometry", 0, "WxH", ValueKind::WindowSize, kDesktop,
               "window size in screen units, or the screenshot's size in pixels (default 1280x720)"},
    OptionSpec{"--fullscreen", 0, "", ValueKind::Switch, kWindowMode, "fill the screen (the last of the two wins)"},
    OptionSpec{"--windowed", 0, "", ValueKind::Switch, kWindowMode, "in a window (the default)"},
    OptionSpec{"--mute", 0, "", ValueKind::Switch, kWindowMode, "no sound (both the effects and the music)"},
    OptionSpec{"--no-frame-cap", 0, "", ValueKind::Switch, kWindowMode,
               "draw as fast as possible, ignoring the game's frame rate (measuring)"},
    OptionSpec{"--verbose", 'v', "", ValueKind::Switch, kDesktop,
               "log the graphics driver, the save folder, the game's log and the frame rate"},
    OptionSpec{"--help", 'h', "", ValueKind::Switch, kEveryMode, "print this help and exit"},
    OptionSpec{"--version", 0, "", ValueKind::Switch, kEveryMode, "print the version and exit"},
};

std::string ModesText(unsigned modes) {
  std::vector<std::string> parts;
  if (modes & kWindowMode) parts.push_back("in a window");
  if (modes & kScreenshotMode) parts.push_back("with --screenshot");
  if (modes & kHeadlessMode) parts.push_back("with --headless");
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " or " : ", ";
    text += parts[i];
  }
  return text;
}

// Checks and converts one value; false with the reason (without the option's name).
bool ReadValue(const OptionSpec& spec, const std::string& text, OptionValue& v, std::string& reason) {
  v.text = text;
  if (text.empty()) {
    reason = "empty value";
    return false;
  }
  switch (spec.kind) {
    case ValueKind::Switch:
    case ValueKind::Text:
    case ValueKind::Path:
      return true;
    case ValueKind::FrameCount:
    case ValueKind::Seed: {
      const long long top = spec.kind == ValueKind::Seed ? 0xffffffffLL : kMaxRunFrames;
      if (!ParseInteger(text, v.integer)) {
        // A number too long for 64 bits is still a whole number, just far out of range.
        const bool digits = text.find_first_not_of("-0123456789") == std::string::npos &&
                            text.find_first_of("0123456789") != std::string::npos;
        reason = (digits ? "out of range (0 to " + std::to_string(top) + "): " : "not a whole number: ") + text;
        return false;
      }
      if (v.integer < 0 || v.integer > top) {
        reason = "out of range (0 to " + std::to_string(top) + "): " + text;
        return false;
      }
      return true;
    }
    case ValueKind::Seconds:
    case ValueKind::Step: {
      if (!ParseNumber(text, v.number)) {
        reason = "not a number: " + text;
        return false;
      }
      if (spec.kind == ValueKind::Seconds && v.number < 0) {
        reason = "out of range (0 or more): " + text;
        return false;
      }
      if (spec.kind == ValueKind::Step && (v.number <= 0 || v.number > 1)) {
        reason = "out of range (more than 0, at most 1): " + text;
        return false;
      }
      return true;
    }
    case ValueKind::ScreenSize:
    case ValueKind::WindowSize: {
      const int minimum = spec.kind == ValueKind::WindowSize ? 16 : 1;
      const auto x = text.find('x');
      long long w = 0, h = 0;
      if (x == std::string::npos || !ParseInteger(text.substr(0, x), w) || !ParseInteger(text.substr(x + 1), h)) {
        reason = "not a size WxH: " + text;
        return false;
      }
      if (!ParseSize(text, v.width, v.height, minimum)) {
        reason = "out of range (" + std::to_string(minimum) + " to 16384 each side): " + text;
        return false;
      }
      return true;
    }
  }
  return true;
}

}  // namespace

unsigned ModeBit(Mode mode) {
  switch (mode) {
    case Mode::Window: return kWindowMode;
    case Mode::Screenshot: return kScreenshotMode;
    case Mode::Headless: return kHeadlessMode;
  }
  return 0;
}

std::span<const OptionSpec> OptionTable() { return kOptions; }

const OptionSpec* FindOption(std::string_view argument) {
  for (const OptionSpec& spec : kOptions) {
    if (argument == spec.name) return &spec;
    if (spec.alias && argument.size() == 2 && argument[0] == '-' && argument[1] == spec.alias) return &spec;
  }
  return nullptr;
}

Mode ModeOf(const std::vector<std::string>& args) {
  if (std::find(args.begin(), args.end(), "--headless") != args.end()) return Mode::Headless;
  if (std::find(args.begin(), args.end(), "--screenshot") != args.end()) return Mode::Screenshot;
  return Mode::Window;
}

const OptionValue* ParsedOptions::Get(std::string_view name) const {
  const auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

std::string_view ParsedOptions::LastOf(std::string_view a, std::string_view b) const {
  const OptionValue* va = Get(a);
  const OptionValue* vb = Get(b);
  if (!va && !vb) return {};
  if (!vb || (va && va->position > vb->position)) return a;
  return b;
}

bool ParseOptions(const std::vector<std::string>& args, Mode mode, ParsedOptions& out, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const OptionSpec* spec = FindOption(a);
    if (!spec) {
      error = a.starts_with("-") ? a + ": unknown option (see --help)" : a + ": unexpected argument (see --help)";
      return false;
    }
    const std::string name(spec->name);
    if (!(spec->modes & ModeBit(mode))) {
      error = name + ": not used " + ModesText(ModeBit(mode)) + " (only " + ModesText(spec->modes) + ")";
      return false;
    }
    OptionValue v;
    v.position = static_cast<int>(i);
    if (spec->kind != ValueKind::Switch) {
      // The next argument being an option means the value was left out ("--dump --frames 3").
      if (i + 1 >= args.size() || FindOption(args[i + 1])) {
        error = name + ": missing value";
        return false;
      }
      std::string reason;
      if (!ReadValue(*spec, args[++i], v, reason)) {
        error = name + ": " + reason;
        return false;
      }
    }
    out.values[name] = std::move(v);
  }
  return true;
}

void PrintHelp(Mode mode, std::ostream& out) {
  const unsigned shown = mode == Mode::Headless ? kHeadlessMode : kDesktop;
  if (mode == Mode::Headless) {
    out << "usage: quarterturn --headless [options]\n";
  } else {
    out << "usage: quarterturn [options]                  play in a window\n"
           "       quarterturn --screenshot FILE [options]  one frame, offscreen, as PNG\n"
           "       quarterturn --headless [options]         no drawing (see quarterturn --headless --help)\n";
  }
  struct Row {
    std::string left;
    const OptionSpec* spec;
  };
  std::vector<Row> rows;
  std::size_t width = 0;
  for (const OptionSpec& spec : kOptions) {
    if (!(spec.modes & shown) || (mode == Mode::Headless && spec.name == "--headless")) continue;
    std::string left = "  ";
    if (spec.alias) left += std::string("-") + spec.alias + ", ";
    left += spec.name;
    if (!spec.valueName.empty()) left += " " + std::string(spec.valueName);
    width = std::max(width, left.size());
    rows.push_back({std::move(left), &spec});
  }
  for (const Row& row : rows) {
    std::string help(row.spec->help);
    // In the window's help, say which of the two desktop modes an option belongs to.
    const unsigned modes = row.spec->modes & shown;
    if (mode != Mode::Headless && modes != shown) {
      help += modes == kWindowMode ? " [window only]" : " [--screenshot only]";
    }
    out << row.left << std::string(width + 2 - row.left.size(), ' ');
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = help.find('\n', start);
      out << help.substr(start, end - start) << "\n";
      if (end == std::string::npos) break;
      start = end + 1;
      out << std::string(width + 2, ' ');
    }
  }
  out << "Exit status: 0 normal end, 1 failure, 2 bad arguments or content, 130 or 143 when SIGINT or\n"
         "SIGTERM ended the run (128 + the signal).\n";
}

std::optional<long long> RunFramesFor(double seconds, double dt) {
  const double quotient = seconds / dt;
  // Compared as doubles first: a quotient past the limit (or not a number) must never reach the
  // integer conversion.
  if (!(quotient <= static_cast<double>(kMaxRunFrames) + 1.0)) return std::nullopt;
  const double frames = std::max(0.0, std::ceil(quotient - 1e-9));
  if (frames > static_cast<double>(kMaxRunFrames)) return std::nullopt;
  return static_cast<long long>(frames);
}

bool CheckRunLength(const ParsedOptions& options, double defaultSeconds, double dt, std::string& error) {
  if (options.Has("--frames")) return true;
  const OptionValue* seconds = options.Get("--seconds");
  const double s = seconds ? seconds->number : defaultSeconds;
  if (RunFramesFor(s, dt)) return true;
  // Blame the option that made the run too long: the length when given, else the step.
  const OptionValue* step = options.Get("--dt");
  std::ostringstream text;
  text << (seconds || !step ? "--seconds" : "--dt") << ": too long a run: "
       << (seconds ? seconds->text : std::to_string(s)) << " s at a step of "
       << (step ? step->text : std::to_string(dt)) << " s is more than " << kMaxRunFrames << " frames";
  error = text.str();
  return false;
}

bool PrepareDataDir(const std::filesystem::path& dir, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(dir, ec);
  if (fs::exists(st) && !fs::is_directory(st)) {
    error = "--data-dir: " + dir.string() + ": not a folder";
    return false;
  }
  fs::create_directories(dir, ec);
  if (ec) {
    error = "--data-dir: " + dir.string() + ": cannot create it: " + ec.message();
    return false;
  }
  return true;
}

namespace {
volatile std::sig_atomic_t stopSignal = 0;
extern "C" void RecordStopSignal(int signal) { stopSignal = signal; }
}  // namespace

void InstallStopSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = RecordStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted system calls keep libraries' reads and writes whole; the next signal of the kind
  // gets the default action (the process ends).
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() { return stopSignal; }

std::string SignalName(int signal) {
  if (signal == SIGINT) return "SIGINT";
  if (signal == SIGTERM) return "SIGTERM";
  return "signal " + std::to_string(signal);
}

bool ParseNumber(const std::string& text, double& out) {
  const char* begin = text.c_str();
  char* end = nullptr;
  out = std::strtod(begin, &end);
  return end != begin && *end == '\0' && std::isfinite(out);
}

bool ParseInteger(const std::string& text, long long& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

bool ParseSize(const std::string& text, int& width, int& height, int minimum) {
  const auto x = text.find('x');
  long long w = 0, h = 0;
  if (x == std::string::npos || !ParseInteger(text.substr(0, x), w) || !ParseInteger(text.substr(x + 1), h)) return false;
  if (w < minimum || h < minimum || w > 16384 || h > 16384) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

TempDir::TempDir(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::random_device rd;
  std::error_code ec;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path(ec) / (prefix + std::to_string(rd()));
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace platform
