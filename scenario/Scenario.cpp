// Scenario runs through the headless runner, and lookups in its state dumps.
#include "scenario/Scenario.h"

#include "platform/CommandLine.h"
#include "platform/headless/HeadlessRunner.h"
#include "scenario/LevelRun.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace scenario {

std::filesystem::path ContentRoot() { return QT_CONTENT_DIR; }

std::filesystem::path ScenarioScript(std::string_view fileName) {
  return std::filesystem::path(QT_SOURCE_DIR) / "tests/scenarios/scripts" / fileName;
}

// --- the dump ---

std::string Dump::ActiveScene() const { return json_.at("activeScene").at("name").get<std::string>(); }

int Dump::ActiveBuildIndex() const { return json_.at("activeScene").at("buildIndex").get<int>(); }

int Dump::Pref(std::string_view key, int fallback) const {
  const json& prefs = json_.at("prefs");
  auto it = prefs.find(std::string(key));
  return it == prefs.end() ? fallback : it->get<int>();
}

bool Dump::LevelSolved() const {
  const std::vector<const json*> controllers = NodesWith("GameManagerScript");
  if (controllers.empty()) return false;
  return ComponentFields(*controllers[0], "GameManagerScript")->value("isLevelSolved", false);
}

float Dump::TargetFrameRate() const { return json_.at("application").at("targetFrameRate").get<float>(); }

const json* Dump::Node(std::string_view path) const {
  for (const json& n : json_.at("nodes")) {
    if (n.at("path").get_ref<const std::string&>() == path) return &n;
  }
  return nullptr;
}

const json* Dump::NodeEndingWith(std::string_view suffix) const {
  for (const json& n : json_.at("nodes")) {
    const std::string& p = n.at("path").get_ref<const std::string&>();
    if (p == suffix) return &n;
    if (p.size() > suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        p[p.size() - suffix.size() - 1] == '/') {
      return &n;
    }
  }
  return nullptr;
}

std::vector<const json*> Dump::NodesWith(std::string_view type) const {
  std::vector<const json*> out;
  for (const json& n : json_.at("nodes")) {
    if (ComponentFields(n, type)) out.push_back(&n);
  }
  return out;
}

std::vector<const json*> Dump::Descendants(std::string_view path) const {
  std::vector<const json*> out;
  const std::string prefix = std::string(path) + "/";
  for (const json& n : json_.at("nodes")) {
    if (n.at("path").get_ref<const std::string&>().rfind(prefix, 0) == 0) out.push_back(&n);
  }
  return out;
}

const json* Dump::ComponentFields(const json& node, std::string_view type) {
  for (const json& c : node.at("components")) {
    if (c.at("type").get_ref<const std::string&>() == type) return &c.at("fields");
  }
  return nullptr;
}

const json* Dump::Fields(std::string_view path, std::string_view type) const {
  const json* n = Node(path);
  return n ? ComponentFields(*n, type) : nullptr;
}

namespace {
engine::Vec3 Vec(const json& j) { return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()}; }
}  // namespace

engine::Quat Dump::Rotation(const json& node) {
  const engine::Vec3 e = Vec(node.at("euler"));
  return engine::Euler(e.x, e.y, e.z);
}

engine::Quat Dump::LocalRotation(const json& node) {
  const engine::Vec3 e = Vec(node.at("localEuler"));
  return engine::Euler(e.x, e.y, e.z);
}

engine::Vec3 Dump::Position(const json& node) { return Vec(node.at("position")); }
engine::Vec3 Dump::LocalScale(const json& node) { return Vec(node.at("localScale")); }
engine::Vec3 Dump::LocalPosition(const json& node) { return Vec(node.at("localPosition")); }

std::vector<CueCall> Dump::Cues() const {
  std::vector<CueCall> out;
  for (const json& c : json_.at("audio")) {
    if (c.at("call") != "play") continue;
    out.push_back({c.at("cue").get<std::string>(), c.at("volume").get<float>(), c.at("pitch").get<float>(),
                   c.at("frame").get<long long>()});
  }
  return out;
}

std::vector<CueCall> Dump::PlayCues() const {
  std::vector<CueCall> out = Cues();
  std::erase_if(out, [](const CueCall& c) { return c.cue == "ANIMATE_LEVEL_IN_SHORT"; });
  return out;
}

std::vector<std::string> Dump::Log() const { return json_.at("log").get<std::vector<std::string>>(); }

// --- runs ---

