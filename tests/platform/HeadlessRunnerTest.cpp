// The headless runner end to end: options, exit codes, input-script playback and state dumps,
// on a small content folder written by the test.
#include "engine/ComponentRegistry.h"
#include "engine/Input.h"
#include "engine/StoreService.h"
#include "platform/CommandLine.h"
#include "platform/headless/HeadlessRunner.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <cstdio>
#include <sys/wait.h>
#include <sstream>

using namespace engine;
using nlohmann::json;

namespace {

// Records what the primary pointer did, in pixels, as fields the dump shows.
class PointerProbe : public Component {
  QT_COMPONENT(PointerProbe)
 public:
  Vec3 downAt{-1, -1, -1};
  Vec3 upAt{-1, -1, -1};
  int heldFrames = 0;
  int downFrame = -1;
  int upFrame = -1;
  int escapes = 0;
  void Fields(FieldVisitor& v) override {
    Field(v, "downAt", downAt);
    Field(v, "upAt", upAt);
    Field(v, "heldFrames", heldFrames);
    Field(v, "downFrame", downFrame);
    Field(v, "upFrame", upFrame);
    Field(v, "escapes", escapes);
  }
  void Update() override {
    auto& in = GetWorld()->Service<Input>();
    int frame = static_cast<int>(GetWorld()->GetTime().frameCount);
    if (in.PointerDown()) {
      downAt = in.PointerPosition();
      downFrame = frame;
    }
    if (in.PointerHeld()) ++heldFrames;
    if (in.PointerUp()) {
      upAt = in.PointerPosition();
      upFrame = frame;
    }
    if (in.GetKeyDown(Key::Escape)) ++escapes;
  }
};

// From its second frame on, finds its data folder replaced by a file (as when the disk goes
// away) and keeps writing progress.
class DataFolderLoser : public Component {
  QT_COMPONENT(DataFolderLoser)
 public:
  void Update() override {
    auto& stores = GetWorld()->Service<StoreService>();
    const int frame = static_cast<int>(GetWorld()->GetTime().frameCount);
    if (frame == 1) {
      std::filesystem::remove_all(stores.DataDir());
      std::ofstream(stores.DataDir()) << "a file where the folder was";
    }
    stores.Prefs().SetInt("frame", frame);
    stores.Settings().SetInt("frame", frame);
  }
};

void Write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// A content folder with two scenes: "probe" (a camera, the probe, a target node) and "other".
struct Content {
  testsupport::TempFolder dir;
  Content() {
    ComponentRegistry::Instance().Register<PointerProbe>();
    ComponentRegistry::Instance().Register<DataFolderLoser>();
    Write(dir.path() / "build.json", R"({"format": 1, "scenes": ["probe", "other"]})");
    Write(dir.path() / "levels.json", R"({"format": 1, "levels": ["probe", "other"]})");
    Write(dir.path() / "scenes/probe.json", R"({
      "format": 1, "name": "probe",
      "nodes": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
         "components": [{"type": "Camera", "fields": {"orthographic": true, "orthographicSize": 5}}]},
        {"name": "Probe", "components": [{"type": "PointerProbe"}]},
        {"name": "Level", "children": [{"name": "Target", "position": [4.4444447, 2.5, 0]},
                                        {"name": "Target", "position": [0, 0, 0]}]}
      ]})");
    Write(dir.path() / "scenes/other.json", R"({"format": 1, "name": "other", "nodes": [{"name": "Lonely"}]})");
    Write(dir.path() / "scenes/loser.json",
          R"({"format": 1, "name": "loser", "nodes": [{"name": "Loser", "components": [{"type": "DataFolderLoser"}]}]})");
  }
  std::filesystem::path Root() const { return dir.path(); }
};

struct RunResult {
  int code = -1;
  std::string out, err;
  json dump;
};

RunResult RunGame(const Content& content, std::vector<std::string> args, const std::string& script = "") {
  testsupport::TempFolder work;
  if (!script.empty()) {
    Write(work.path() / "input.json", script);
    args.insert(args.end(), {"--input", (work.path() / "input.json").string()});
  }
  std::filesystem::path dumpFile = work.path() / "dump.json";
  args.insert(args.end(), {"--dump", dumpFile.string()});
  headless::RunOptions o;
  o.contentRoot = content.Root();
  RunResult r;
  std::string error;
  if (!headless::ParseRunOptions(args, o, error)) {
    r.code = 2;
    r.err = error;
    return r;
  }
  std::ostringstream out, err;
  r.code = headless::RunHeadless(o, out, err);
  r.out = out.str();
  r.err = err.str();
  if (std::filesystem::exists(dumpFile)) r.dump = json::parse(std::ifstream(dumpFile));
  return r;
}

