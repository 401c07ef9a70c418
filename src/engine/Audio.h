// The audio manager: named sound cues, the "sfx" bus and the music playlist, behind a backend.
//
// The game plays cues by name (the cue names are content), and mutes the effects bus and the
// music playlist from the HUD's mute buttons. A backend does the sounding; the default one,
// used headless and in tests, sounds nothing and records every call with the frame number and
// game time at which it came.
#pragma once

#include "engine/World.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One call to the audio manager, as recorded. `call` is "play", "mute" or "unmute"; a play
// carries cue, volume, pitch and delay, a mute or unmute carries the bus ("sfx" or "music").
struct AudioCall {
  std::uint64_t frame = 0;  // Time::frameCount when the call came
  double time = 0.0;        // Time::time (scaled game seconds) when the call came
  std::string call;
  std::string cue;
  float volume = 0.0f;
  float pitch = 1.0f;
  float delay = 0.0f;
  std::string bus;
  friend bool operator==(const AudioCall&, const AudioCall&) = default;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Starts `cue` at `volume` (0..1) and `pitch` (1 = as recorded) after `delay` seconds.
  virtual void Play(const std::string& cue, float volume, float pitch, float delay) = 0;
  // Silences or restores a bus ("sfx") or the music playlist ("music").
  virtual void SetMuted(const std::string& bus, bool muted) = 0;
  // The calls this backend has recorded, or nullptr when it keeps no record.
  virtual const std::vector<AudioCall>* Recorded() const { return nullptr; }
};

// Sounds nothing; keeps every call in order with the world's frame and game time.
class RecordingAudioBackend final : public AudioBackend {
 public:
  explicit RecordingAudioBackend(World& world) : world_(world) {}
  void Play(const std::string& cue, float volume, float pitch, float delay) override;
  void SetMuted(const std::string& bus, bool muted) override;
  const std::vector<AudioCall>* Recorded() const override { return &calls_; }
  const std::vector<AudioCall>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }

 private:
  AudioCall Stamp(std::string call) const;
  World& world_;
  std::vector<AudioCall> calls_;
};

class AudioManager final : public WorldService {
 public:
  static constexpr const char* kSfxBus = "sfx";
  static constexpr const char* kMusicBus = "music";

  // Starts with a RecordingAudioBackend.
  explicit AudioManager(World& world);

  // Install before the game makes its first call: the new backend hears only later calls
  // (the mute state already set is not replayed to it). nullptr installs a fresh recorder.
  AudioBackend& SetBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend& Backend() { return *backend_; }
  // The recorded calls when the backend records them, else nullptr.
  const std::vector<AudioCall>* Recorded() const { return backend_->Recorded(); }

  // Plays a cue whatever the mute state; a muted bus plays it silently.
  void Play(std::string_view cue, float volume, float pitch = 1.0f, float delay = 0.0f);
  // Every call reaches the backend, also when the state does not change.
  void MuteBus(std::string_view bus);
  void UnmuteBus(std::string_view bus);
  void MuteMusic() { MuteBus(kMusicBus); }
  void UnmuteMusic() { UnmuteBus(kMusicBus); }
  bool IsMuted(std::string_view bus) const;
  bool IsMusicMuted() const { return IsMuted(kMusicBus); }

 private:
  void SetMuted(std::string_view bus, bool muted);
  World& world_;
  std::unique_ptr<AudioBackend> backend_;
  std::vector<std::string> mutedBuses_;
};

}  // namespace engine
