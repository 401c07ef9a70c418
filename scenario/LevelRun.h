// A level of the content played in process, frame by frame: started as a booted game would start
// it, in a data folder of its own, with the pointer set directly in viewport coordinates. The
// benchmarks and the scenario checks that need the live world (not only a final dump) use it.
#pragma once

#include "engine/Math.h"
#include "platform/CommandLine.h"
#include "platform/GameHost.h"
#include "scenario/Scenario.h"

#include <filesystem>
#include <optional>
#include <string>

namespace engine {
class ScriptedInputBackend;
class World;
struct RawInput;
}  // namespace engine

namespace scenario {

// The headless runner's default screen.
inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 720;

class LevelRun {
 public:
  // A game host over `contentRoot` (the shipped content when empty) with a fresh data folder,
  // removed with the run. Nothing is loaded until Start.
  explicit LevelRun(std::filesystem::path contentRoot = {});
  LevelRun(const LevelRun&) = delete;
  LevelRun& operator=(const LevelRun&) = delete;

  // Reads the content lists and opens `scene` (a build-list name or a scene file) as a booted
  // game would; no frame runs yet. False with a message naming the file on failure.
  bool Start(const std::string& scene, std::string& error);

  engine::World& World() { return host_.GetWorld(); }
  // The run's own folder, removed with the run (the stores live in it): a place for generated
  // levels.
  const std::filesystem::path& Folder() const { return data_.Path(); }
  platform::GameHost& Host() { return host_; }

  // Runs `frames` frames of kStep seconds.
  void Step(int frames = 1);
  // Runs the level's first frame and then frames until its start sequence is over (the level
  // animator no longer locks input), at most `maxFrames` in all; a scene without a level animator
  // runs its first frame only. Returns the frames run.
  int StepUntilPlayable(int maxFrames = 300);

  // Where a node (by its dump path) projects through the main camera, in viewport coordinates;
  // nullopt when the node or the camera is missing.
  std::optional<engine::Vec2> ViewportOf(const std::string& path) const;

  // The primary pointer for the next frames: held down or not, at a viewport point.
  void Pointer(bool down, engine::Vec2 viewport);
  // The whole input state for the next frames (pixels), as an input script player gives it.
  void SetInput(const engine::RawInput& state);

 private:
  platform::TempDir data_;
  platform::GameHost host_;
  engine::ScriptedInputBackend* input_ = nullptr;
};

}  // namespace scenario
