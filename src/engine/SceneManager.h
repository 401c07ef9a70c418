// Scene management of a world: the build list, single and additive loads, the active scene, the
// survivors' scene (nodes that outlive single loads) and the holder scenes of templates.
//
// Reached through the world (World::Scenes(), or the World members of the same names, which
// forward here). Loads asked for during a frame happen at its end (World::Step); LoadSceneNow
// loads at once.
#pragma once

#include "engine/Scene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Node;
class World;

// Builds a scene's content into `scene` (which is not live yet). Returns false with a message
// on failure; the half-built scene is then thrown away.
using SceneBuilder = std::function<bool(World& world, Scene& scene, std::string& error)>;

class SceneManager {
 public:
  explicit SceneManager(World& world);
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  void SetBuildList(std::vector<std::string> sceneNames);
  const std::vector<std::string>& BuildList() const { return buildList_; }
  int SceneCountInBuildSettings() const { return static_cast<int>(buildList_.size()); }
  int BuildIndexOf(std::string_view name) const;
  void SetSceneBuilder(SceneBuilder builder) { builder_ = std::move(builder); }

  // Single load: at the end of this frame every loaded scene is unloaded (survivors stay) and
  // the new one becomes active. Time since level load restarts at 0.
  void LoadScene(int buildIndex);
  void LoadScene(std::string_view name);
  // Additive asynchronous load; the active scene does not change.
  std::shared_ptr<AsyncOperation> LoadSceneAsyncAdditive(int buildIndex);
  std::shared_ptr<AsyncOperation> LoadSceneAsyncAdditive(std::string_view name);
  // Loads a scene right now with the builder (used at start-up and by tools). False on error.
  // A single load is not legal from inside a call of a component it would destroy (refused).
  bool LoadSceneNow(int buildIndex, bool additive, std::string* error = nullptr);
  bool LoadSceneNow(std::string_view name, int buildIndex, bool additive, std::string* error = nullptr);

  Scene* ActiveScene() const { return activeScene_; }
  void SetActiveScene(Scene* scene) { activeScene_ = scene; }
  // The active scene, made (empty, "Untitled") when nothing is loaded yet.
  Scene& EnsureActiveScene();
  // Loaded scenes in load order, the survivors' scene last when it holds nodes.
  std::vector<Scene*> LoadedScenes() const;
  Scene& SurvivorScene() { return *survivors_; }
  // A non-live scene for templates (prefabs), never listed as loaded.
  Scene& CreateHolderScene(std::string name);
  // Marks a root node (or the root of a node) to survive single scene loads.
  void DontDestroyOnLoad(Node* node);

  // --- for the world ---
  // The loads asked for (end of frame).
  void ApplyPendingLoads();
  // Drops every scene without any calls (the world is going away).
  void DropAll();

 private:
  Scene* BuildScene(std::string_view name, int buildIndex, std::string* error);
  void GoLive(Scene& scene);
  void UnloadScene(Scene& scene);
  std::uint64_t AsyncReadyFrame() const;

  World& world_;
  std::vector<std::string> buildList_;
  SceneBuilder builder_;
  std::vector<std::unique_ptr<Scene>> scenes_;   // loaded, in load order
  std::unique_ptr<Scene> survivors_;              // don't-destroy-on-load nodes
  std::vector<std::unique_ptr<Scene>> holders_;   // prefab templates
  Scene* activeScene_ = nullptr;
  struct PendingLoad {
    int buildIndex;
    std::string name;
    bool additive;
    std::shared_ptr<AsyncOperation> op;
    std::uint64_t notBeforeFrame;
  };
  std::vector<PendingLoad> pendingLoads_;
};

}  // namespace engine
