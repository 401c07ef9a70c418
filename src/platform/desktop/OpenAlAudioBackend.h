// The desktop audio backend: plays the named cues and the music playlist through OpenAL.
//
// Sound content lives in one folder (content/sounds): cues.json maps each cue name to a WAV file
// and a base volume, and names the music files. Everything is loaded when the backend is made.
//
// The front end installs it in the world's audio manager and keeps a pointer to drive it:
//
//   auto backend = std::make_unique<desktop::OpenAlAudioBackend>(content / "sounds", log);
//   desktop::OpenAlAudioBackend* audio = backend.get();
//   world.Service<engine::AudioManager>().SetBackend(std::move(backend));
//   audio->StartMusic();
//   ... every frame, after the world's step:  audio->Update(gameDeltaSeconds);
//
// Delayed plays wait on Update's clock (game seconds), so they stay in step with the game when
// it runs slowly or is paused. Without an output device the backend logs one line and stays
// silent; every call is still legal. All calls come from one thread.
#pragma once

#include "engine/Audio.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace desktop {

struct OpenAlAudioOptions {
  // Mix into memory on request (Render) instead of opening an output device: instant and
  // deterministic, for tests and offline rendering. Output is interleaved stereo float.
  bool loopback = false;
  int loopbackRate = 44100;
  // The output device to open; empty opens the system's default device.
  std::string deviceName;
  // Effect voices that can sound at once; a play beyond them takes over the oldest voice.
  int voices = 24;
};

class OpenAlAudioBackend final : public engine::AudioBackend {
 public:
  using LogSink = std::function<void(const std::string&)>;

  // `log` receives the backend's few log lines (no device, unreadable content, unknown cue or
  // bus, each once); when empty they go to stderr.
  OpenAlAudioBackend(std::filesystem::path soundsDir, LogSink log, OpenAlAudioOptions options = {});
  ~OpenAlAudioBackend() override;
  OpenAlAudioBackend(const OpenAlAudioBackend&) = delete;
  OpenAlAudioBackend& operator=(const OpenAlAudioBackend&) = delete;

  // `volume` is clamped to 0..1 and multiplied by the cue's base volume; `pitch` (1 = as
  // recorded) scales speed and frequency together; `delay` is in game seconds (see Update).
  void Play(const std::string& cue, float volume, float pitch, float delay) override;
  // "sfx" silences every effect voice, including those already sounding and those still
  // waiting on a delay; "music" silences the music playlist. The two are independent.
  void SetMuted(const std::string& bus, bool muted) override;

  // Advances the delay clock by `dt` game seconds and starts the plays that have come due.
  void Update(float dt);
  // Starts the music playlist, looping it without a gap; a second call does nothing.
  void StartMusic();
  void StopMusic();

  // True when no device is open: nothing will sound.
  bool Silent() const;
  bool HasCue(const std::string& cue) const;
  // Effect voices sounding now, and plays still waiting on their delay.
  int PlayingVoices() const;
  std::size_t PendingPlays() const;

  // Loopback only: mixes the next `frames` frames, returned as 2 * frames interleaved floats
  // (left, right). Empty for a backend on a real device or without one.
  std::vector<float> Render(int frames);
  int SampleRate() const;
  static constexpr int kRenderChannels = 2;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace desktop
