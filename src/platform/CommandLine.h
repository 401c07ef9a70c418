// The one table of options every front end reads, its parser and help, and what else they share.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The three ways the executable runs: a window, one offscreen frame (--screenshot), or no
// drawing at all (--headless).
enum class Mode { Window, Screenshot, Headless };

// Bits of OptionSpec::modes.
inline constexpr unsigned kWindowMode = 1u << 0;
inline constexpr unsigned kScreenshotMode = 1u << 1;
inline constexpr unsigned kHeadlessMode = 1u << 2;
inline constexpr unsigned kEveryMode = kWindowMode | kScreenshotMode | kHeadlessMode;
unsigned ModeBit(Mode mode);

// What an option's value must be. Values are checked when the command line is read, so a
// front end never sees an empty, malformed or out-of-range value.
enum class ValueKind {
  Switch,      // takes no value
  Text,        // any non-empty text (a scene name or file)
  Path,        // a non-empty path
  FrameCount,  // a whole number from 0 to kMaxRunFrames
  Seconds,     // a finite number of seconds, 0 or more
  Step,        // a number of seconds, more than 0 and at most 1
  Seed,        // a whole number from 0 to 4294967295
  ScreenSize,  // WxH, each side 1 to 16384 pixels
  WindowSize,  // WxH, each side 16 to 16384
};

struct OptionSpec {
  std::string_view name;       // "--dump"
  char alias = 0;              // 'v' for "-v"; 0 when there is none
  std::string_view valueName;  // "FILE" in the help; empty for a switch
  ValueKind kind = ValueKind::Switch;
  unsigned modes = 0;          // the modes that accept it (kWindowMode | ...)
  std::string_view help;       // lines after the first start with '\n'
};

// Every option of every mode, in the order the help lists them.
std::span<const OptionSpec> OptionTable();
// The option an argument names ("--dump", or an alias such as "-v"); nullptr when none does.
const OptionSpec* FindOption(std::string_view argument);

// The mode the arguments ask for: --headless wherever it stands, else --screenshot, else a window.
Mode ModeOf(const std::vector<std::string>& args);

// One option's value, read according to its kind.
struct OptionValue {
  std::string text;          // as given
  double number = 0;         // Seconds, Step
  long long integer = 0;     // FrameCount, Seed
  int width = 0, height = 0;  // ScreenSize, WindowSize
  int position = 0;          // index of the option in the arguments
};

// The options a command line gave, by long name; the last of a repeated option wins.
struct ParsedOptions {
  std::map<std::string, OptionValue, std::less<>> values;

  bool Has(std::string_view name) const { return values.find(name) != values.end(); }
  const OptionValue* Get(std::string_view name) const;
  // Whichever of two options came later ("--fullscreen" against "--windowed"), or empty when
  // neither was given.
  std::string_view LastOf(std::string_view a, std::string_view b) const;
};

// Reads `args` (without the program name) for `mode`. False with a one-line message that
// names the option and the reason ("--dump: empty value", "--frames: not a whole number: x",
// "--mute: not used with --headless (only in a window)") for an unknown option, a missing,
// empty, malformed or out-of-range value, or an option the mode does not take.
bool ParseOptions(const std::vector<std::string>& args, Mode mode, ParsedOptions& out, std::string& error);

// Usage lines and every option the mode takes, from the table. The window's help covers
// screenshots too and marks options only one of the two takes.
void PrintHelp(Mode mode, std::ostream& out);

// The longest run a fixed-step front end makes (the headless runner, screenshots).
inline constexpr long long kMaxRunFrames = 1'000'000'000;
// Frames a run of `seconds` at the step `dt` lasts: every frame that starts before `seconds`.
// Nullopt when that is more than kMaxRunFrames (or not a number).
std::optional<long long> RunFramesFor(double seconds, double dt);

// For the fixed-step modes: false with a one-line message naming --seconds (or --dt) when the
// run those options ask for (`defaultSeconds` without --seconds) is longer than kMaxRunFrames.
// A run given in --frames is checked by the table already.
bool CheckRunLength(const ParsedOptions& options, double defaultSeconds, double dt, std::string& error);

// Makes sure the folder given with --data-dir is one, creating it when missing. False with a
// one-line message naming the option ("--data-dir: notes.txt: not a folder", "--data-dir:
// a/b: cannot create it: Not a directory") when it is something else or cannot be made.
bool PrepareDataDir(const std::filesystem::path& dir, std::string& error);

// Stop requests. After InstallStopSignalHandlers the first SIGINT or SIGTERM only records the
// signal: every frame loop checks StopSignal() each frame and ends its run as a quit would
// (the game hears the quit, temporary folders are removed), and the process exits with
// StopExitStatus (130 for SIGINT, 143 for SIGTERM). A second signal of the same kind ends the
// process at once, for a run that does not stop.
void InstallStopSignalHandlers();
// The signal that asked the process to stop, or 0.
int StopSignal();
inline int StopExitStatus(int signal) { return 128 + signal; }
// "SIGINT", "SIGTERM", or the signal's number.
std::string SignalName(int signal);

// A finite number written in full (no trailing characters).
bool ParseNumber(const std::string& text, double& out);
// An integer written in full.
bool ParseInteger(const std::string& text, long long& out);
// "WxH" with both sides in [minimum, 16384].
bool ParseSize(const std::string& text, int& width, int& height, int minimum = 1);

// A fresh folder under the system's temporary folder, removed with its content when this goes.
// Path() is empty when none could be made.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace platform
