// The staging switch button's show and hide.
#include "ui/StagingSwitchButton.h"

void StagingSwitchButton::Fields(engine::FieldVisitor& v) {
  HudButton::Fields(v);
  engine::Field(v, "lockShow", lockShow);
  engine::Field(v, "animationLock", animationLock);
}

void StagingSwitchButton::Awake() { FindButtonAndImage(); }

void StagingSwitchButton::FadeIn() {
  if (!lockShow) Show(1.0f);
}

void StagingSwitchButton::FadeInInstant() {
  if (!lockShow) ShowInstant(1.0f);
}

void StagingSwitchButton::SwitchStaging() {
  // The staging area arrives later: the next page that still holds blocks slides in here.
}
