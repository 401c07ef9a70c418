// Marks the node of a side's target collider: the collider that press detection and the
// visibility test look for (tag "SideTargetCollider", a child of the side's node).
#pragma once

#include "engine/Component.h"

class SideTargetCollider : public engine::Component {
  QT_COMPONENT(SideTargetCollider)
 public:
  SideTargetCollider() = default;
};
