// Template copies: World::Instantiate and the copy builder behind it.
#include "engine/FieldCopy.h"
#include "engine/World.h"

#include <unordered_map>

namespace engine {

Node* World::Instantiate(const Node& original, Vec3 position, Quat rotation, Node* parent) {
  Node* n = Instantiate(original, parent, false);
  n->SetPositionAndRotation(position, rotation);
  return n;
}

Node* World::Instantiate(const Node& original, Node* parent, bool worldPoseFromTemplate) {
  std::unordered_map<const Object*, Object*> map;
  std::vector<std::pair<const Component*, Component*>> comps;

  // 1. Copy the node tree, detached (no scene), so nothing wakes before its fields are set.
  struct Builder {
    World& world;
    std::unordered_map<const Object*, Object*>& map;
    std::vector<std::pair<const Component*, Component*>>& comps;
    std::unique_ptr<Node> Copy(const Node& src, Node* parentCopy) {
      auto copy = std::unique_ptr<Node>(new Node(&world, src.Name()));
      Node* c = copy.get();
      c->tag_ = src.tag_;
      c->layer_ = src.layer_;
      c->activeSelf_ = src.activeSelf_;
      c->localPosition_ = src.localPosition_;
      c->localRotation_ = src.localRotation_;
      c->localScale_ = src.localScale_;
      c->parent_ = parentCopy;
      map[&src] = c;
      for (auto& comp : src.components_) {
        auto fresh = comp->NewSame();
        fresh->enabled_ = comp->enabled_;
        fresh->node_ = c;
        fresh->SetInstanceId(world.NewObjectId());
        map[comp.get()] = fresh.get();
        comps.emplace_back(comp.get(), fresh.get());
        c->components_.push_back(std::move(fresh));
      }
      for (auto& child : src.children_) c->children_.push_back(Copy(*child, c));
      return copy;
    }
  } builder{*this, map, comps};
  std::unique_ptr<Node> root = builder.Copy(original, nullptr);

  // 2. Fields, with references into the template pointing at the copies.
  RefRemap remap = [&map](Object* o) -> Object* {
    if (!o) return nullptr;
    auto it = map.find(o);
    return it == map.end() ? o : it->second;
  };
  for (auto& [from, to] : comps) CopyFields(const_cast<Component&>(*from), *to, remap);

  // 3. Place it, then let it wake up.
  Node* raw = root.get();
  Scene* scene = parent ? parent->scene_ : &sceneManager_.EnsureActiveScene();
  raw->parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(root));
  } else {
    scene->roots_.push_back(std::move(root));
  }
  raw->SetSceneRecursive(scene);
  raw->worldDirty_ = false;
  raw->MarkTransformDirty();
  if (!parent || worldPoseFromTemplate) {
    raw->SetPosition(original.Position());
    raw->SetRotation(original.Rotation());
  }
  raw->RefreshActiveFlags();
  if (scene->IsLive()) {
    // Handles to every copied component first: an Awake may add or destroy components (its
    // own node's list included) while the rest wait for their calls.
    std::vector<Handle<Component>> copied;
    copied.reserve(comps.size());
    for (auto& entry : comps) copied.emplace_back(entry.second);
    for (auto& h : copied) {
      if (Component* c = h.Get()) RegisterComponent(c);
    }
  }
  return raw;
}

}  // namespace engine
