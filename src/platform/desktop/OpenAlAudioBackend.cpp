// The desktop audio backend on OpenAL: a pool of effect voices, a music source, delayed plays.
#include "platform/desktop/OpenAlAudioBackend.h"

#include "platform/desktop/WavFile.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <set>
#include <unordered_map>

namespace desktop {
namespace {

constexpr const char* kNoDeviceLine = "audio: no output device; running silent";
constexpr float kMinPitch = 1.0f / 64.0f;
constexpr float kMaxPitch = 16.0f;

ALenum FormatOf(const WavData& wav) { return wav.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

}  // namespace

struct OpenAlAudioBackend::Impl {
  struct Cue {
    ALuint buffer = 0;
    float volume = 1.0f;
  };
  struct Voice {
    ALuint source = 0;
    std::uint64_t serial = 0;  // start order; the smallest playing one is the oldest
    float gain = 0.0f;         // the gain it sounds at when the "sfx" bus is not muted
  };
  struct Pending {
    const Cue* cue = nullptr;
    float gain = 0.0f;
    float pitch = 1.0f;
    double dueAt = 0.0;  // on the delay clock
  };

  std::filesystem::path dir;
  LogSink log;
  OpenAlAudioOptions options;

  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;

  std::unordered_map<std::string, Cue> cues;
  std::vector<ALuint> buffers;  // every buffer we made, cues and music
  std::vector<ALuint> musicBuffers;
  float musicVolume = 1.0f;
  ALuint musicSource = 0;
  bool musicStarted = false;

  std::vector<Voice> voices;
  std::vector<Pending> pending;  // in the order the plays came
  std::uint64_t nextSerial = 1;
  double clock = 0.0;
  bool sfxMuted = false;
  bool musicMuted = false;
  std::set<std::string> warned;

  void Log(const std::string& line) {
    if (log) {
      log(line);
    } else {
      std::cerr << line << "\n";
    }
  }
  void LogOnce(const std::string& line) {
    if (warned.insert(line).second) Log(line);
  }

  bool Live() const { return context != nullptr; }

  // OpenAL has one current context per process; several backends (tests) take turns.
  bool MakeCurrent() {
    if (!context) return false;
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    return true;
  }

  bool OpenDevice() {
    std::vector<ALCint> attributes;
    if (options.loopback) {
      auto openLoopback = alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")
                              ? reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                                    alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"))
                              : nullptr;
      device = openLoopback ? openLoopback(options.deviceName.empty() ? nullptr : options.deviceName.c_str())
                            : nullptr;
      if (!device) {
        Log(kNoDeviceLine);
        return false;
      }
      auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
          alcGetProcAddress(device, "alcIsRenderFormatSupportedSOFT"));
      renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(device, "alcRenderSamplesSOFT"));
      if (!supported || !renderSamples ||
          !supported(device, options.loopbackRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        Log("audio: loopback device cannot render stereo float; running silent");
        return false;
      }
      attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                    ALC_FREQUENCY, options.loopbackRate};
      // A rendered mix is measured: keep it free of the limiter's gain riding and of HRTF.
      if (alcIsExtensionPresent(device, "ALC_SOFT_output_limiter")) {
        attributes.insert(attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
      }
      if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) attributes.insert(attributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
    } else {
      device = alcOpenDevice(options.deviceName.empty() ? nullptr : options.deviceName.c_str());
      if (!device) {
        Log(kNoDeviceLine);
        return false;
      }
    }
    attributes.push_back(0);
    context = alcCreateContext(device, attributes.data());
    if (!context) {
      Log("audio: the output device would not start; running silent");
      return false;
    }
    MakeCurrent();
    alDistanceModel(AL_NONE);
    return true;
  }

  ALuint MakeSource() {
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return 0;
    // Cues are not placed in space: heard straight, centred, at full level.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    return source;
  }

  ALuint MakeBuffer(const WavData& wav) {
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    alBufferData(buffer, FormatOf(wav), wav.samples.data(),
                 static_cast<ALsizei>(wav.samples.size() * sizeof(std::int16_t)), wav.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &buffer);
      return 0;
    }
    buffers.push_back(buffer);
    return buffer;
  }

  // Reads one sound; logs why when it cannot.
  bool Load(const std::string& file, WavData& wav) {
    std::string error;
    if (!ReadWav(dir / file, wav, error)) {
      Log("audio: " + error);
      return false;
    }
    if (wav.samples.empty()) {
      Log("audio: " + (dir / file).string() + ": no samples");
      return false;
    }
    return true;
  }

