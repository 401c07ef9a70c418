// Scene: root nodes and lookups.
#include "engine/Scene.h"

#include "engine/Node.h"

namespace engine {

Scene::Scene(World& world, std::string name, int buildIndex)
    : world_(world), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() { roots_.clear(); }

Node* Scene::FindRoot(std::string_view name) const {
  for (auto& r : roots_) {
    if (r->Name() == name) return r.get();
  }
  return nullptr;
}

Node* Scene::Find(std::string_view path) const {
  auto slash = path.find('/');
  Node* root = FindRoot(path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  return root->Find(path.substr(slash + 1));
}

}  // namespace engine
