// A scene: a named set of root nodes, loaded by build index or name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Node;
class World;

class Scene {
 public:
  Scene(World& world, std::string name, int buildIndex);
  ~Scene();

  const std::string& Name() const { return name_; }
  int BuildIndex() const { return buildIndex_; }
  World& GetWorld() const { return world_; }
  // A live scene runs its components; holder scenes (prefab templates) never do.
  bool IsLive() const { return live_; }

  const std::vector<std::unique_ptr<Node>>& Roots() const { return roots_; }
  Node* FindRoot(std::string_view name) const;
  // A node by '/'-separated path from a root name ("Level/Kostka/Sides").
  Node* Find(std::string_view path) const;

 private:
  friend class World;
  friend class SceneManager;
  friend class Node;
  World& world_;
  std::string name_;
  int buildIndex_;
  bool live_ = false;
  std::vector<std::unique_ptr<Node>> roots_;
};

// Polled handle of an additive asynchronous load. isDone becomes true once the scene is loaded
// and its creation calls have run; it is never true in the frame that asked for the load.
struct AsyncOperation {
  bool isDone = false;
  float progress = 0.0f;
  bool failed = false;
  std::string error;
};

}  // namespace engine