  // Loads cues.json and every sound it names. False (with one log line) when the index itself
  // cannot be read; a cue or music file that fails is logged and left out.
  bool LoadContent() {
    const std::filesystem::path indexPath = dir / "cues.json";
    nlohmann::json index;
    {
      std::ifstream in(indexPath);
      if (!in) {
        Log("audio: " + indexPath.string() + ": cannot open; running silent");
        return false;
      }
      index = nlohmann::json::parse(in, nullptr, false);
    }
    if (index.is_discarded() || !index.is_object() || !index.contains("cues") || !index["cues"].is_object()) {
      Log("audio: " + indexPath.string() + ": not a cue index (an object with \"cues\"); running silent");
      return false;
    }
    for (const auto& [name, entry] : index["cues"].items()) {
      if (!entry.is_object() || !entry.contains("file") || !entry["file"].is_string()) {
        Log("audio: " + indexPath.string() + ": cues." + name + ": no \"file\"");
        continue;
      }
      WavData wav;
      if (!Load(entry["file"].get<std::string>(), wav)) continue;
      Cue cue;
      cue.volume = std::clamp(entry.value("volume", 1.0f), 0.0f, 1.0f);
      cue.buffer = MakeBuffer(wav);
      if (cue.buffer) cues[name] = cue;
    }
    if (index.contains("music") && index["music"].is_object()) {
      const auto& music = index["music"];
      musicVolume = std::clamp(music.value("volume", 1.0f), 0.0f, 1.0f);
      int rate = 0, channels = 0;
      for (const auto& file : music.value("files", nlohmann::json::array())) {
        WavData wav;
        if (!file.is_string() || !Load(file.get<std::string>(), wav)) continue;
        // One queue plays the playlist, and a queue holds a single format.
        if (rate == 0) {
          rate = wav.sampleRate;
          channels = wav.channels;
        } else if (wav.sampleRate != rate || wav.channels != channels) {
          Log("audio: " + (dir / file.get<std::string>()).string() + ": not in the first music file's format");
          continue;
        }
        if (const ALuint buffer = MakeBuffer(wav)) musicBuffers.push_back(buffer);
      }
    }
    return true;
  }

  void Shutdown() {
    if (context) {
      MakeCurrent();
      for (const Voice& v : voices) alDeleteSources(1, &v.source);
      if (musicSource) alDeleteSources(1, &musicSource);
      if (!buffers.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
    voices.clear();
    musicSource = 0;
    buffers.clear();
    musicBuffers.clear();
    cues.clear();
    pending.clear();
    musicStarted = false;
  }

  bool IsPlaying(ALuint source) const {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }

  void Start(const Cue& cue, float gain, float pitch) {
    if (voices.empty()) return;
    Voice* voice = nullptr;
    for (Voice& v : voices) {
      if (!IsPlaying(v.source)) {
        voice = &v;
        break;
      }
    }
    if (!voice) {
      voice = &*std::min_element(voices.begin(), voices.end(),
                                 [](const Voice& a, const Voice& b) { return a.serial < b.serial; });
      alSourceStop(voice->source);
    }
    voice->serial = nextSerial++;
    voice->gain = gain;
    alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(cue.buffer));
    alSourcef(voice->source, AL_GAIN, sfxMuted ? 0.0f : gain);
    alSourcef(voice->source, AL_PITCH, pitch);
    alSourcePlay(voice->source);
  }

  void ApplyMusicGain() {
    if (musicSource) alSourcef(musicSource, AL_GAIN, musicMuted ? 0.0f : musicVolume);
  }

  // A device that goes away (headphones pulled) stops mixing for good: say so once and go quiet.
  void CheckConnected() {
    if (options.loopback || !alcIsExtensionPresent(device, "ALC_EXT_disconnect")) return;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    if (connected == ALC_FALSE) {
      Log("audio: output device lost; running silent");
      Shutdown();
    }
  }
};

OpenAlAudioBackend::OpenAlAudioBackend(std::filesystem::path soundsDir, LogSink log, OpenAlAudioOptions options)
    : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.dir = std::move(soundsDir);
  m.log = std::move(log);
  m.options = std::move(options);
  if (!m.OpenDevice() || !m.LoadContent()) {
    m.Shutdown();
    return;
  }
  for (int i = 0; i < std::max(1, m.options.voices); ++i) {
    const ALuint source = m.MakeSource();
    if (!source) break;
    m.voices.push_back({source, 0, 0.0f});
  }
  m.musicSource = m.MakeSource();
  if (m.voices.empty()) {
    m.Log("audio: no voices available; running silent");
    m.Shutdown();
  }
}