const json* FindNode(const json& dump, const std::string& path) {
  for (const auto& n : dump["nodes"]) {
    if (n["path"] == path) return &n;
  }
  return nullptr;
}

json ProbeFields(const json& dump) {
  const json* n = FindNode(dump, "Probe");
  if (!n) return {};
  return (*n)["components"][0]["fields"];
}

}  // namespace

TEST(HeadlessRunner, OptionsAreCheckedBeforeAnythingRuns) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // part of the error, or nullptr when valid
  } cases[] = {
      {{"--frames", "12"}, nullptr},
      {{"--seconds", "0.5", "--dt", "0.02"}, nullptr},
      {{"--screen", "800x600", "--seed", "7"}, nullptr},
      {{"--headless", "--dump", "-"}, nullptr},
      {{"--frames"}, "--frames: missing value"},
      {{"--frames", "-3"}, "--frames"},
      {{"--dt", "0"}, "--dt"},
      {{"--screen", "800"}, "--screen"},
      {{"--seed", "x"}, "--seed"},
      {{"--bogus"}, "--bogus: unknown option"},
      {{"--dump", ""}, "--dump: empty value"},
      {{"--data-dir", ""}, "--data-dir: empty value"},
      {{"--input", ""}, "--input: empty value"},
      {{"--dump", "--frames", "3"}, "--dump: missing value"},
      {{"--mute"}, "--mute: not used with --headless"},
      // Runs longer than a billion frames are refused rather than overflowing the frame count.
      {{"--seconds", "33333333.3"}, nullptr},
      {{"--frames", "1000000000"}, nullptr},
      {{"--frames", "1000000001"}, "--frames: out of range (0 to 1000000000)"},
      {{"--seconds", "3e17"}, "--seconds: too long a run: 3e17 s"},
      {{"--seconds", "3.1e17"}, "--seconds: too long a run: 3.1e17 s"},
      {{"--seconds", "1e20"}, "--seconds: too long a run"},
      {{"--seconds", "1e300", "--dt", "1e-300"}, "--seconds: too long a run"},
      {{"--dt", "1e-9"}, "--dt: too long a run: 10"},
      {{"--dt", "1e-9", "--frames", "5"}, nullptr},
  };
  for (const auto& c : cases) {
    headless::RunOptions o;
    std::string error;
    bool ok = headless::ParseRunOptions(c.args, o, error);
    EXPECT_EQ(ok, c.message == nullptr) << c.args[0];
    if (c.message) {
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
  }
  headless::RunOptions o;
  EXPECT_EQ(headless::FrameBudget(o), 300);  // 10 s at 1/30 when neither is given
  o.seconds = 0.5;
  o.dt = 0.02;
  EXPECT_EQ(headless::FrameBudget(o), 25);
  o.frames = 4;
  EXPECT_EQ(headless::FrameBudget(o), 4);
  o.frames.reset();
  o.seconds = 3.1e17;
  o.dt = 1.0 / 30.0;
  EXPECT_EQ(headless::FrameBudget(o), platform::kMaxRunFrames);  // never wraps, even unchecked
}

TEST(HeadlessRunner, DumpHoldsTheContractFields) {
  Content content;
  RunResult r = RunGame(content, {"--scene", "probe", "--frames", "9", "--screen", "640x480"});
  ASSERT_EQ(r.code, 0) << r.err;
  const json& d = r.dump;
  EXPECT_EQ(d["frame"], 9);
  EXPECT_NEAR(d["time"].get<double>(), 9.0 / 30.0, 1e-5);
  EXPECT_EQ(d["activeScene"]["name"], "probe");
  EXPECT_EQ(d["activeScene"]["buildIndex"], 0);
  for (const char* key : {"scenes", "application", "nodes", "prefs", "settings", "audio", "log"}) {
    EXPECT_TRUE(d.contains(key)) << key;
  }
  EXPECT_EQ(d["application"]["quitRequested"], false);
  // Repeated sibling names get #2, parents come before children, survivors are listed too.
  ASSERT_NE(FindNode(d, "Level/Target"), nullptr);
  ASSERT_NE(FindNode(d, "Level/Target#2"), nullptr);
  EXPECT_NE(FindNode(d, "Bootstrap"), nullptr);
  std::vector<std::string> paths;
  for (const auto& n : d["nodes"]) paths.push_back(n["path"]);
  auto pos = [&](const std::string& p) { return std::find(paths.begin(), paths.end(), p) - paths.begin(); };
  EXPECT_LT(pos("Level"), pos("Level/Target"));
  const json* t = FindNode(d, "Level/Target");
  EXPECT_NEAR((*t)["position"][0].get<double>(), 4.4444447, 1e-6);
}

