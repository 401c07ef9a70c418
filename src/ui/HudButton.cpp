// The HUD buttons' shared show and hide.
#include "ui/HudButton.h"

#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/render/Button.h"
#include "engine/render/Image.h"
#include "ui/InnerImageScript.h"

void HudButton::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "button", button);
  engine::Field(v, "image", image);
}

void HudButton::FindButtonAndImage() {
  if (!button) button = GetNode()->GetComponent<engine::Button>();
  if (!image) {
    if (auto* marker = GetNode()->GetComponentInChildren<InnerImageScript>(true)) {
      image = marker->GetNode()->GetComponent<engine::Image>();
    }
  }
}

void HudButton::SetImageAlpha(float alpha) {
  if (engine::Image* img = image.Get()) img->SetAlpha(alpha);
}

void HudButton::SetInteractable(bool on) {
  if (engine::Button* b = button.Get()) b->SetInteractable(on);
}

void HudButton::FadeImage(float alpha, float duration) {
  engine::Image* img = image.Get();
  if (!img) return;
  engine::Handle<engine::Image> h(img);
  GetWorld()->Tweens().ToAlpha([h] { return h ? h->color : engine::Color::White(); },
                               [h](engine::Color c) {
                                 if (h) h->color = c;
                               },
                               alpha, duration, img);
}

void HudButton::KillImageTweens() {
  if (engine::Image* img = image.Get()) GetWorld()->Tweens().Kill(img, false);
}

void HudButton::Show(float visibleAlpha) {
  FadeImage(visibleAlpha, kFadeTime);
  SetInteractable(true);
}

void HudButton::Hide() {
  FadeImage(0.0f, kFadeTime);
  SetInteractable(false);
}

void HudButton::ShowInstant(float visibleAlpha) {
  SetImageAlpha(visibleAlpha);
  SetInteractable(true);
}

void HudButton::HideInstant() {
  if (!button || !image) FindButtonAndImage();
  SetImageAlpha(0.0f);
  SetInteractable(false);
}

int HudButton::ActiveBuildIndex() const {
  engine::Scene* scene = GetWorld()->ActiveScene();
  return scene ? scene->BuildIndex() : -1;
}