OpenAlAudioBackend::~OpenAlAudioBackend() { impl_->Shutdown(); }

void OpenAlAudioBackend::Play(const std::string& cue, float volume, float pitch, float delay) {
  Impl& m = *impl_;
  if (!m.MakeCurrent()) return;
  const auto it = m.cues.find(cue);
  if (it == m.cues.end()) {
    m.LogOnce("audio: no sound for cue \"" + cue + "\"");
    return;
  }
  const float gain = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) * it->second.volume : 0.0f;
  if (gain <= 0.0f) return;  // nothing to hear; keep the voices for sounds that are
  pitch = std::isfinite(pitch) && pitch > 0.0f ? std::clamp(pitch, kMinPitch, kMaxPitch) : 1.0f;
  if (std::isfinite(delay) && delay > 0.0f) {
    m.pending.push_back({&it->second, gain, pitch, m.clock + delay});
    return;
  }
  m.Start(it->second, gain, pitch);
}

void OpenAlAudioBackend::SetMuted(const std::string& bus, bool muted) {
  Impl& m = *impl_;
  if (bus == engine::AudioManager::kSfxBus) {
    m.sfxMuted = muted;
    if (!m.MakeCurrent()) return;
    for (const auto& v : m.voices) alSourcef(v.source, AL_GAIN, muted ? 0.0f : v.gain);
  } else if (bus == engine::AudioManager::kMusicBus) {
    m.musicMuted = muted;
    if (m.MakeCurrent()) m.ApplyMusicGain();
  } else {
    m.LogOnce("audio: unknown bus \"" + bus + "\"");
  }
}

void OpenAlAudioBackend::Update(float dt) {
  Impl& m = *impl_;
  if (!m.MakeCurrent()) return;
  if (std::isfinite(dt) && dt > 0.0f) m.clock += dt;
  // A small tolerance so a 0.2 s delay is due after 0.2 s of frame steps despite rounding.
  const double due = m.clock + 1e-6;
  std::vector<Impl::Pending> ready;
  std::erase_if(m.pending, [&](const Impl::Pending& p) {
    if (p.dueAt > due) return false;
    ready.push_back(p);
    return true;
  });
  for (const auto& p : ready) m.Start(*p.cue, p.gain, p.pitch);
  m.CheckConnected();
}

void OpenAlAudioBackend::StartMusic() {
  Impl& m = *impl_;
  if (!m.MakeCurrent() || m.musicStarted || !m.musicSource || m.musicBuffers.empty()) return;
  alSourcei(m.musicSource, AL_BUFFER, 0);
  alSourceQueueBuffers(m.musicSource, static_cast<ALsizei>(m.musicBuffers.size()), m.musicBuffers.data());
  // Looping a queue replays the whole playlist from its first file, without a gap.
  alSourcei(m.musicSource, AL_LOOPING, AL_TRUE);
  m.ApplyMusicGain();
  alSourcePlay(m.musicSource);
  m.musicStarted = true;
}

void OpenAlAudioBackend::StopMusic() {
  Impl& m = *impl_;
  if (!m.MakeCurrent() || !m.musicStarted) return;
  alSourceStop(m.musicSource);
  alSourcei(m.musicSource, AL_BUFFER, 0);
  m.musicStarted = false;
}

bool OpenAlAudioBackend::Silent() const { return !impl_->Live(); }

bool OpenAlAudioBackend::HasCue(const std::string& cue) const { return impl_->cues.contains(cue); }

int OpenAlAudioBackend::PlayingVoices() const {
  Impl& m = *impl_;
  if (!m.MakeCurrent()) return 0;
  return static_cast<int>(
      std::count_if(m.voices.begin(), m.voices.end(), [&](const Impl::Voice& v) { return m.IsPlaying(v.source); }));
}

std::size_t OpenAlAudioBackend::PendingPlays() const { return impl_->pending.size(); }

std::vector<float> OpenAlAudioBackend::Render(int frames) {
  Impl& m = *impl_;
  if (!m.options.loopback || frames <= 0 || !m.MakeCurrent()) return {};
  std::vector<float> out(static_cast<std::size_t>(frames) * kRenderChannels);
  m.renderSamples(m.device, out.data(), frames);
  return out;
}

int OpenAlAudioBackend::SampleRate() const {
  Impl& m = *impl_;
  if (!m.device || !m.Live()) return 0;
  ALCint rate = 0;
  alcGetIntegerv(m.device, ALC_FREQUENCY, 1, &rate);
  return rate;
}

}  // namespace desktop
