// The level-number label.
#include "ui/LevelNumberScript.h"

#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/render/Text.h"

#include <string>

// Writes a level number into the Text on its own node and fades that text by tweening its colour.
// FadeIn and FadeOut both go through FadeTo, and without a Text each operation does nothing.
engine::Text* LevelNumberScript::Label() const { return GetNode()->GetComponent<engine::Text>(); }

void LevelNumberScript::Start() {
  if (engine::Text* t = Label()) t->SetAlpha(0.0f);
}

void LevelNumberScript::FadeTo(float alpha) {
  engine::Text* t = Label();
  if (!t) return;
  // The tween's callbacks run on later frames, so they hold a handle and test it in case the label
  // is gone by then.
  engine::Handle<engine::Text> h(t);
  GetWorld()->Tweens().ToAlpha([h] { return h ? h->color : engine::Color::White(); },
                               [h](engine::Color c) {
                                 if (h) h->color = c;
                               },
                               alpha, kFadeTime, t);
}

void LevelNumberScript::FadeIn() { FadeTo(1.0f); }
void LevelNumberScript::FadeOut() { FadeTo(0.0f); }

void LevelNumberScript::SetLevelNumber(int levelAddition) {
  engine::Text* t = Label();
  if (!t) return;
  engine::World& world = *GetWorld();
  engine::Scene* scene = world.ActiveScene();
  const int b = scene ? scene->BuildIndex() : -1;
  const int count = world.SceneCountInBuildSettings();
  int number = b + levelAddition;
  // With 10 scenes, -1 in scene 1 would give 0 and becomes 9; +1 in scene 9 would give 10 and
  // becomes 1.
  if (levelAddition == -1 && b == 1) number = count - 1;
  if (levelAddition == 1 && b == count - 1) number = 1;
  t->text = std::to_string(number);
}
