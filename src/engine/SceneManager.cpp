// Scene management: the build list, single and additive loads, the active scene, the survivors'
// scene and the template holders.
#include "engine/SceneManager.h"

#include "engine/Assert.h"
#include "engine/GuardedCall.h"
#include "engine/Node.h"
#include "engine/World.h"

#include <algorithm>

namespace engine {

SceneManager::SceneManager(World& world) : world_(world) {
  survivors_ = std::make_unique<Scene>(world_, "DontDestroyOnLoad", -1);
  survivors_->live_ = true;
}

SceneManager::~SceneManager() { DropAll(); }

void SceneManager::DropAll() {
  scenes_.clear();
  activeScene_ = nullptr;
  if (survivors_) survivors_->roots_.clear();
  holders_.clear();
}

Scene& SceneManager::EnsureActiveScene() {
  if (!activeScene_) {
    // Nothing loaded yet: start an empty scene so new nodes have a home.
    auto scene = std::make_unique<Scene>(world_, "Untitled", -1);
    scene->live_ = true;
    activeScene_ = scene.get();
    scenes_.push_back(std::move(scene));
  }
  return *activeScene_;
}

void SceneManager::DontDestroyOnLoad(Node* node) {
  if (!node) return;
  Node* root = node->Root();
  if (root->scene_ == survivors_.get()) {
    root->dontDestroyOnLoad_ = true;
    return;
  }
  Scene* from = root->scene_;
  auto& list = from->roots_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == root) {
      survivors_->roots_.push_back(std::move(*it));
      list.erase(it);
      break;
    }
  }
  root->SetSceneRecursive(survivors_.get());
  root->dontDestroyOnLoad_ = true;
}

void SceneManager::SetBuildList(std::vector<std::string> sceneNames) { buildList_ = std::move(sceneNames); }

int SceneManager::BuildIndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < buildList_.size(); ++i) {
    if (buildList_[i] == name) return static_cast<int>(i);
  }
  return -1;
}

void SceneManager::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= SceneCountInBuildSettings()) {
    world_.Log("scene index " + std::to_string(buildIndex) + " is not in the build list");
    return;
  }
  pendingLoads_.push_back({buildIndex, buildList_[buildIndex], false, nullptr, 0});
}

void SceneManager::LoadScene(std::string_view name) {
  int index = BuildIndexOf(name);
  pendingLoads_.push_back({index, std::string(name), false, nullptr, 0});
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsyncAdditive(int buildIndex) {
  auto op = std::make_shared<AsyncOperation>();
  if (buildIndex < 0 || buildIndex >= SceneCountInBuildSettings()) {
    op->failed = true;
    op->error = "scene index " + std::to_string(buildIndex) + " is not in the build list";
    world_.Log(op->error);
    return op;
  }
  pendingLoads_.push_back({buildIndex, buildList_[buildIndex], true, op, AsyncReadyFrame()});
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsyncAdditive(std::string_view name) {
  int index = BuildIndexOf(name);
  auto op = std::make_shared<AsyncOperation>();
  pendingLoads_.push_back({index, std::string(name), true, op, AsyncReadyFrame()});
  return op;
}

std::uint64_t SceneManager::AsyncReadyFrame() const {
  // Loads in the background: done at the end of the frame after the one that asked, at the
  // earliest (a request between frames belongs to the coming frame).
  return world_.time_.frameCount + (world_.inFrame_ ? 1 : 2);
}

Scene* SceneManager::BuildScene(std::string_view name, int buildIndex, std::string* error) {
  auto scene = std::make_unique<Scene>(world_, std::string(name), buildIndex);
  std::string message;
  bool ok = false;
  if (!builder_) {
    message = "no scene builder installed";
  } else {
    ok = builder_(world_, *scene, message);
  }
  if (!ok) {
    if (error) *error = message;
    world_.Log("scene \"" + std::string(name) + "\" failed to load: " + message);
    return nullptr;  // the half-built scene goes away here; none of it ever ran
  }
  Scene* raw = scene.get();
  scenes_.push_back(std::move(scene));
  return raw;
}

void SceneManager::GoLive(Scene& scene) {
  scene.live_ = true;
  // Every node's flags, then every component registered; Awake/OnEnable for all of the
  // scene's objects before any of them starts (Start comes in the next frame).
  std::vector<Component*> list;
  for (auto& root : scene.roots_) {
    root->parent_ = nullptr;
    root->RefreshActiveFlags();
    root->ForEachInTree(true, [&](const Node& n) {
      for (auto& c : n.components_) list.push_back(c.get());
      return true;
    });
  }
  std::vector<Handle<Component>> handles(list.begin(), list.end());
  for (auto& h : handles) {
    if (Component* c = h.Get()) world_.RegisterComponent(c);
  }
}

void SceneManager::UnloadScene(Scene& scene) {
  while (!scene.roots_.empty()) world_.DestroyNodeTree(*scene.roots_.back());
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == &scene; });
  if (activeScene_ == &scene) activeScene_ = nullptr;
  if (it != scenes_.end()) scenes_.erase(it);
}

