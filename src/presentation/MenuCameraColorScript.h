// Fades the background sprite of the level menu in when the menu shows and out when it hides.
#pragma once

#include "engine/Component.h"

namespace engine {
class SpriteRenderer;
}

class MenuCameraColorScript : public engine::Component {
  QT_COMPONENT(MenuCameraColorScript)
 public:
  // The first sprite renderer on this node or below, taken when created.
  engine::Handle<engine::SpriteRenderer> spriteRenderer;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;

  // Each stops the sprite's running fades where they are, then fades its alpha to 1 (FadeIn)
  // or 0 (FadeOut) over 0.3 s. The colour itself stays.
  void FadeIn();
  void FadeOut();

 private:
  void FadeTo(float alpha);
};
