// The exit button.
#include "ui/ExitButton.h"

#include "engine/Application.h"
#include "engine/World.h"

void ExitButton::Awake() { HideInstant(); }

void ExitButton::FadeBackIn() { FadeImage(1.0f, kFadeBackTime); }

void ExitButton::ExitGame() { GetWorld()->Service<engine::Application>().Quit(); }
