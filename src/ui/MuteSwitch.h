// What the sound-effects and music mute buttons share: a stored 0/1 switch in the settings store
// applied to the audio manager when the button is created, shown at full alpha or at muteAlpha
// while muted. Not a component of its own: MuteButton and MuteButtonMusic derive from it.
#pragma once

#include "ui/HudButton.h"

class MuteSwitch : public HudButton {
 public:
  bool isMute = false;
  // Alpha of the shown button while muted.
  float muteAlpha = 0.4f;

  // "button", "image", "isMute", "muteAlpha".
  void Fields(engine::FieldVisitor& v) override;

  // Reads the stored state (missing: not muted), applies it, finds the control and the image.
  void Awake() override;
  // Hidden at once.
  void Start() override;

  void FadeIn() { Show(isMute ? muteAlpha : 1.0f); }
  void FadeOut() { Hide(); }
  // The press: flips the stored state and the audio, and fades to the new alpha.
  void ToggleMute();

 protected:
  MuteSwitch() = default;
  // The settings-store key of the state.
  virtual const char* StateKey() const = 0;
  // Mutes or unmutes what this button controls.
  virtual void ApplyMute(bool muted) = 0;
};
