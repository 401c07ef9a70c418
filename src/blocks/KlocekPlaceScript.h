// Marks where a block was placed while authoring: the first mesh renderer among its node and the
// node's active descendants is switched off on the first frame of play, when there is one.
#pragma once

#include "engine/Component.h"

namespace engine {
class MeshRenderer;
}

class KlocekPlaceScript : public engine::Component {
  QT_COMPONENT(KlocekPlaceScript)
 public:
  // The renderer switched off; found on the first frame (empty when there is none).
  engine::Handle<engine::MeshRenderer> meshRenderer;

  void Fields(engine::FieldVisitor& v) override;
  void Start() override;
};
