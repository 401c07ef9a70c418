// The menu button.
#include "ui/MenuButton.h"

#include "ui/UIScript.h"

// Dims the image on creation, hides it in the two lowest scenes and passes presses to UIScript.
void MenuButton::Awake() {
  FindButtonAndImage();
  SetImageAlpha(kCreatedAlpha);
}

void MenuButton::Start() {
  const int b = ActiveBuildIndex();
  if (b == 0 || b == 1) HideInstant();
}

void MenuButton::ToggleMenu() {
  if (UIScript* ui = UIScript::Get()) ui->ToggleMenu();
}
