// The HUD's music mute button: the stored "mute_state_music" (settings store) mutes the audio
// manager's music playlist; applied once, when the HUD is created at start-up.
#pragma once

#include "ui/MuteSwitch.h"

class MuteButtonMusic final : public MuteSwitch {
  QT_COMPONENT(MuteButtonMusic)
 protected:
  const char* StateKey() const override;
  void ApplyMute(bool muted) override;
};
