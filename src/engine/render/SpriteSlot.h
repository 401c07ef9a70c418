// The sprite a renderer or image shows: resolved by name through the world's asset catalogue
// once per name, so per-frame reads cost a string compare.
#pragma once

#include "engine/FieldVisitor.h"
#include "engine/render/RenderAssets.h"

#include <memory>
#include <string>

namespace engine {

class World;

class SpriteSlot {
 public:
  // The sprite `ref` names (a placeholder for an unknown name), nullptr when none is set.
  std::shared_ptr<const Sprite> Get(World* world, const AssetRef& ref) const;
  // Shows `s` and points `ref` at it; a sprite made in code is registered in the catalogue
  // under its name (unless that name is taken) so that copies find it again. nullptr clears.
  void Set(World* world, AssetRef& ref, std::shared_ptr<const Sprite> s);

 private:
  mutable std::string resolvedName_;
  mutable std::shared_ptr<const Sprite> cached_;
};

}  // namespace engine
