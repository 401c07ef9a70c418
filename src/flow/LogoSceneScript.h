// The studio logo scene (build index 0): fades the logo in, holds it, and meanwhile measures the
// frame rate the device reaches; when the hold ends it stores the lowest and highest measured
// rates in the settings store ("ANDROID_FPS_MIN", "ANDROID_FPS_MAX"), slides the icon away and
// lets the level animator (in its logo-scene mode) play its finish, which loads the boot scene.
//
// The measurement averages (time scale / frame time) over windows of updateInterval seconds of
// frame time; frames whose frame time is 0 carry no rate and are left out.
#pragma once

#include "engine/Component.h"

namespace engine {
class SpriteRenderer;
}

class LogoSceneScript : public engine::Component {
  QT_COMPONENT(LogoSceneScript)
 public:
  // The logo: the sprite renderer on this node.
  engine::Handle<engine::SpriteRenderer> spriteRenderer;
  // Seconds of frame time per measurement window.
  float updateInterval = 0.5f;
  float accum = 0.0f;
  int frames = 0;
  float timeleft = 0.0f;
  int maxFps = 0;
  int minFps = 99999;

  static constexpr int kFrameRate = 60;
  static constexpr int kHighQuality = 1;
  static constexpr float kFadeInTime = 0.2f;
  static constexpr float kHoldTime = 1.2f;
  static constexpr float kFadeOutTime = 0.2f;
  // An average above this is not taken as a maximum (a frame time too short to be real).
  static constexpr int kMaxCredibleFps = 9998;

  void Fields(engine::FieldVisitor& v) override;
  // Takes the sprite renderer; the frame-rate target 60 and the high quality level.
  void Awake() override;
  // Starts the measurement and the fade sequence (in 0.2 s, hold 1.2 s, out 0.2 s).
  void Start() override;
  // One frame of the measurement.
  void Update() override;

  // The end of the hold: the icon slides out, the rates are stored, the finish plays.
  void OnLogoComplete();
};
