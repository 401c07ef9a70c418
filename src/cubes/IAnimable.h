// A piece that the level start and finish sequences scale in and out: cubes and block groups.
#pragma once

#include "engine/Math.h"

namespace engine {
class Node;
}

class IAnimable {
 public:
  virtual ~IAnimable() = default;
  // The local scale the piece had when it was created: the size the sequences grow it back to.
  virtual engine::Vec3 GetOriginalScale() const = 0;
  // The node the sequences scale.
  virtual engine::Node* GetTransform() const = 0;
};