ScenarioResult RunScenario(const ScenarioOptions& options) {
  ScenarioResult result;
  platform::TempDir temp("qt-scenario-");
  if (temp.Path().empty()) {
    result.err = "cannot make a temporary folder";
    return result;
  }
  const double shift = options.afterLevelStart ? LevelStartShift(options.scene) : 0.0;
  headless::RunOptions run;
  run.scene = options.scene;
  run.seconds = options.seconds + shift;
  run.screenWidth = options.screenWidth;
  run.screenHeight = options.screenHeight;
  run.contentRoot = options.contentRoot.empty() ? ContentRoot() : options.contentRoot;
  run.dataDir = (options.dataDir.empty() ? temp.Path() / "data" : options.dataDir).string();
  run.dumpFile = (temp.Path() / "dump.json").string();
  std::optional<json> events = options.events;
  if (!events && !options.input.empty() && shift > 0.0) {
    // A script file is read here so that its times can be moved.
    std::ifstream in(options.input);
    json script = json::parse(in, nullptr, false);
    if (script.is_object() && script.contains("events")) events = script["events"];
  }
  if (events) {
    if (shift > 0.0 && events->is_array()) {
      for (json& e : *events) {
        if (e.is_object() && e.contains("at") && e["at"].is_number()) e["at"] = e["at"].get<double>() + shift;
      }
    }
    const std::filesystem::path script = temp.Path() / "input.json";
    std::ofstream(script) << json{{"events", *events}}.dump(2);
    run.inputFile = script.string();
  } else if (!options.input.empty()) {
    run.inputFile = options.input.string();
  }

  std::ostringstream out, err;
  result.exitCode = headless::RunHeadless(run, out, err);
  result.out = out.str();
  result.err = err.str();
  std::ifstream dump(run.dumpFile);
  if (dump) {
    json d = json::parse(dump, nullptr, false);
    if (shift > 0.0 && d.is_object()) {
      // The dump counts from the same moment as the script: frames and times before it are negative.
      const long long frames = std::llround(shift / kStep);
      auto back = [&](json& o) {
        if (o.contains("frame") && o["frame"].is_number_integer()) o["frame"] = o["frame"].get<long long>() - frames;
        if (o.contains("time") && o["time"].is_number()) o["time"] = o["time"].get<double>() - shift;
      };
      back(d);
      if (d.contains("audio") && d["audio"].is_array()) {
        for (json& call : d["audio"]) back(call);
      }
    }
    result.dump = Dump(std::move(d));
  }
  return result;
}

bool HasLevelStart(const std::string& scene) {
  // A build-list name, or a scene file's path.
  const bool isFile = scene.size() > 5 && scene.compare(scene.size() - 5, 5, ".json") == 0;
  std::ifstream in(isFile ? std::filesystem::path(scene) : ContentRoot() / "scenes" / (scene + ".json"));
  if (!in) return false;
  const json doc = json::parse(in, nullptr, false);
  bool found = false;
  auto walk = [&](const json& nodes, auto&& self) -> void {
    if (!nodes.is_array()) return;
    for (const json& n : nodes) {
      if (!n.is_object()) continue;
      if (n.contains("components") && n["components"].is_array()) {
        for (const json& c : n["components"]) {
          // The logo scene's animator plays only a finish.
          const bool logo = c.is_object() && c.contains("fields") && c["fields"].is_object() &&
                            c["fields"].value("isLogoScene", false);
          found = found || (c.is_object() && c.value("type", "") == "LevelAnimator" && !logo);
        }
      }
      if (n.contains("children")) self(n["children"], self);
    }
  };
  if (doc.is_object() && doc.contains("nodes")) walk(doc["nodes"], walk);
  return found;
}

int PlayableAfterFrames(const std::string& scene) {
  // Measured once per scene and file contents: tests run the same level many times, and each
  // measurement plays its start in process.
  static std::mutex mutex;
  static std::map<std::string, int> measured;
  const bool isFile = scene.size() > 5 && scene.compare(scene.size() - 5, 5, ".json") == 0;
  std::ifstream in(isFile ? std::filesystem::path(scene) : ContentRoot() / "scenes" / (scene + ".json"));
  std::ostringstream text;
  text << in.rdbuf();
  const std::string key = scene + '\n' + text.str();
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = measured.find(key); it != measured.end()) return it->second;
  }
  LevelRun run;
  std::string error;
  int frames = 1;
  if (run.Start(scene, error)) frames = run.StepUntilPlayable(100000);
  std::lock_guard<std::mutex> lock(mutex);
  measured.emplace(key, frames);
  return frames;
}

double LevelStartShift(const std::string& scene) {
  if (!HasLevelStart(scene)) return 0.0;
  // A long start (many pieces) is measured: the level played in process until it is playable.
  const int frames = std::max(static_cast<int>(std::llround(kLevelStartSeconds / kStep)), PlayableAfterFrames(scene));
  return frames * kStep;
}

