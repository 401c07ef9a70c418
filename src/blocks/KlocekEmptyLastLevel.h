// An authoring wrapper of the closing level: on the first frame every child node moves up to this
// node's parent (to the scene root when it has none), keeping its world placement and its order.
#pragma once

#include "engine/Component.h"

class KlocekEmptyLastLevel : public engine::Component {
  QT_COMPONENT(KlocekEmptyLastLevel)
 public:
  KlocekEmptyLastLevel() = default;
  void Start() override;
};
