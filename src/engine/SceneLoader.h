// Scene and prefab files (JSON, see docs/scene-format.md). The build list and the level list are
// read beside the level list service (engine/LevelList.h).
//
// Loading is all-or-nothing: a file is built into a scene that is not live yet, references are
// resolved once the whole file exists, and on any fault the nodes built so far are removed again,
// so nothing of the file is registered, woken or left behind. Every error reads
// "file: json.path: message", the file named relative to the content root.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/World.h"

namespace engine {

class SceneLoader {
 public:
  // `contentRoot` holds scenes/NAME.json and prefabs/NAME.json.
  explicit SceneLoader(std::filesystem::path contentRoot);

  const std::filesystem::path& ContentRoot() const { return root_; }

  // Builds the scene file at `path` into `scene`, which must not be live. On failure `error`
  // is set and `scene` holds exactly what it held before.
  bool LoadSceneFile(World& world, Scene& scene, const std::filesystem::path& path, std::string& error) const;
  // The same from text already in memory; `fileLabel` names it in messages.
  bool LoadSceneText(World& world, Scene& scene, std::string_view text, const std::string& fileLabel,
                     std::string& error) const;
  // The template of a prefab: one registered in the world's AssetCatalog, else built on first
  // use from prefabs/NAME.json under the content root into a holder scene of the world (never
  // live) and registered there. Instances are World::Instantiate copies of it. nullptr with an
  // error when it cannot be built.
  Node* LoadPrefab(World& world, std::string_view name, std::string& error) const;

  // The scene file for a build-list name (scenes/NAME.json), or the argument itself when it
  // already names a file (ends in ".json").
  std::filesystem::path ScenePath(std::string_view nameOrPath) const;
  // How messages name a file: relative to the content root when inside it.
  std::string FileLabel(const std::filesystem::path& path) const;

 private:
  std::filesystem::path root_;
};

// A scene builder for World::SetSceneBuilder: the scene's name is a build-list name, mapped to
// contentRoot/scenes/NAME.json, or a path to a scene file.
SceneBuilder MakeSceneBuilder(std::filesystem::path contentRoot);

}  // namespace engine
