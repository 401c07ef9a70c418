// Input scripts: what the reader refuses and why, and the frame-by-frame state the player makes.
#include "platform/headless/InputScript.h"

#include "engine/World.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;
using namespace headless;

namespace {
const Vec2 kScreen{1000, 500};

InputScript Parse(const std::string& text) {
  InputScriptResult r = ParseInputScript(text, "input.json");
  EXPECT_TRUE(r.ok) << r.error;
  return r.script;
}

// Full precision, so a time written into a script is the double the test computed.
std::string Num(double v) {
  std::ostringstream out;
  out.precision(17);
  out << v;
  return out.str();
}

// Plays `frames` frames of `step` seconds and returns the state of each.
std::vector<RawInput> Play(const std::string& text, int frames, double step, NodeViewportResolver resolve = {}) {
  InputScriptPlayer player(Parse(text), kScreen);
  std::vector<RawInput> states;
  for (int i = 0; i < frames; ++i) {
    std::string error;
    EXPECT_TRUE(player.Advance(i * step, resolve, error)) << error;
    states.push_back(player.State());
  }
  return states;
}

// The frame indices in which the pointer is down.
std::vector<int> DownFrames(const std::vector<RawInput>& states) {
  std::vector<int> out;
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].pointerDown) out.push_back(static_cast<int>(i));
  }
  return out;
}

void ExpectAt(const RawInput& s, bool down, Vec2 pixels) {
  EXPECT_EQ(s.pointerDown, down);
  EXPECT_NEAR(s.pointerPosition.x, pixels.x, 1e-3);
  EXPECT_NEAR(s.pointerPosition.y, pixels.y, 1e-3);
}
}  // namespace

TEST(InputScript, ReadsEveryKindOfEvent) {
  InputScript s = Parse(R"({"events": [
    {"at": 1.0, "press": [0.40, 0.55]},
    {"at": 1.1, "move": [0.45, 0.55]},
    {"at": 1.3, "release": [0.45, 0.55]},
    {"at": 2, "drag": {"from": {"node": "Level/Kostka/Sides/Left"}, "to": [0.60, 0.50], "duration": 0.3}},
    {"at": 3.0, "tap": {"node": "Level/Kostka/Sides/Top", "offset": [0.01, 0.0]}},
    {"at": 4.0, "key": "Escape"}
  ]})");
  ASSERT_EQ(s.events.size(), 6u);
  EXPECT_EQ(s.events[0].kind, ScriptEventKind::Press);
  EXPECT_EQ(s.events[0].point.viewport, Vec2(0.40f, 0.55f));
  EXPECT_FALSE(s.events[0].point.isNode);
  EXPECT_EQ(s.events[1].kind, ScriptEventKind::Move);
  EXPECT_EQ(s.events[2].kind, ScriptEventKind::Release);
  const ScriptEvent& drag = s.events[3];
  EXPECT_EQ(drag.kind, ScriptEventKind::Drag);
  EXPECT_DOUBLE_EQ(drag.at, 2.0);
  EXPECT_TRUE(drag.point.isNode);
  EXPECT_EQ(drag.point.node, "Level/Kostka/Sides/Left");
  EXPECT_EQ(drag.to.viewport, Vec2(0.60f, 0.50f));
  EXPECT_DOUBLE_EQ(drag.duration, 0.3);
  EXPECT_EQ(s.events[4].point.node, "Level/Kostka/Sides/Top");
  EXPECT_EQ(s.events[4].point.offset, Vec2(0.01f, 0.0f));
  EXPECT_EQ(s.events[5].kind, ScriptEventKind::Key);
  EXPECT_EQ(s.events[5].key, Key::Escape);
  EXPECT_EQ(s.events[5].index, 5u);
}

