// Application and native services: requests recorded, then handed to the front end's hooks.
#include "engine/Application.h"

namespace engine {

void Application::Quit() {
  if (quitRequested) return;
  quitRequested = true;
  if (onQuit) onQuit();
}

void Application::SendToBackground() {
  ++sentToBackground;
  if (onSendToBackground) onSendToBackground();
}

void NativeServices::RequestRatingPrompt() {
  ++ratingPromptsRequested;
  world_.Log(kRatingPromptLogLine);
  if (onRatingPrompt) onRatingPrompt();
}

}  // namespace engine
