// The sound-effects mute button.
#include "ui/MuteButton.h"

#include "engine/Audio.h"
#include "engine/World.h"
#include "flow/PrefsConfig.h"

// Gives MuteSwitch its two hooks for sound effects: the key its state is stored under and the
// muting of that bus.
const char* MuteButton::StateKey() const { return PrefsConfig::MUTE_STATE; }

void MuteButton::ApplyMute(bool muted) {
  engine::AudioManager& audio = GetWorld()->Service<engine::AudioManager>();
  if (muted) {
    audio.MuteBus(engine::AudioManager::kSfxBus);
  } else {
    audio.UnmuteBus(engine::AudioManager::kSfxBus);
  }
}