TEST(InputScript, RefusesMalformedScriptsNamingThePlace) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"([])", R"(input.json: the script must be an object {"events": [...]})"},
      {R"({})", R"(input.json: missing "events")"},
      {R"({"events": {}})", R"(input.json: events: must be an array)"},
      {R"({"events": [], "speed": 2})", R"(input.json: unknown key "speed" (the script holds only "events"))"},
      {R"({"events": [3]})", R"(input.json: events[0]: must be an object with "at" and one event kind)"},
      {R"({"events": [{"at": 0, "press": [0, 0]}, {"at": 1, "swipe": [0, 0]}]})",
       R"(input.json: events[1]: unknown event kind "swipe")"},
      {R"({"events": [{"press": [0, 0]}]})", R"(input.json: events[0]: missing "at")"},
      {R"({"events": [{"at": -1, "press": [0, 0]}]})", R"(input.json: events[0].at: must not be negative)"},
      {R"({"events": [{"at": "1", "press": [0, 0]}]})", R"(input.json: events[0].at: must be a number)"},
      {R"({"events": [{"at": 1}]})",
       R"(input.json: events[0]: no event kind (press, move, release, drag, tap or key))"},
      {R"({"events": [{"at": 1, "tap": [0, 0], "press": [0, 0]}]})",
       R"(input.json: events[0]: more than one event kind ("press" and "tap"))"},
      {R"({"events": [{"at": 1, "press": [0]}]})", R"(input.json: events[0].press: must be two numbers [x, y])"},
      {R"({"events": [{"at": 1, "move": [0, "a"]}]})", R"(input.json: events[0].move: must be two numbers [x, y])"},
      {R"({"events": [{"at": 1, "release": [0, 0, 0]}]})",
       R"(input.json: events[0].release: must be two numbers [x, y])"},
      {R"({"events": [{"at": 1, "press": [5000, 0]}]})",
       R"(input.json: events[0].press: coordinates must lie between -1000 and 1000)"},
      {R"({"events": [{"at": 1, "tap": "Level/Kostka"}]})",
       R"(input.json: events[0].tap: a point is [x, y] or {"node": path, "offset": [dx, dy]})"},
      {R"({"events": [{"at": 1, "tap": {"path": "Level"}}]})", R"(input.json: events[0].tap: unknown key "path")"},
      {R"({"events": [{"at": 1, "tap": {"offset": [0, 0]}}]})",
       R"(input.json: events[0].tap: missing "node" (a point is [x, y] or {"node": path, "offset": [dx, dy]}))"},
      {R"({"events": [{"at": 1, "tap": {"node": ""}}]})",
       R"(input.json: events[0].tap.node: must be a node path (a non-empty string))"},
      {R"({"events": [{"at": 1, "tap": {"node": "A", "offset": [1]}}]})",
       R"(input.json: events[0].tap.offset: must be two numbers [x, y])"},
      {R"({"events": [{"at": 1, "drag": [0, 0]}]})",
       R"(input.json: events[0].drag: must be {"from": point, "to": point, "duration": seconds})"},
      {R"({"events": [{"at": 1, "drag": {"from": [0, 0], "to": [1, 1]}}]})",
       R"(input.json: events[0].drag: missing "duration")"},
      {R"({"events": [{"at": 1, "drag": {"from": [0, 0], "to": [1, 1], "duration": -0.1}}]})",
       R"(input.json: events[0].drag.duration: must not be negative)"},
      {R"({"events": [{"at": 1, "drag": {"from": [0, 0], "to": [1, 1], "duration": 1, "speed": 2}}]})",
       R"(input.json: events[0].drag: unknown key "speed")"},
      {R"({"events": [{"at": 1, "drag": {"from": [0, 0], "to": {"node": 4}, "duration": 1}}]})",
       R"(input.json: events[0].drag.to.node: must be a node path (a non-empty string))"},
      {R"({"events": [{"at": 1, "key": "Esc"}]})", R"(input.json: events[0].key: unknown key name "Esc")"},
      {R"({"events": [{"at": 1, "key": 7}]})",
       R"(input.json: events[0].key: must be a key name such as "Escape", "X" or "7")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    InputScriptResult r = ParseInputScript(c.text, "input.json");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.script.events.empty());
  }
}

