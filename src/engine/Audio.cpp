// The audio manager and its recording backend.
#include "engine/Audio.h"

#include <algorithm>

namespace engine {

AudioCall RecordingAudioBackend::Stamp(std::string call) const {
  AudioCall c;
  c.frame = world_.GetTime().frameCount;
  c.time = world_.GetTime().time;
  c.call = std::move(call);
  return c;
}

void RecordingAudioBackend::Play(const std::string& cue, float volume, float pitch, float delay) {
  AudioCall c = Stamp("play");
  c.cue = cue;
  c.volume = volume;
  c.pitch = pitch;
  c.delay = delay;
  calls_.push_back(std::move(c));
}

void RecordingAudioBackend::SetMuted(const std::string& bus, bool muted) {
  AudioCall c = Stamp(muted ? "mute" : "unmute");
  c.bus = bus;
  calls_.push_back(std::move(c));
}

AudioManager::AudioManager(World& world)
    : world_(world), backend_(std::make_unique<RecordingAudioBackend>(world)) {}

AudioBackend& AudioManager::SetBackend(std::unique_ptr<AudioBackend> backend) {
  backend_ = backend ? std::move(backend) : std::make_unique<RecordingAudioBackend>(world_);
  return *backend_;
}

void AudioManager::Play(std::string_view cue, float volume, float pitch, float delay) {
  backend_->Play(std::string(cue), volume, pitch, delay);
}

void AudioManager::MuteBus(std::string_view bus) { SetMuted(bus, true); }
void AudioManager::UnmuteBus(std::string_view bus) { SetMuted(bus, false); }

bool AudioManager::IsMuted(std::string_view bus) const {
  return std::find(mutedBuses_.begin(), mutedBuses_.end(), bus) != mutedBuses_.end();
}

void AudioManager::SetMuted(std::string_view bus, bool muted) {
  auto it = std::find(mutedBuses_.begin(), mutedBuses_.end(), bus);
  if (muted && it == mutedBuses_.end()) mutedBuses_.emplace_back(bus);
  if (!muted && it != mutedBuses_.end()) mutedBuses_.erase(it);
  backend_->SetMuted(std::string(bus), muted);
}

}  // namespace engine
