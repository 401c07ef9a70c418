// The music mute button.
#include "ui/MuteButtonMusic.h"

#include "engine/Audio.h"
#include "engine/World.h"
#include "flow/PrefsConfig.h"

// Gives MuteSwitch its two hooks for music: the key its state is stored under and the muting of
// the playlist.
const char* MuteButtonMusic::StateKey() const { return PrefsConfig::MUTE_STATE_MUSIC; }

void MuteButtonMusic::ApplyMute(bool muted) {
  engine::AudioManager& audio = GetWorld()->Service<engine::AudioManager>();
  if (muted) {
    audio.MuteMusic();
  } else {
    audio.UnmuteMusic();
  }
}
