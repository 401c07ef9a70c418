// Scenario runs: plays a level of the shipped content through the headless runner, in process,
// with an input script, and hands back the parsed state dump with lookups for nodes, components,
// poses, sound cues and stores. The scenario tests drive the game only through the real input
// path (scripted pointer and keys) and judge it only by what the dump shows. Part of the scenario
// library (qt_scenario) that the tests and the benchmarks share; it needs no test framework.
#pragma once

#include "engine/Math.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scenario {

using nlohmann::json;

// The shipped content folder and the folder of the scenario input scripts.
std::filesystem::path ContentRoot();
std::filesystem::path ScenarioScript(std::string_view fileName);

// One sound cue the game asked the audio manager to play.
struct CueCall {
  std::string cue;
  float volume = 0;
  float pitch = 0;
  long long frame = 0;
};

// A parsed state dump.
class Dump {
 public:
  Dump() = default;
  explicit Dump(json j) : json_(std::move(j)) {}

  const json& Json() const { return json_; }
  bool Empty() const { return json_.is_null(); }

  std::string ActiveScene() const;
  int ActiveBuildIndex() const;
  // The level controller's completion test has passed (its isLevelSolved field); false without a
  // level controller.
  bool LevelSolved() const;
  // A value of the preference store, or `fallback` when the key is missing.
  int Pref(std::string_view key, int fallback = -1) const;
  float TargetFrameRate() const;

  // The node with this dump path, or nullptr.
  const json* Node(std::string_view path) const;
  // The first node whose path ends with "/" + suffix (or is the suffix), or nullptr. Pivot nodes
  // that a turn inserts are roots named by number, so a turning node's path changes during a turn.
  const json* NodeEndingWith(std::string_view suffix) const;
  // Every node carrying a component of this type, in dump order.
  std::vector<const json*> NodesWith(std::string_view type) const;
  // Nodes whose path starts with `prefix` + "/" (the node's descendants).
  std::vector<const json*> Descendants(std::string_view path) const;

  // The fields of the first component of `type` on the node, or nullptr.
  static const json* ComponentFields(const json& node, std::string_view type);
  // The same by path; nullptr when the node or the component is missing.
  const json* Fields(std::string_view path, std::string_view type) const;

  // World pose of a node, from the dump's Euler angles and position.
  static engine::Quat Rotation(const json& node);
  static engine::Quat LocalRotation(const json& node);
  static engine::Vec3 Position(const json& node);
  static engine::Vec3 LocalScale(const json& node);
  static engine::Vec3 LocalPosition(const json& node);

  // The "play" calls of the audio log, in order.
  std::vector<CueCall> Cues() const;
  // The same without the cue of a level's start sequence (ANIMATE_LEVEL_IN_SHORT): the cues that
  // moves and presses played.
  std::vector<CueCall> PlayCues() const;
  // The log lines.
  std::vector<std::string> Log() const;

 private:
  json json_;
};

// A level scene (one with a level animator) starts with its start sequence: the lights fade up and
// the pieces grow in, and touches are ignored meanwhile. The levels of the content are playable
// this long after their first frame (a level with a longer start is measured, LevelStartShift).
inline constexpr double kLevelStartSeconds = 2.5;

struct ScenarioOptions {
  std::string scene;                     // a build-list name
  std::filesystem::path input;           // an input script file; empty: none
  std::optional<json> events;            // or the script's events inline (written to a file)
  double seconds = 2.0;                  // run time
  std::filesystem::path dataDir;         // where the stores live; empty: a fresh folder
  std::filesystem::path contentRoot;     // the content folder; empty: the shipped content
  int screenWidth = 1280;                // the screen size the camera and the pointer use
  int screenHeight = 720;
  // In a level scene, event times and the run time count from LevelStartShift(scene) after the
  // start (when the level is playable): the runner gets every "at" and `seconds` moved that much later,
  // and the dump's frame and time counts (its own and its audio calls') are moved back as much, so
  // that they count from the same moment (the level start's cue has a negative frame). False: all
  // count from the start, as the runner's own times do.
  bool afterLevelStart = true;
};

