// A glowing sprite inside a pillar. It breathes slowly (alpha 1 and 0.9 in turn, 1.5 s each) and
// blinks whenever a block starts its move onto a side: a quick flash with a stretch in y, then
// back to breathing.
//
// The sprite renderer is on the component's node. Fades target the renderer, the stretch the node.
#pragma once

#include "engine/Component.h"
#include "engine/Tween.h"

namespace engine {
class SpriteRenderer;
}

class InnePillarSprite : public engine::Component {
  QT_COMPONENT(InnePillarSprite)
 public:
  // --- fields, in declaration order ---
  // The sprite to fade; found when created.
  engine::Handle<engine::SpriteRenderer> spriteRenderer;
  // The running breathing fade (not serialised).
  engine::Tween actualTween;
  // A blink is running; further blinks are ignored until breathing resumes.
  bool isBlinking = false;
  // The local y scale a blink returns to; the node's own when created.
  float originalScaleY = 1;
  // Level setting: the sprite takes the level's pillar sprite colour (AssetsHolder).
  bool changeColor = true;

  void Fields(engine::FieldVisitor& v) override;

  // Records originalScaleY, finds the sprite, takes the level's colour when asked, and starts
  // breathing.
  void Awake() override;

  // A flash: alpha 1 and y scale 1.3 over 0.3 s, then BlinkBack. Ignored while blinking.
  void Blink();
  // Breathing in: alpha to 1 over 1.5 s, then FadeBack.
  void FadePartialyIn();
  // Breathing out: clears isBlinking, alpha to 0.9 over 1.5 s, then FadePartialyIn.
  void FadeBack();
  // The end of a blink: alpha to 0.95 over 0.7 s (then FadeBack) and the y scale back to
  // originalScaleY over 0.6 s.
  void BlinkBack();

 private:
  engine::Tween FadeTo(float alpha, float duration);
};
