// The publisher splash.
#include "flow/OstrelScene.h"

#include "engine/Node.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"

// Plays one tween sequence on the logo and loads the boot scene when it completes. The three steps
// take 0.5, 4 and 0.5 s, about 5 s in all, and both the sequence's end and EndReached lead to
// Load.
void OstrelScene::Fields(engine::FieldVisitor& v) { engine::Field(v, "ostrelLogo", ostrelLogo); }

void OstrelScene::Start() {
  engine::World& world = *GetWorld();
  engine::TweenService& tweens = world.Tweens();
  engine::Handle<engine::SpriteRenderer> logo = ostrelLogo;
  // Getter and setter copy the handle and test it on each call, so a logo destroyed during the
  // fade is simply no longer written.
  auto fade = [&tweens, logo](float alpha, float duration) {
    return tweens.ToAlpha([logo] { return logo ? logo->color : engine::Color::Clear(); },
                          [logo](engine::Color c) {
                            if (logo) logo->color = c;
                          },
                          alpha, duration, logo.Get());
  };
  engine::Handle<OstrelScene> self(this);
  engine::Sequence s = tweens.NewSequence();
  s.Append(fade(1.0f, kFadeInTime));
  if (engine::SpriteRenderer* r = ostrelLogo.Get()) s.Append(engine::TweenLocalScale(tweens, r->GetNode(), kGrowScale, kGrowTime));
  else s.AppendInterval(kGrowTime);
  s.Append(fade(0.0f, kFadeOutTime));
  s.OnComplete([self] {
    if (self) self->Load();
  });
}

void OstrelScene::Load() { GetWorld()->LoadScene(kBootBuildIndex); }

void OstrelScene::EndReached() { Load(); }