TEST(InputScript, RefusesTextThatIsNotJsonWithItsPosition) {
  for (const char* text : {"", "{\"events\": [", "events: []", "{\"events\": [] } trailing"}) {
    SCOPED_TRACE(text);
    InputScriptResult r = ParseInputScript(text, "input.json");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("input.json: not valid JSON: ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find("line 1, column"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
}

TEST(InputScript, LoadingAMissingFileNamesIt) {
  InputScriptResult r = LoadInputScript("/nonexistent/dir/script.json");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "/nonexistent/dir/script.json: no such file");

  auto dir = std::filesystem::temp_directory_path();
  r = LoadInputScript(dir);
  EXPECT_EQ(r.error, dir.string() + ": not a regular file");
}

TEST(InputScript, EmptyAndOversizedFilesAreRefusedBeforeParsing) {
  testsupport::TempFolder dir;
  const auto file = dir.path() / "script.json";
  auto write = [&](std::size_t size, char fill) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::string chunk(64 * 1024, fill);
    for (std::size_t left = size; left > 0;) {
      const std::size_t n = std::min(left, chunk.size());
      out.write(chunk.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
  };
  write(0, ' ');
  EXPECT_EQ(LoadInputScript(file).error, file.string() + ": empty file");

  // A file at the limit is read and parsed (spaces around an empty script); one byte more is
  // refused by its size, without being read.
  const std::string script = R"({"events": []})";
  write(kInputScriptMaxBytes - script.size(), ' ');
  std::ofstream(file, std::ios::binary | std::ios::app) << script;
  ASSERT_EQ(std::filesystem::file_size(file), kInputScriptMaxBytes);
  InputScriptResult r = LoadInputScript(file);
  EXPECT_TRUE(r.ok) << r.error;

  write(kInputScriptMaxBytes + 1, ' ');
  r = LoadInputScript(file);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, file.string() + ": " + std::to_string(kInputScriptMaxBytes + 1) +
                         " bytes, larger than the limit of " + std::to_string(kInputScriptMaxBytes) + " bytes");
}

TEST(InputScript, AnEventHappensInTheFirstFrameStartingAtOrAfterItsTime) {
  // Frames start at i/30 s. 1.0 is frame 30's start (30 x 1/30 need not be exactly 1.0 in
  // binary); 1.01 falls between frames 30 and 31.
  const double step = 1.0 / 30.0;
  struct Case {
    double at;
    int frame;
  };
  const Case cases[] = {{0.0, 0}, {1.0, 30}, {1.01, 31}, {1.0 + step, 31}, {0.3, 9}, {0.7, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    std::string text = R"({"events": [{"at": )" + Num(c.at) + R"(, "press": [0.5, 0.5]}]})";
    std::vector<RawInput> states = Play(text, 40, step);
    std::vector<int> down = DownFrames(states);
    ASSERT_FALSE(down.empty());
    EXPECT_EQ(down.front(), c.frame);
  }
}

TEST(InputScript, PressMoveReleaseSetThePointerInPixels) {
  std::vector<RawInput> s = Play(R"({"events": [
    {"at": 0.1, "press": [0.2, 0.4]},
    {"at": 0.2, "move": [0.3, 0.5]},
    {"at": 0.3, "release": [0.4, 0.6]},
    {"at": 0.4, "move": [1.0, 1.0]}
  ]})", 5, 0.1);
  ExpectAt(s[0], false, {0, 0});
  ExpectAt(s[1], true, {200, 200});
  ExpectAt(s[2], true, {300, 250});
  ExpectAt(s[3], false, {400, 300});
  ExpectAt(s[4], false, {1000, 500});  // a move with the pointer up only moves it
}

TEST(InputScript, DragMovesInAStraightLineOneStepPerFrameThenReleasesAtTheEnd) {
  // Step 0.1, duration 0.3: the press frame, three moves reaching `to`, then the release.
  std::vector<RawInput> s =
      Play(R"({"events": [{"at": 0.1, "drag": {"from": [0.1, 0.2], "to": [0.4, 0.8], "duration": 0.3}}]})", 7, 0.1);
  ExpectAt(s[0], false, {0, 0});
  ExpectAt(s[1], true, {100, 100});
  ExpectAt(s[2], true, {200, 200});
  ExpectAt(s[3], true, {300, 300});
  ExpectAt(s[4], true, {400, 400});
  ExpectAt(s[5], false, {400, 400});
  ExpectAt(s[6], false, {400, 400});
}

TEST(InputScript, DragEndsOnTheFrameItsDurationIsReachedDespiteRounding) {
  // At 1/30 s a drag pressed in frame 2 has travelled 5/30 - 2/30 = 0.09999999999999999 s
  // by frame 5: that is the 0.1 s of three steps, and `to` must be reached there.
  struct Case {
    double duration;
    std::vector<int> down;
  };
  const Case cases[] = {
      {0.1, {2, 3, 4, 5}},  // reaches `to` in frame 5, released in frame 6
      {0.0, {2, 3}},        // no time to travel: `to` in the next frame
      {0.05, {2, 3, 4}},    // 1.5 steps: `to` in frame 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    std::string text = R"({"events": [{"at": 0.05, "drag": {"from": [0, 0], "to": [1, 1], "duration": )" +
                       Num(c.duration) + "}}]}";
    std::vector<RawInput> s = Play(text, 10, 1.0 / 30.0);
    EXPECT_EQ(DownFrames(s), c.down);
    ExpectAt(s[c.down.back()], true, {1000, 500});
    ExpectAt(s[c.down.back() + 1], false, {1000, 500});
  }
}

