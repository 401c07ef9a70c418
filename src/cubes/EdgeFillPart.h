// A face of an edge fill: flattened to a sliver when created.
#pragma once

#include "engine/Component.h"

class EdgeFillPart : public engine::Component {
  QT_COMPONENT(EdgeFillPart)
 public:
  // Sets the local scale y to 0.005, keeping x and z.
  void Awake() override;
};
