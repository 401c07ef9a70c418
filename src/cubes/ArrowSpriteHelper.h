// A sprite of the rotation arrows or of a side highlight, faded in and out with its group.
#pragma once

#include "engine/Component.h"

namespace engine {
class SpriteRenderer;
}

class ArrowSpriteHelper : public engine::Component {
  QT_COMPONENT(ArrowSpriteHelper)
 public:
  // The sprite renderer on this node, taken when created.
  engine::Handle<engine::SpriteRenderer> spriteRenderer;
  // The opacity to fade in to.
  float originalAlpha = 1;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;

  // Fades the sprite to originalAlpha (true) or to 0 (false) over 0.2 s.
  void ShowArrow(bool state);
};
