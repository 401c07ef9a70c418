// Press target of the touch dispatcher: everything a press can land on (a side's press target,
// a block's press target, the revert button) implements this.
//
// The dispatcher calls OnClickDown when a press begins on the object and OnClickUp when it ends;
// the two arrive in pairs except where the dispatcher drops a press (see TouchManager.h).
#pragma once

namespace engine {
class Node;
}

class ITouchable {
 public:
  static constexpr const char* kTypeName = "ITouchable";

  virtual ~ITouchable() = default;

  // The press begins on this object.
  virtual void OnClickDown() = 0;
  // The press ends.
  virtual void OnClickUp() = 0;
  // The node that carries the implementing component; the dispatcher finds the side, block or
  // cube the target belongs to from it.
  virtual engine::Node* GetTransform() = 0;
};
