// Application services: quit, send to background, frame-rate and quality settings, the
// graphics device and the screen; and the native services (the store's rating prompt).
//
// Headless, the requests are only recorded (the state dump shows them); a front end that can
// act on them installs the hooks.
#pragma once

#include "engine/World.h"

#include <functional>
#include <string>

namespace engine {

class Application final : public WorldService {
 public:
  explicit Application(World& world) : world_(world) {}

  // Asks the application to end. The front end ends the run after the current frame and sends
  // the quit event to the game; calling it again changes nothing.
  void Quit();
  bool quitRequested = false;

  // Moves the application's task to the background (the phone's home screen); the game keeps
  // its state. Counted, since a headless run has nowhere to go.
  void SendToBackground();
  int sentToBackground = 0;

  // Front-end hooks, run after the request is recorded.
  std::function<void()> onQuit;
  std::function<void()> onSendToBackground;

  // Frames per second the front end aims for (-1: as fast as the display allows), and the
  // rendering quality level. Both live in the world's Time.
  int TargetFrameRate() const { return world_.GetTime().targetFrameRate; }
  void SetTargetFrameRate(int fps) { world_.SetTargetFrameRate(fps); }
  int QualityLevel() const { return world_.GetTime().qualityLevel; }
  void SetQualityLevel(int level) { world_.SetQualityLevel(level); }

  // The screen size lives in engine::Screen (Camera.h), the graphics device name in
  // engine::RenderSettings (render/RenderSettings.h).

 private:
  World& world_;
};

class NativeServices final : public WorldService {
 public:
  static constexpr const char* kRatingPromptLogLine = "NativeServices: rating prompt requested";

  explicit NativeServices(World& world) : world_(world) {}

  // Asks the store to show its rating prompt now. Whether it appears is the store's decision;
  // the game hears nothing back. Counted and logged; the hook, when set, does the asking.
  void RequestRatingPrompt();
  int ratingPromptsRequested = 0;
  std::function<void()> onRatingPrompt;

 private:
  World& world_;
};

}  // namespace engine
