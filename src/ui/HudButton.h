// The common pattern of the HUD's buttons: the button control on the component's own node and
// the image it fades, on the descendant that carries InnerImageScript.
//
// Shown: the image's alpha is tweened to the button's visible alpha over kFadeTime seconds and
// the button is made interactable. Hidden: the alpha goes to 0 over kFadeTime and the button is
// made non-interactable, so a hidden button cannot be pressed. The instant forms do the same at
// once. Fades are alpha tweens whose target is the image, so killing the image's tweens stops
// them. Main loop only. Not a component of its own: the HUD's buttons derive from it.
#pragma once

#include "engine/Component.h"

namespace engine {
class Button;
class Image;
class World;
}  // namespace engine

class HudButton : public engine::Component {
 public:
  // The button control and the faded image; found by FindButtonAndImage.
  engine::Handle<engine::Button> button;
  engine::Handle<engine::Image> image;

  // "button", "image".
  void Fields(engine::FieldVisitor& v) override;

  // Finds what is still missing: the Button on this node, the Image on the descendant (or this
  // node) that carries InnerImageScript.
  void FindButtonAndImage();

  // Seconds of every show and hide.
  static constexpr float kFadeTime = 0.2f;

 protected:
  HudButton() = default;

  void Show(float visibleAlpha);
  void Hide();
  void ShowInstant(float visibleAlpha);
  // Finds the image and the control first when they are missing.
  void HideInstant();
  // Tweens only the image's alpha (the control keeps its state).
  void FadeImage(float alpha, float duration);
  void SetImageAlpha(float alpha);
  void SetInteractable(bool on);
  // Stops the image's running fades where they are.
  void KillImageTweens();

  // The active scene's build index, -1 when none.
  int ActiveBuildIndex() const;
};
