// Marks a block's authoring border: its mesh renderer, on the marker's own node, is switched off
// on the first frame of play.
#pragma once

#include "engine/Component.h"

namespace engine {
class MeshRenderer;
}

class KlocekBorderScript : public engine::Component {
  QT_COMPONENT(KlocekBorderScript)
 public:
  // The renderer on the marker's node; found on the first frame.
  engine::Handle<engine::MeshRenderer> meshRenderer;

  void Fields(engine::FieldVisitor& v) override;
  void Start() override;
};