TEST(HeadlessRunner, ScriptedPressDragReleaseReachesTheGame) {
  Content content;
  // 1280x720: viewport (0.25, 0.5) is pixel (320, 360). The node Level/Target sits at
  // viewport (0.75, 0.75) through the camera (half height 5, half width 8.888...).
  RunResult r = RunGame(content, {"--scene", "probe", "--frames", "40"}, R"({"events": [
      {"at": 0.1, "press": [0.25, 0.5]},
      {"at": 0.2, "drag": {"from": [0.25, 0.5], "to": {"node": "Level/Target", "offset": [0.0, -0.25]}, "duration": 0.3}},
      {"at": 1.0, "key": "Escape"}
    ]})");
  ASSERT_EQ(r.code, 0) << r.err;
  json f = ProbeFields(r.dump);
  // The press at 0.1 s lands in frame 4, the first to start at or after 0.1 s; the drag's own
  // press finds the pointer already down, so there is no second down edge.
  EXPECT_EQ(f["downFrame"], 4);
  EXPECT_NEAR(f["downAt"][0].get<double>(), 320, 1e-3);
  EXPECT_NEAR(f["downAt"][1].get<double>(), 360, 1e-3);
  // The drag reaches the node's point (0.75, 0.5) after 0.3 s and releases a frame later.
  EXPECT_NEAR(f["upAt"][0].get<double>(), 960, 0.5);
  EXPECT_NEAR(f["upAt"][1].get<double>(), 360, 0.5);
  EXPECT_EQ(f["upFrame"], 17);
  EXPECT_EQ(f["escapes"], 1);
}

// An interface element named in a script stands for the centre of its rectangle on screen,
// wherever the cameras look.
TEST(HeadlessRunner, ScriptPointsOnInterfaceElementsAreTheCentresOfTheirRectangles) {
  Content content;
  Write(content.Root() / "scenes/panel.json", R"({
      "format": 1, "name": "panel",
      "nodes": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [3, 0, -10],
         "components": [{"type": "Camera", "fields": {"orthographic": true, "orthographicSize": 5}}]},
        {"name": "Probe", "components": [{"type": "PointerProbe"}]},
        {"name": "Hud", "position": [50, 50, 50], "components": [{"type": "Canvas"}], "children": [
          {"name": "Corner", "components": [
            {"type": "UiRect", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                                          "anchoredPosition": [-10, -20], "sizeDelta": [100, 40]}},
            {"type": "Image"}]}]}
      ]})");
  RunResult r = RunGame(content, {"--scene", (content.Root() / "scenes/panel.json").string(), "--frames", "12"},
                        R"({"events": [
      {"at": 0.1, "press": {"node": "Hud/Corner"}},
      {"at": 0.2, "release": {"node": "Hud/Corner", "offset": [-0.5, -0.5]}}
    ]})");
  ASSERT_EQ(r.code, 0) << r.err;
  json f = ProbeFields(r.dump);
  // 1280x720: the rectangle spans x 1170..1270 and y 660..700.
  EXPECT_NEAR(f["downAt"][0].get<double>(), 1220, 1e-3);
  EXPECT_NEAR(f["downAt"][1].get<double>(), 680, 1e-3);
  EXPECT_NEAR(f["upAt"][0].get<double>(), 1220 - 640, 1e-3);
  EXPECT_NEAR(f["upAt"][1].get<double>(), 680 - 360, 1e-3);
}

