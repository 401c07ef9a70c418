// The shared option table: every value is checked the same way in every mode, modes refuse
// options they do not take, aliases, and the help generated from the table.
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using platform::Mode;
using platform::ParsedOptions;
using platform::ParseOptions;

namespace {

constexpr Mode kModes[] = {Mode::Window, Mode::Screenshot, Mode::Headless};

const char* ModeName(Mode m) {
  switch (m) {
    case Mode::Window: return "window";
    case Mode::Screenshot: return "screenshot";
    case Mode::Headless: return "headless";
  }
  return "?";
}

// The error for `args` in `mode`, or "ok" when they parse.
std::string ErrorOf(std::vector<std::string> args, Mode mode) {
  ParsedOptions parsed;
  std::string error;
  return ParseOptions(args, mode, parsed, error) ? "ok" : error;
}

std::string HelpOf(Mode mode) {
  std::ostringstream out;
  platform::PrintHelp(mode, out);
  return out.str();
}

}  // namespace

TEST(CommandLine, EveryValueIsRefusedTheSameWayInEveryModeThatTakesIt) {
  int checked = 0;
  for (const auto& spec : platform::OptionTable()) {
    if (spec.kind == platform::ValueKind::Switch) continue;
    const std::string name(spec.name);
    for (Mode mode : kModes) {
      if (!(spec.modes & platform::ModeBit(mode))) continue;
      SCOPED_TRACE(name + " in " + ModeName(mode));
      EXPECT_EQ(ErrorOf({name, ""}, mode), name + ": empty value");
      EXPECT_EQ(ErrorOf({name}, mode), name + ": missing value");
      // An option where the value should be means the value was left out.
      EXPECT_EQ(ErrorOf({name, "--help"}, mode), name + ": missing value");
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(CommandLine, ValuesAreCheckedByKind) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "ok" when valid
  } cases[] = {
      {{"--frames", "0"}, "ok"},
      {{"--frames", "12"}, "ok"},
      {{"--frames", "x"}, "--frames: not a whole number: x"},
      {{"--frames", "1.5"}, "--frames: not a whole number: 1.5"},
      {{"--frames", "-3"}, "--frames: out of range (0 to 1000000000): -3"},
      {{"--frames", "99999999999999999999999"}, "--frames: out of range (0 to 1000000000): 99999999999999999999999"},
      {{"--seed", "4294967295"}, "ok"},
      {{"--seed", "4294967296"}, "--seed: out of range (0 to 4294967295): 4294967296"},
      {{"--seconds", "0"}, "ok"},
      {{"--seconds", "2.5"}, "ok"},
      {{"--seconds", "-1"}, "--seconds: out of range (0 or more): -1"},
      {{"--seconds", "inf"}, "--seconds: not a number: inf"},
      {{"--seconds", "3s"}, "--seconds: not a number: 3s"},
      {{"--dt", "1"}, "ok"},
      {{"--dt", "0"}, "--dt: out of range (more than 0, at most 1): 0"},
      {{"--dt", "1.5"}, "--dt: out of range (more than 0, at most 1): 1.5"},
      {{"--screen", "1x1"}, "ok"},
      {{"--screen", "800"}, "--screen: not a size WxH: 800"},
      {{"--screen", "0x600"}, "--screen: out of range (1 to 16384 each side): 0x600"},
      {{"--screen", "800x"}, "--screen: not a size WxH: 800x"},
      {{"--dump", "-"}, "ok"},
      {{"--bogus"}, "--bogus: unknown option (see --help)"},
      {{"-x"}, "-x: unknown option (see --help)"},
      {{"level.json"}, "level.json: unexpected argument (see --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    EXPECT_EQ(ErrorOf(c.args, Mode::Headless), c.error);
  }
  EXPECT_EQ(ErrorOf({"--geometry", "16x16"}, Mode::Window), "ok");
  EXPECT_EQ(ErrorOf({"--geometry", "8x8"}, Mode::Window), "--geometry: out of range (16 to 16384 each side): 8x8");
}

TEST(CommandLine, ModesRefuseOptionsTheyDoNotTake) {
  struct Case {
    std::string option;
    Mode mode;
    std::string error;
  } cases[] = {
      {"--mute", Mode::Headless, "--mute: not used with --headless (only in a window)"},
      {"--mute", Mode::Screenshot, "--mute: not used with --screenshot (only in a window)"},
      {"--verbose", Mode::Headless, "--verbose: not used with --headless (only in a window or with --screenshot)"},
      {"--dump", Mode::Window, "--dump: not used in a window (only with --headless)"},
      {"--screenshot", Mode::Headless, "--screenshot: not used with --headless (only with --screenshot)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " in " + ModeName(c.mode));
    const auto* spec = platform::FindOption(c.option);
    ASSERT_NE(spec, nullptr);
    std::vector<std::string> args{c.option};
    if (spec->kind != platform::ValueKind::Switch) args.push_back("x");
    EXPECT_EQ(ErrorOf(args, c.mode), c.error);
  }
}

TEST(CommandLine, ShortAliasesMeanTheirLongOption) {
  for (const auto& spec : platform::OptionTable()) {
    if (!spec.alias) continue;
    const std::string alias = std::string("-") + spec.alias;
    EXPECT_EQ(platform::FindOption(alias), &spec) << alias;
    for (Mode mode : kModes) {
      if (!(spec.modes & platform::ModeBit(mode)) || spec.kind != platform::ValueKind::Switch) continue;
      ParsedOptions parsed;
      std::string error;
      ASSERT_TRUE(ParseOptions({alias}, mode, parsed, error)) << error;
      EXPECT_TRUE(parsed.Has(spec.name)) << alias;
    }
  }
  ParsedOptions parsed;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--fullscreen", "--windowed", "--fullscreen"}, Mode::Window, parsed, error));
  EXPECT_EQ(parsed.LastOf("--fullscreen", "--windowed"), "--fullscreen");
  ParsedOptions windowed;
  ASSERT_TRUE(ParseOptions({"--fullscreen", "--windowed"}, Mode::Window, windowed, error));
  EXPECT_EQ(windowed.LastOf("--fullscreen", "--windowed"), "--windowed");
}

TEST(CommandLine, HelpListsExactlyTheOptionsOfItsMode) {
  const std::string window = HelpOf(Mode::Window);
  const std::string headless = HelpOf(Mode::Headless);
  for (const auto& spec : platform::OptionTable()) {
    const std::string name(spec.name);
    // An option is listed at the start of its help line: "  --dump FILE" or "  -v, --verbose".
    std::string line = "  ";
    if (spec.alias) line += std::string("-") + spec.alias + ", ";
    line += name + (spec.valueName.empty() ? " " : " " + std::string(spec.valueName));
    const bool inWindow = spec.modes & (platform::kWindowMode | platform::kScreenshotMode);
    const bool inHeadless = (spec.modes & platform::kHeadlessMode) && name != "--headless";
    EXPECT_EQ(window.find(line) != std::string::npos, inWindow) << line;
    EXPECT_EQ(headless.find(line) != std::string::npos, inHeadless) << line;
  }
  EXPECT_NE(window.find("--screenshot FILE"), std::string::npos);
  EXPECT_NE(window.find("[window only]"), std::string::npos);
}

namespace {

std::vector<std::string> TableRows(const std::string& file) {
  std::ifstream in(std::string(QT_SOURCE_DIR) + "/docs/" + file);
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("| `")) rows.push_back(line);
  }
  return rows;
}

// The row whose first cell names the option ("`--seed N`", "`--help`, `-h`"), or empty.
std::string RowOf(const std::vector<std::string>& rows, const platform::OptionSpec& spec) {
  const std::string name(spec.name);
  for (const std::string& row : rows) {
    const std::string first = row.substr(0, row.find(" | ", 2));
    if (first.find("`" + name + "`") != std::string::npos || first.find("`" + name + " ") != std::string::npos) {
      return row;
    }
  }
  return {};
}

}  // namespace

TEST(CommandLine, TheDocsListEveryOptionWithItsAliasAndModes) {
  const auto desktop = TableRows("desktop.md");
  const auto headless = TableRows("headless.md");
  ASSERT_FALSE(desktop.empty());
  ASSERT_FALSE(headless.empty());
  for (const auto& spec : platform::OptionTable()) {
    const std::string name(spec.name);
    SCOPED_TRACE(name);
    const std::string alias = spec.alias ? std::string("`-") + spec.alias + "`" : "";
    if (spec.modes & platform::kHeadlessMode && name != "--headless") {
      const std::string row = RowOf(headless, spec);
      ASSERT_FALSE(row.empty()) << "not in docs/headless.md";
      if (spec.alias) {
        EXPECT_NE(row.find(alias), std::string::npos) << row;
      }
    }
    if (spec.modes & (platform::kWindowMode | platform::kScreenshotMode) || name == "--headless") {
      const std::string row = RowOf(desktop, spec);
      ASSERT_FALSE(row.empty()) << "not in docs/desktop.md";
      if (spec.alias) {
        EXPECT_NE(row.find(alias), std::string::npos) << row;
      }
      // The last cell lists the modes, in the table's order.
      std::string modes;
      for (Mode mode : kModes) {
        if (spec.modes & platform::ModeBit(mode)) modes += (modes.empty() ? "" : ", ") + std::string(ModeName(mode));
      }
      const std::string last = row.substr(row.rfind(" | ", row.size() - 3) + 3);
      EXPECT_EQ(last, modes + " |");
    }
  }
}

TEST(CommandLine, RunLengthsInFramesNeverOverflow) {
  struct Case {
    double seconds, dt;
    std::optional<long long> frames;
  } cases[] = {
      {10, 1.0 / 30, 300},
      {0.5, 0.02, 25},
      {0, 1.0 / 30, 0},
      {0.01, 1.0 / 30, 1},  // a frame that starts before the end counts
      {1e9 / 30, 1.0 / 30, platform::kMaxRunFrames},
      {1e9 / 30 + 1, 1.0 / 30, std::nullopt},
      {3e17, 1.0 / 30, std::nullopt},
      {3.1e17, 1.0 / 30, std::nullopt},
      {1e20, 1.0 / 30, std::nullopt},
      {1, 1e-300, std::nullopt},
      {1e308, 1e-10, std::nullopt},  // the quotient is infinite
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::RunFramesFor(c.seconds, c.dt), c.frames) << c.seconds << " / " << c.dt;
  }
}