ScenarioResult RunEvents(const std::string& scene, const json& events, double seconds) {
  ScenarioOptions o;
  o.scene = scene;
  o.events = events;
  o.seconds = seconds;
  return RunScenario(o);
}

ScenarioResult RunEventsIn(const std::filesystem::path& contentRoot, const std::string& scene, const json& events,
                           double seconds) {
  ScenarioOptions o;
  o.scene = scene;
  o.events = events;
  o.seconds = seconds;
  o.contentRoot = contentRoot;
  return RunScenario(o);
}

ScenarioResult RunScript(const std::string& scene, std::string_view scriptFile, double seconds) {
  ScenarioOptions o;
  o.scene = scene;
  o.input = ScenarioScript(scriptFile);
  o.seconds = seconds;
  return RunScenario(o);
}

std::optional<engine::Vec2> ViewportOf(const std::string& scene, const std::string& nodePath, std::string& error) {
  LevelRun run;
  if (!run.Start(scene, error)) return std::nullopt;
  run.StepUntilPlayable();
  std::optional<engine::Vec2> v = run.ViewportOf(nodePath);
  if (!v) error = "no node " + nodePath + " (or no main camera) in " + scene;
  return v;
}

bool FinishPlayedOut(const Dump& dump, const std::string& level) {
  if (dump.ActiveScene() != level) return true;
  return dump.LevelSolved() && dump.ActiveBuildIndex() < 0 &&
         dump.Json().at("application").at("timeScale").get<float>() == 0.0f;
}

// --- expectations ---

std::string FacingOf(engine::Quat worldRotation) {
  const engine::Vec3 x = worldRotation * engine::Vec3{1, 0, 0};
  auto round1 = [](float f) { return std::round(f * 10.0f) / 10.0f; };
  const engine::Vec3 r{round1(x.x), round1(x.y), round1(x.z)};
  if (r == engine::Vec3{-1, 0, 0}) return "X_BACK";
  if (r == engine::Vec3{0, 0, -1}) return "Z_BACK";
  if (r == engine::Vec3{0, 1, 0}) return "Y_FRONT";
  return "BEHIND";
}

engine::Quat QuarterTurn(std::string_view axis) {
  if (axis == "Y_RIGHT") return engine::AngleAxis(-90, engine::vec3::up);
  if (axis == "Y_LEFT") return engine::AngleAxis(90, engine::vec3::up);
  if (axis == "X_UP") return engine::AngleAxis(90, engine::vec3::right);
  if (axis == "X_DOWN") return engine::AngleAxis(-90, engine::vec3::right);
  if (axis == "Z_UP") return engine::AngleAxis(-90, engine::vec3::forward);
  if (axis == "Z_DOWN") return engine::AngleAxis(90, engine::vec3::forward);
  throw std::invalid_argument("no rotation axis " + std::string(axis));
}

std::vector<std::string> StaleFacings(const Dump& dump) {
  std::vector<std::string> out;
  for (const json* n : dump.NodesWith("SideScript")) {
    const json& side = *Dump::ComponentFields(*n, "SideScript");
    const std::string stored = side.at("facingDirection").get<std::string>();
    const std::string pose = FacingOf(Dump::Rotation(*n));
    if (stored == pose) continue;
    out.push_back(n->at("path").get<std::string>() + ": stored " + stored + ", pose " + pose);
  }
  return out;
}

float AngleBetween(engine::Quat a, engine::Quat b) {
  const double dot = std::fabs(static_cast<double>(a.w) * b.w + static_cast<double>(a.x) * b.x +
                               static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z);
  return static_cast<float>(2.0 * std::acos(std::min(1.0, dot)) * 180.0 / 3.14159265358979323846);
}

json TouchEvents(engine::Vec2 start, double at, const std::vector<engine::Vec2>& offsets, int holdFrames) {
  auto point = [](engine::Vec2 p) { return json::array({p.x, p.y}); };
  auto time = [&](int frame) { return std::round((at + (frame - 0.5) * kStep) * 10000.0) / 10000.0; };
  json events = json::array();
  events.push_back({{"at", time(0)}, {"press", point(start)}});
  engine::Vec2 last = start;
  int frame = 0;
  for (engine::Vec2 o : offsets) {
    last = start + o;
    events.push_back({{"at", time(++frame)}, {"move", point(last)}});
  }
  frame += holdFrames;
  events.push_back({{"at", time(frame + 1)}, {"release", point(last)}});
  return events;
}

}  // namespace scenario