// Whether `scene` (a build-list name of the content, or a .json scene file) is a level with a
// start sequence.
bool HasLevelStart(const std::string& scene);
// The frames a level opened alone runs from its first frame until its start sequence is over
// (LevelRun::StepUntilPlayable), measured once per scene and file contents; 1 for a scene without
// a level start.
int PlayableAfterFrames(const std::string& scene);
// How much later RunScenario moves a run of `scene`: 0 for a scene without a level start, else
// kLevelStartSeconds, or the level's own start when that is longer (whole frames either way).
double LevelStartShift(const std::string& scene);

struct ScenarioResult {
  int exitCode = -1;
  std::string out;
  std::string err;
  Dump dump;
};

// Runs the game headless at the runner's default step (1/30 s) and returns its final dump; the
// dump file and, unless `dataDir` is given, the stores live in a fresh folder removed afterwards.
ScenarioResult RunScenario(const ScenarioOptions& options);
// Shorthands: a level with inline events, or with a script of tests/scenarios/scripts.
ScenarioResult RunEvents(const std::string& scene, const json& events, double seconds);
ScenarioResult RunScript(const std::string& scene, std::string_view scriptFile, double seconds);
// The same in another content folder (its own build list); empty `contentRoot`: the shipped one.
ScenarioResult RunEventsIn(const std::filesystem::path& contentRoot, const std::string& scene, const json& events,
                           double seconds);

// `level` was solved and its finish sequence has run to its end: the game has gone on to another
// scene, or, for a level opened outside the build list (no level follows it), `level` stays,
// solved, with time stopped for the scene change that does not come.
bool FinishPlayedOut(const Dump& dump, const std::string& level);

// --- expectations derived from geometry ---

// The wall a side with this world rotation faces: its local x axis rounded to one decimal and
// compared with the three walls the level camera sees (left (-1, 0, 0) "X_BACK", right
// (0, 0, -1) "Z_BACK", top (0, 1, 0) "Y_FRONT"); "BEHIND" for every other direction.
std::string FacingOf(engine::Quat worldRotation);

// A quarter turn about a rotation axis, in the axis's own sense, as a world rotation (throws
// std::invalid_argument for a name that is no rotation axis). Finger
// travel in a drag's first direction turns the pivot by -angle about up for Y_RIGHT, by +angle
// about right for X_UP and by -angle about forward for Z_UP, and counts negative for Y_LEFT,
// X_DOWN and Z_DOWN; the engine's positive angle turns clockwise seen from the axis's positive end.
engine::Quat QuarterTurn(std::string_view axis);

// Every side of the dump whose stored facing differs from the facing its pose gives, as
// "path: stored X, pose Y" lines; empty when all facings are up to date.
std::vector<std::string> StaleFacings(const Dump& dump);

// The angle between two rotations, degrees (0 .. 180).
float AngleBetween(engine::Quat a, engine::Quat b);

// Where a node of a level projects on the screen (viewport coordinates) after the level's first
// frame, through the level's main camera; nullopt with a message when the scene cannot be
// started or the node or the camera is missing.
std::optional<engine::Vec2> ViewportOf(const std::string& scene, const std::string& nodePath, std::string& error);

// Events of one touch: a press at `start` (viewport) at time `at`, then one pointer position per
// frame at start + each offset, then, after `holdFrames` more frames, the release at the last
// point. Each event is placed half a frame before its frame starts, so it falls into that frame.
json TouchEvents(engine::Vec2 start, double at, const std::vector<engine::Vec2>& offsets, int holdFrames = 0);

// The runner's fixed step.
inline constexpr double kStep = 1.0 / 30.0;

}  // namespace scenario
