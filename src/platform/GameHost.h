// Sets a world up to play the game: component types, content (build list, level list, scene
// files), stores, random seed, screen size and the input hooks. The headless runner and the
// desktop front end share it, so both run the same game code.
#pragma once

#include "engine/World.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

struct HostConfig {
  std::filesystem::path contentRoot;  // holds build.json, levels.json, scenes/, prefabs/
  std::filesystem::path dataDir;      // where the two stores live
  std::uint32_t seed = 1;
  int screenWidth = 1280;
  int screenHeight = 720;
  // Receives "cannot save progress in <folder>: <reason>" once, at the first failed save
  // (StoreService::SetSaveProblemHandler); the front ends print it on standard error.
  std::function<void(const std::string&)> onSaveProblem;
};

class GameHost {
 public:
  explicit GameHost(HostConfig config);

  engine::World& GetWorld() { return world_; }
  const HostConfig& Config() const { return config_; }

  // Reads the build and level lists and installs the scene builder. False with a message
  // naming the file (and the place in it) on failure.
  bool LoadContent(std::string& error);

  // Starts the game: at build index 0, or, when `scene` is given (a build-list name or a scene
  // file), in that scene as a booted game would be, with the boot component present and
  // surviving scene changes. False with a message when the scene cannot be loaded.
  bool Start(const std::string& scene, std::string& error);

  // True when `scene` names a scene Start can load: a build-list name, a scene file in the
  // content's scenes folder, or a .json file. Otherwise false with a message naming what was
  // given and why it was refused ("level.txt: not a .json scene file", "maps: is a folder, not a
  // scene file", "nope: no such file or scene name"). Call after LoadContent.
  bool CheckSceneArgument(const std::string& scene, std::string& error) const;

  // Sets the screen size the cameras, the pointer and the interface use.
  void SetScreenSize(int width, int height);

  // Viewport point of a node given by its dump path, through the main camera; false when the
  // node or the camera is missing.
  bool NodeViewportPoint(const std::string& path, engine::Vec2& out) const;

 private:
  HostConfig config_;
  engine::World world_;
};

// The folder holding the running executable (from /proc/self/exe, else `argv0` made absolute);
// empty when neither tells.
std::filesystem::path ExecutableDir(const char* argv0);

// The content folder (build.json, levels.json, scenes/ ...): $QUARTERTURN_CONTENT_DIR when set;
// else `exeDir`/content when it holds a build.json (the build tree links the source content
// there; an unpacked folder may carry it); else `exeDir`/`installed`, the installed layout
// (`installed` is relative to the executable's folder, e.g. "../share/quarterturn/content"),
// returned even when missing so that the load error names where the game looked. Never the
// working folder.
std::filesystem::path FindContentRoot(const std::filesystem::path& exeDir, const std::filesystem::path& installed);

}  // namespace platform