TEST(InputScript, TapAndKeyLastOneFrame) {
  std::vector<RawInput> s = Play(R"({"events": [
    {"at": 0.2, "tap": [0.5, 0.5]},
    {"at": 0.2, "key": "X"},
    {"at": 0.5, "key": "7"}
  ]})", 8, 0.1);
  EXPECT_EQ(DownFrames(s), (std::vector<int>{2}));
  ExpectAt(s[3], false, {500, 250});
  std::vector<int> xDown, sevenDown;
  for (int i = 0; i < 8; ++i) {
    if (s[i].KeyDown(Key::X)) xDown.push_back(i);
    if (s[i].KeyDown(Key::Digit7)) sevenDown.push_back(i);
  }
  EXPECT_EQ(xDown, (std::vector<int>{2}));
  EXPECT_EQ(sevenDown, (std::vector<int>{5}));
}

TEST(InputScript, EventsOfOneFrameApplyInFileOrder) {
  // Both land in the frame starting at 0.1; the release is written first, so the press wins.
  std::vector<RawInput> s = Play(R"({"events": [
    {"at": 0.08, "release": [0.2, 0.2]},
    {"at": 0.02, "press": [0.1, 0.1]}
  ]})", 3, 0.1);
  ExpectAt(s[0], false, {0, 0});
  ExpectAt(s[1], true, {100, 50});
  ExpectAt(s[2], true, {100, 50});
}

TEST(InputScript, NodePointsAreProjectedWhenTheEventHappensWithTheirOffset) {
  std::map<std::string, Vec2> nodes = {{"Level/Kostka/Sides/Top", {0.5f, 0.5f}}};
  std::vector<std::string> asked;
  NodeViewportResolver resolve = [&](const std::string& path) -> std::optional<Vec2> {
    asked.push_back(path);
    auto it = nodes.find(path);
    if (it == nodes.end()) return std::nullopt;
    return it->second;
  };
  InputScriptPlayer player(Parse(R"({"events": [
    {"at": 0.1, "tap": {"node": "Level/Kostka/Sides/Top", "offset": [0.01, -0.1]}},
    {"at": 0.3, "drag": {"from": {"node": "Level/Kostka/Sides/Top"}, "to": {"node": "Level/Kostka/Sides/Gone"}, "duration": 0.1}}
  ]})"), kScreen);
  std::string error;
  ASSERT_TRUE(player.Advance(0.0, resolve, error));
  EXPECT_TRUE(asked.empty());  // nothing projected before its event
  nodes["Level/Kostka/Sides/Top"] = {0.25f, 0.75f};  // the node moved before the tap
  ASSERT_TRUE(player.Advance(0.1, resolve, error));
  ExpectAt(player.State(), true, {260, 325});
  ASSERT_TRUE(player.Advance(0.2, resolve, error));
  ExpectAt(player.State(), false, {260, 325});  // the release stays where the press was
  EXPECT_EQ(asked.size(), 1u);

  EXPECT_FALSE(player.Advance(0.3, resolve, error));
  EXPECT_EQ(error, R"(input.json: events[1].drag.to: no node "Level/Kostka/Sides/Gone")");
}

TEST(InputScript, PlayerStateDrivesTheInputEdges) {
  // The runner's wiring: each frame the player's state goes into the scripted backend before
  // the frame runs.
  World w;
  Input& in = w.Service<Input>();
  InputScriptPlayer player(Parse(R"({"events": [{"at": 0, "tap": [0.5, 0.5]}, {"at": 0, "key": "Escape"}]})"),
                           kScreen);
  const double step = 1.0 / 30.0;
  std::vector<std::string> seen;
  for (int frame = 0; frame < 3; ++frame) {
    std::string error;
    ASSERT_TRUE(player.Advance(frame * step, {}, error)) << error;
    in.Scripted()->SetState(player.State());
    w.Step(static_cast<float>(step));
    std::string line;
    if (in.PointerDown()) line += "down ";
    if (in.PointerUp()) line += "up ";
    if (in.GetKeyDown(Key::Escape)) line += "Escape-down ";
    if (in.GetKeyUp(Key::Escape)) line += "Escape-up ";
    seen.push_back(line);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"down Escape-down ", "up Escape-up ", ""}));
  EXPECT_TRUE(player.Done());
}
