// Marks the node that holds a cube side's mini-cubes on the box (the outline a block must fill).
#pragma once

#include "engine/Component.h"

class MiniCubeOnBoxContainer : public engine::Component {
  QT_COMPONENT(MiniCubeOnBoxContainer)
 public:
  MiniCubeOnBoxContainer() = default;
};
