// On its first frame, moves its subtree's renderers to render queue 2002, so that they draw
// after the ordinary opaque geometry (queue 2000).
#pragma once

#include "engine/Component.h"

class Obscure : public engine::Component {
  QT_COMPONENT(Obscure)
 public:
  static constexpr int kRenderQueue = 2002;

  // Every active renderer on this node and below gets its own material copy with that queue.
  void Start() override;
};
