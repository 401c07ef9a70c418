// The HUD's sound-effects mute button: the stored "mute_state" (settings store) mutes the
// audio manager's "sfx" bus; applied once, when the HUD is created at start-up.
#pragma once

#include "ui/MuteSwitch.h"

class MuteButton final : public MuteSwitch {
  QT_COMPONENT(MuteButton)
 protected:
  const char* StateKey() const override;
  void ApplyMute(bool muted) override;
};