// A scene file given by its path keeps the build index of the build-list scene it is; a copy of
// it elsewhere is a scene outside the build.
TEST(HeadlessRunner, SceneFileOfTheBuildListKeepsItsBuildIndex) {
  Content content;
  testsupport::TempFolder elsewhere;
  std::filesystem::copy_file(content.Root() / "scenes/other.json", elsewhere.path() / "other.json");
  const std::string spelled = (content.Root() / "scenes/../scenes/other.json").string();
  struct Case {
    std::string scene;
    int buildIndex;
  } cases[] = {{"other", 1}, {spelled, 1}, {(elsewhere.path() / "other.json").string(), -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    RunResult r = RunGame(content, {"--scene", c.scene, "--frames", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.dump["activeScene"]["buildIndex"], c.buildIndex);
  }
}

TEST(HeadlessRunner, BadContentAndScriptsExitWithTwoNamingTheFile) {
  Content content;
  Write(content.Root() / "scenes/broken.json", R"({"format": 1, "nodes": [{"name": "A", "components": [{"type": "Nope"}]}]})");
  Write(content.Root() / "level.txt", R"({"format": 1, "name": "txt", "nodes": []})");
  std::filesystem::create_directories(content.Root() / "odd.json");
  struct Case {
    std::vector<std::string> args;
    std::string script;
    std::vector<std::string> expect;  // pieces of the message
    std::string absent = {};          // a file nobody named
  } cases[] = {
      {{"--scene", "missing"}, "", {"missing: no such file or scene name"}},
      {{"--scene", (content.Root() / "level.txt").string()}, "", {"level.txt: not a .json scene file"}, "level.txt.json"},
      {{"--scene", (content.Root() / "scenes").string()}, "", {"scenes: is a folder"}, "scenes.json"},
      {{"--scene", (content.Root() / "scenes/gone.json").string()}, "", {"gone.json: no such file"}},
      {{"--scene", (content.Root() / "odd.json").string()}, "", {"odd.json: is a folder"}},
      {{"--scene", (content.Root() / "scenes/broken.json").string()}, "", {"broken.json", "nodes[0].components[0]"}},
      {{"--scene", "broken"}, "", {"broken.json", "nodes[0].components[0]"}},  // in scenes/, not in the build list
      {{"--scene", "probe"}, "{\"events\": [{\"at\": 0, \"swipe\": [0, 0]}]}", {"events[0]"}},
      {{"--scene", "probe"}, "not json", {"input.json"}},
      {{"--scene", "probe"}, R"({"events": [{"at": 0, "tap": {"node": "Level/Nope"}}]})", {"events[0]", "Level/Nope"}},
  };
  for (const auto& c : cases) {
    RunResult r = RunGame(content, c.args, c.script);
    EXPECT_EQ(r.code, 2) << c.args[1];
    for (const auto& piece : c.expect) EXPECT_NE(r.err.find(piece), std::string::npos) << r.err;
    if (!c.absent.empty()) {
      EXPECT_EQ(r.err.find(c.absent), std::string::npos) << r.err;
    }
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;  // one line
  }
}

TEST(HeadlessRunner, TheSameRunGivesTheSameDump) {
  Content content;
  const std::string script = R"({"events": [{"at": 0.0, "drag": {"from": [0.1, 0.1], "to": [0.9, 0.8], "duration": 0.5}}]})";
  RunResult a = RunGame(content, {"--scene", "probe", "--frames", "30"}, script);
  RunResult b = RunGame(content, {"--scene", "probe", "--frames", "30"}, script);
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(a.dump, b.dump);
}

TEST(HeadlessRunner, StoresLiveInTheDataFolder) {
  Content content;
  testsupport::TempFolder data;
  RunResult r = RunGame(content, {"--scene", "probe", "--frames", "2", "--data-dir", (data.path() / "saves").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_directory(data.path() / "saves"));
  EXPECT_TRUE(r.dump["prefs"].is_object());
  EXPECT_TRUE(r.dump["settings"].is_object());
}

TEST(HeadlessRunner, ALostDataFolderIsReportedOnceAndTheRunGoesOn) {
  Content content;
  testsupport::TempFolder data;
  const auto saves = data.path() / "saves";
  RunResult r = RunGame(content, {"--scene", "loser", "--frames", "10", "--data-dir", saves.string()});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "quarterturn: cannot save progress in " + saves.string() + ": Not a directory\n");
  EXPECT_EQ(r.dump["prefs"]["frame"], r.dump["frame"]);  // kept in memory
}

namespace {
std::filesystem::path GameBinary() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "quarterturn";
}

// Runs the game binary with `args`; returns its exit status and standard output.
int RunBinary(const std::string& args, std::string& out) {
  std::string cmd = "'" + GameBinary().string() + "' " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(HeadlessRunner, TheExecutableSpeaksTheCommandLine) {
  ASSERT_TRUE(std::filesystem::exists(GameBinary())) << GameBinary();
  Content content;
  const std::string env = "QUARTERTURN_CONTENT_DIR='" + content.Root().string() + "' ";
  std::string out;
  EXPECT_EQ(RunBinary("--headless --version", out), 0);
  EXPECT_NE(out.find("quarterturn"), std::string::npos);
  out.clear();
  EXPECT_EQ(RunBinary("--headless --help", out), 0);
  EXPECT_NE(out.find("--dump"), std::string::npos);
  EXPECT_EQ(RunBinary("--headless --frames nope", out), 2);
  EXPECT_EQ(RunBinary("--headless --wat", out), 2);
  out.clear();
  std::string cmd = "--headless --scene other --frames 3 --dump -";  // the probe type lives in the tests only
  std::string full = "env " + env + "'" + GameBinary().string() + "' " + cmd + " 2>/dev/null";
  FILE* p = popen(full.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  json dump = json::parse(out);
  EXPECT_EQ(dump["frame"], 3);
  EXPECT_EQ(dump["activeScene"]["name"], "other");
}