bool SceneManager::LoadSceneNow(std::string_view name, int buildIndex, bool additive, std::string* error) {
  if (!additive) {
    // A single load destroys every loaded node but the survivors at once.
    bool inCall = false;
    for (auto& sc : scenes_) {
      for (auto& root : sc->roots_) inCall = inCall || (!root->dontDestroyOnLoad_ && AnyInEngineCall(*root));
    }
    if (!QT_ASSERT(!inCall, "LoadSceneNow: a single load from inside a call of a component it would destroy; use LoadScene")) {
      if (error) *error = "refused: called from inside a component that the load would destroy";
      return false;
    }

    // Roots marked to survive move to the survivors' scene first.
    for (auto& s : scenes_) {
      for (std::size_t i = 0; i < s->roots_.size();) {
        if (s->roots_[i]->dontDestroyOnLoad_) {
          DontDestroyOnLoad(s->roots_[i].get());
        } else {
          ++i;
        }
      }
    }
  }
  Scene* scene = BuildScene(name, buildIndex, error);
  if (!scene) return false;
  if (!additive) {
    std::vector<Scene*> old;
    for (auto& s : scenes_) {
      if (s.get() != scene) old.push_back(s.get());
    }
    for (Scene* s : old) UnloadScene(*s);
    activeScene_ = scene;
    world_.time_.timeSinceLevelLoad = 0.0;
  } else if (!activeScene_) {
    activeScene_ = scene;
  }
  GoLive(*scene);
  return true;
}

bool SceneManager::LoadSceneNow(int buildIndex, bool additive, std::string* error) {
  if (buildIndex < 0 || buildIndex >= SceneCountInBuildSettings()) {
    if (error) *error = "scene index " + std::to_string(buildIndex) + " is not in the build list";
    return false;
  }
  return LoadSceneNow(buildList_[buildIndex], buildIndex, additive, error);
}

void SceneManager::ApplyPendingLoads() {
  if (pendingLoads_.empty()) return;
  auto loads = std::move(pendingLoads_);
  pendingLoads_.clear();
  // Only the last single load of a frame counts; additive ones wait for their frame.
  int lastSingle = -1;
  for (std::size_t i = 0; i < loads.size(); ++i) {
    if (!loads[i].additive) lastSingle = static_cast<int>(i);
  }
  for (std::size_t i = 0; i < loads.size(); ++i) {
    auto& l = loads[i];
    if (!l.additive) {
      if (static_cast<int>(i) != lastSingle) continue;
      std::string err;
      LoadSceneNow(l.name, l.buildIndex, false, &err);
      continue;
    }
    if (l.notBeforeFrame > world_.time_.frameCount) {
      pendingLoads_.push_back(std::move(l));
      continue;
    }
    std::string err;
    if (LoadSceneNow(l.name, l.buildIndex, true, &err)) {
      l.op->isDone = true;
      l.op->progress = 1.0f;
    } else {
      l.op->failed = true;
      l.op->error = err;
      l.op->isDone = true;
    }
  }
}

std::vector<Scene*> SceneManager::LoadedScenes() const {
  std::vector<Scene*> out;
  for (auto& s : scenes_) out.push_back(s.get());
  if (!survivors_->roots_.empty()) out.push_back(survivors_.get());
  return out;
}

Scene& SceneManager::CreateHolderScene(std::string name) {
  holders_.push_back(std::make_unique<Scene>(world_, std::move(name), -1));
  return *holders_.back();
}

}  // namespace engine
