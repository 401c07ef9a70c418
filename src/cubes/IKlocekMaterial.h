// An edge or corner piece of a block: the parts that take the block's material.
#pragma once

namespace engine {
class Node;
}

class IKlocekMaterial {
 public:
  virtual ~IKlocekMaterial() = default;
  // The piece's node.
  virtual engine::Node* GetTransform() const = 0;
};
