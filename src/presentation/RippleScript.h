// One ripple sprite: spreads out softly when a block starts its move onto a side, or flashes in
// the warning colour and collapses when a block group's drop is refused.
#pragma once

#include "engine/Component.h"

namespace engine {
class SpriteRenderer;
}

class RippleScript : public engine::Component {
  QT_COMPONENT(RippleScript)
 public:
  // Local scale a ripple spreads to, and a refused flash collapses from.
  static constexpr engine::Vec3 RIPPLE_SCALE{90, 90, 0};

  // Colour of the refused-move flash (set per level).
  engine::Color denyColor = engine::Color(1, 0, 0, 1);
  // The sprite's colour when the component is created.
  engine::Color originalColor = engine::Color::White();
  // The sprite on this node, taken when created.
  engine::Handle<engine::SpriteRenderer> spriteRenderer;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;

  // Cuts off whatever the ripple was showing (the node's and the sprite's tweens stop where
  // they are), then:
  //   isDeny: denyColor at alpha 0.1 fading to 0 over 0.5 s, the scale collapsing from
  //           RIPPLE_SCALE to zero over 0.5 s;
  //   normal: originalColor at alpha 0.05, the scale spreading from zero to RIPPLE_SCALE
  //           over 1.5 s.
  // Either way OnSchockwaveComplete follows the scale tween.
  void StartShockwave(bool isDeny);
  // Fades the alpha to 0 over 0.5 s, then sets the local scale to zero.
  void FadeOut();
  // End of the scale tween: FadeOut.
  void OnSchockwaveComplete();
};
