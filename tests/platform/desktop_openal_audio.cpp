// The OpenAL backend, heard through a loopback device (no sound card): the shipped cues sound,
// unclipped and in tune; volume, pitch, delay, the voice pool and both buses act on the mix.
// Also the WAV reader the content goes through.
#include "platform/desktop/OpenAlAudioBackend.h"
#include "platform/desktop/WavFile.h"

#include "audio/AudioConfig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using desktop::OpenAlAudioBackend;
using desktop::OpenAlAudioOptions;

constexpr int kRate = 44100;
constexpr int kFrameSamples = kRate / 60;  // one 60 Hz game frame of output
constexpr float kFrameSeconds = 1.0f / 60.0f;

const std::string kSounds = std::string(QT_CONTENT_DIR) + "/sounds";

// One backend on a loopback device, with its log.
class Loopback {
 public:
  explicit Loopback(OpenAlAudioOptions options = {}, std::string dir = kSounds) {
    options.loopback = true;
    options.loopbackRate = kRate;
    backend_ = std::make_unique<OpenAlAudioBackend>(dir, [this](const std::string& l) { log.push_back(l); },
                                                    options);
  }
  OpenAlAudioBackend& operator*() { return *backend_; }
  OpenAlAudioBackend* operator->() { return backend_.get(); }

  // The next `seconds` of the mix, left channel only (cues are centred: both channels agree).
  std::vector<float> Render(double seconds) { return Left(backend_->Render(int(std::lround(seconds * kRate)))); }

  // Renders `frames` game frames, stepping the delay clock after each as the front end does.
  std::vector<float> RenderFrames(int frames) {
    std::vector<float> out;
    for (int i = 0; i < frames; ++i) {
      const std::vector<float> chunk = Left(backend_->Render(kFrameSamples));
      out.insert(out.end(), chunk.begin(), chunk.end());
      backend_->Update(kFrameSeconds);
    }
    return out;
  }

  std::vector<std::string> log;

 private:
  static std::vector<float> Left(const std::vector<float>& stereo) {
    std::vector<float> left(stereo.size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
    return left;
  }
  std::unique_ptr<OpenAlAudioBackend> backend_;
};

struct Span {
  std::size_t from, to;
};
Span Seconds(double from, double to) { return {std::size_t(from * kRate), std::size_t(to * kRate)}; }

float Peak(const std::vector<float>& s, Span span = {0, SIZE_MAX}) {
  float peak = 0.0f;
  for (std::size_t i = span.from; i < std::min(span.to, s.size()); ++i) peak = std::max(peak, std::abs(s[i]));
  return peak;
}

double Rms(const std::vector<float>& s, Span span = {0, SIZE_MAX}) {
  const std::size_t to = std::min(span.to, s.size());
  if (to <= span.from) return 0.0;
  double sum = 0.0;
  for (std::size_t i = span.from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to - span.from));
}

// The dominant frequency of a tone, from its zero crossings.
double ZeroCrossingHz(const std::vector<float>& s, Span span) {
  int crossings = 0;
  for (std::size_t i = span.from + 1; i < std::min(span.to, s.size()); ++i) {
    crossings += (s[i - 1] < 0.0f) != (s[i] < 0.0f);
  }
  return crossings / (2.0 * double(span.to - span.from) / kRate);
}

float MaxDifference(const std::vector<float>& a, const std::vector<float>& b) {
  EXPECT_EQ(a.size(), b.size());
  float diff = 0.0f;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) diff = std::max(diff, std::abs(a[i] - b[i]));
  return diff;
}

// -60 dBFS: quieter than this over a cue's length is silence to a listener.
constexpr double kAudibleRms = 1e-3;

// The first (and only) file of the music playlist in cues.json, decoded.
desktop::WavData MusicFile() {
  std::ifstream in(kSounds + "/cues.json");
  const auto index = nlohmann::json::parse(in);
  desktop::WavData wav;
  std::string error;
  EXPECT_TRUE(desktop::ReadWav(kSounds + "/" + index.at("music").at("files").at(0).get<std::string>(), wav, error))
      << error;
  return wav;
}

TEST(OpenAlAudio, EveryCueTheGamePlaysSoundsUnclippedAtFullVolume) {
  const char* played[] = {
      AudioConfig::ON_TARGET_C, AudioConfig::ON_TARGET_D, AudioConfig::ON_TARGET_E, AudioConfig::ON_TARGET_G,
      AudioConfig::ON_TARGET_A, AudioConfig::ROTATE, AudioConfig::ROTATE_1, AudioConfig::MOVE_1_SIDE,
      AudioConfig::CLICK, AudioConfig::LIFT_UP, AudioConfig::LIFT_DOWN, AudioConfig::KLOCEK_DENY_MOVE,
      AudioConfig::BEAM_LIGHT_UP, AudioConfig::PAIR_CONNECTORS_SFX_2, AudioConfig::PILLAR_SIGN_PAIR,
      AudioConfig::ANIMATE_LEVEL_IN_SHORT, AudioConfig::ANIMATE_LEVEL_OUT, AudioConfig::ANIMATE_LEVEL_OUT_2,
      AudioConfig::ANIMATE_LEVEL_VICTORY,
  };
  for (const char* cue : played) {
    SCOPED_TRACE(cue);
    Loopback audio;
    ASSERT_FALSE(audio->Silent());
    EXPECT_TRUE(audio->HasCue(cue));
    audio->Play(cue, 1.0f, 1.0f, 0.0f);
    const std::vector<float> mix = audio.Render(1.0);
    EXPECT_GT(Rms(mix), kAudibleRms);
    EXPECT_LT(Peak(mix), 1.0f);
    EXPECT_GT(Peak(mix), 0.1f);
  }
}

TEST(OpenAlAudio, ChordNotesSoundAtTheirMusicalPitches) {
  const struct {
    const char* cue;
    double hz;
  } notes[] = {
      {AudioConfig::ON_TARGET_C, 523.25}, {AudioConfig::ON_TARGET_D, 587.33}, {AudioConfig::ON_TARGET_E, 659.26},
      {AudioConfig::ON_TARGET_G, 783.99}, {AudioConfig::ON_TARGET_A, 880.00},
  };
  for (const auto& note : notes) {
    SCOPED_TRACE(note.cue);
    Loopback audio;
    audio->Play(note.cue, 1.0f, 1.0f, 0.0f);
    const std::vector<float> mix = audio.Render(0.6);
    EXPECT_NEAR(ZeroCrossingHz(mix, Seconds(0.05, 0.55)), note.hz, note.hz * 0.01);
  }
}

TEST(OpenAlAudio, VolumeScalesTheMixAndPitchTransposesIt) {
  Loopback reference;
  reference->Play(AudioConfig::ON_TARGET_A, 0.8f, 1.0f, 0.0f);
  const std::vector<float> base = reference.Render(0.6);
  const float basePeak = Peak(base);
  const double baseHz = ZeroCrossingHz(base, Seconds(0.05, 0.55));
  ASSERT_GT(basePeak, 0.1f);
  ASSERT_LT(basePeak, 1.0f);

  const struct {
    float volume, pitch;
  } cases[] = {{0.4f, 1.0f}, {0.2f, 1.0f}, {0.8f, 2.0f}, {0.8f, 0.5f}, {0.8f, 1.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pitch " << c.pitch);
    Loopback audio;
    audio->Play(AudioConfig::ON_TARGET_A, c.volume, c.pitch, 0.0f);
    const std::vector<float> mix = audio.Render(0.6);
    EXPECT_NEAR(ZeroCrossingHz(mix, Seconds(0.05, 0.55)) / baseHz, c.pitch, 0.02 * c.pitch);
    if (c.pitch == 1.0f) {
      EXPECT_NEAR(Peak(mix) / basePeak, c.volume / 0.8f, 0.01);
    }
  }
}

TEST(OpenAlAudio, MutedEffectsBusSilencesSoundingAndDelayedCuesUntilUnmuted) {
  Loopback audio;
  audio->SetMuted("sfx", true);
  audio->Play(AudioConfig::ON_TARGET_A, 1.0f, 1.0f, 0.0f);
  audio->Play(AudioConfig::ON_TARGET_E, 1.0f, 1.0f, 0.1f);
  EXPECT_EQ(Peak(audio.RenderFrames(15)), 0.0f);  // 0.25 s: the delayed one came due meanwhile
  EXPECT_EQ(audio->PlayingVoices(), 2);

  // Unmuting brings back the voices still sounding, not only later ones.
  audio->SetMuted("sfx", false);
  EXPECT_GT(Rms(audio.Render(0.2)), kAudibleRms);
}

TEST(OpenAlAudio, EffectsBusAndMusicMuteIndependently) {
  const auto render = [](bool music, bool muteSfx, bool muteMusic) {
    Loopback audio;
    if (music) audio->StartMusic();
    audio->SetMuted("sfx", muteSfx);
    audio->SetMuted("music", muteMusic);
    audio->Play(AudioConfig::ON_TARGET_A, 1.0f, 1.0f, 0.0f);
    return audio.Render(1.0);
  };
  const std::vector<float> cueOnly = render(false, false, false);
  const std::vector<float> both = render(true, false, false);
  Loopback musicAlone;
  musicAlone->StartMusic();
  const std::vector<float> musicOnly = musicAlone.Render(1.0);
  ASSERT_GT(Rms(musicOnly), kAudibleRms);
  ASSERT_GT(MaxDifference(both, cueOnly), 0.01f);

  EXPECT_LT(MaxDifference(render(true, false, true), cueOnly), 1e-6f) << "music muted: the cue alone";
  EXPECT_LT(MaxDifference(render(true, true, false), musicOnly), 1e-6f) << "effects muted: the music alone";
  EXPECT_EQ(Peak(render(true, true, true)), 0.0f) << "both muted";
}

TEST(OpenAlAudio, DelayedPlayStartsWhenGameTimeReachesIt) {
  Loopback audio;
  audio->Play(AudioConfig::ON_TARGET_A, 0.8f, 1.0f, 0.2f);
  EXPECT_EQ(audio->PendingPlays(), 1u);
  const std::vector<float> mix = audio.RenderFrames(18);  // 0.3 s
  EXPECT_EQ(audio->PendingPlays(), 0u);
  EXPECT_EQ(Peak(mix, Seconds(0.0, 0.2)), 0.0f);
  EXPECT_GT(Rms(mix, Seconds(0.2, 0.2 + kFrameSeconds)), kAudibleRms);

  // The delay clock is game time: with the game paused (no time passing) nothing comes due.
  Loopback paused;
  paused->Play(AudioConfig::ON_TARGET_A, 0.8f, 1.0f, 0.2f);
  for (int i = 0; i < 30; ++i) paused->Update(0.0f);
  EXPECT_EQ(Peak(paused.Render(0.5)), 0.0f);
  EXPECT_EQ(paused->PendingPlays(), 1u);
}

TEST(OpenAlAudio, PlaysBeyondTheVoicePoolTakeOverTheOldestVoice) {
  OpenAlAudioOptions two;
  two.voices = 2;
  Loopback crowded(two);
  crowded->Play(AudioConfig::ON_TARGET_C, 1.0f, 1.0f, 0.0f);
  crowded->Play(AudioConfig::ON_TARGET_E, 1.0f, 1.0f, 0.0f);
  crowded->Play(AudioConfig::ON_TARGET_A, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(crowded->PlayingVoices(), 2);

  Loopback expected(two);
  expected->Play(AudioConfig::ON_TARGET_E, 1.0f, 1.0f, 0.0f);
  expected->Play(AudioConfig::ON_TARGET_A, 1.0f, 1.0f, 0.0f);
  EXPECT_LT(MaxDifference(crowded.Render(0.5), expected.Render(0.5)), 1e-5f);
}

TEST(OpenAlAudio, MusicLoopsWithoutAGap) {
  Loopback audio;
  audio->StartMusic();
  audio->StartMusic();  // a second start must not restart or double the playlist
  const std::vector<float> mix = audio.Render(26.0);
  EXPECT_LT(Peak(mix), 1.0f);
  // Every tenth of a second sounds, across the loop point (24 s) and after it.
  for (double t = 0.5; t < 25.9; t += 0.1) {
    ASSERT_GT(Rms(mix, Seconds(t, t + 0.1)), kAudibleRms) << "at " << t << " s";
  }
  // One loop later the mix is the same again, sample for sample: the second time round starts
  // right where the first ended, neither late nor early. (The first half second is left out:
  // the resampler starts from silence there rather than from the loop's end.)
  const double loop = MusicFile().Seconds();
  ASSERT_LT(loop + 1.5, 26.0);
  const std::size_t shift = std::size_t(std::lround(loop * kRate));
  float worst = 0.0f;
  for (std::size_t i = Seconds(0.5, 0).from; i < Seconds(1.5, 0).from; ++i) {
    worst = std::max(worst, std::abs(mix[i + shift] - mix[i]));
  }
  EXPECT_LT(worst, 1e-4f) << "the music's second round is not its first";
  audio->StopMusic();
  EXPECT_EQ(Peak(audio.Render(0.1)), 0.0f);
}

// A click is a jump in the waveform: broadband energy that the second difference (a crude
// high-pass) shows. Where the file's end joins its start, the 5 ms around the join must be no
// rougher than 95 % of the music itself is.
TEST(OpenAlAudio, MusicFileJoinsItsEndToItsStartWithoutAClick) {
  const desktop::WavData wav = MusicFile();
  ASSERT_EQ(wav.channels, 1);
  const std::vector<std::int16_t>& s = wav.samples;
  const std::size_t n = s.size(), half = std::size_t(wav.sampleRate) / 400;  // 2.5 ms
  ASSERT_GT(n, 4 * half);
  // The signal as it plays looped: index i wraps around.
  auto at = [&](std::ptrdiff_t i) { return double(s[std::size_t((i % std::ptrdiff_t(n) + n) % n)]); };
  auto roughness = [&](std::ptrdiff_t centre) {
    double sum = 0.0;
    for (std::ptrdiff_t i = centre - std::ptrdiff_t(half); i < centre + std::ptrdiff_t(half); ++i) {
      const double d2 = at(i + 1) - 2.0 * at(i) + at(i - 1);
      sum += d2 * d2;
    }
    return std::sqrt(sum / double(2 * half));
  };
  std::vector<double> windows;
  for (std::size_t c = 2 * half; c + 2 * half < n; c += 2 * half) windows.push_back(roughness(std::ptrdiff_t(c)));
  std::sort(windows.begin(), windows.end());
  const double p95 = windows[windows.size() * 95 / 100];
  EXPECT_LE(roughness(0), p95) << "the join is rougher than nearly all of the music: a click";
}

TEST(OpenAlAudio, WithoutADeviceRunsSilentWithOneLogLine) {
  std::vector<std::string> log;
  OpenAlAudioOptions options;
  options.deviceName = "no such output device";
  OpenAlAudioBackend audio(kSounds, [&](const std::string& l) { log.push_back(l); }, options);
  EXPECT_TRUE(audio.Silent());
  audio.Play(AudioConfig::CLICK, 1.0f, 1.0f, 0.0f);
  audio.Play(AudioConfig::CLICK, 1.0f, 1.0f, 0.5f);
  audio.SetMuted("sfx", true);
  audio.SetMuted("music", true);
  audio.StartMusic();
  audio.Update(1.0f);
  EXPECT_TRUE(audio.Render(100).empty());
  EXPECT_EQ(audio.PlayingVoices(), 0);
  EXPECT_EQ(log, std::vector<std::string>{"audio: no output device; running silent"});
}

TEST(OpenAlAudio, MissingContentRunsSilentAndUnknownNamesLogOnce) {
  Loopback noContent({}, "/nonexistent/sounds");
  EXPECT_TRUE(noContent->Silent());
  ASSERT_EQ(noContent.log.size(), 1u);
  EXPECT_NE(noContent.log[0].find("cues.json"), std::string::npos);

  Loopback audio;
  for (int i = 0; i < 3; ++i) {
    audio->Play("NO_SUCH_CUE", 1.0f, 1.0f, 0.0f);
    audio->SetMuted("ambience", true);
  }
  EXPECT_EQ(Peak(audio.Render(0.1)), 0.0f);
  EXPECT_EQ(audio.log,
            (std::vector<std::string>{"audio: no sound for cue \"NO_SUCH_CUE\"", "audio: unknown bus \"ambience\""}));
}

TEST(OpenAlAudio, DefaultDeviceOpensOnTheNullDriver) {
  const char* drivers = std::getenv("ALSOFT_DRIVERS");
  if (!drivers || std::string(drivers) != "null") GTEST_SKIP() << "runs with ALSOFT_DRIVERS=null";
  std::vector<std::string> log;
  OpenAlAudioBackend audio(kSounds, [&](const std::string& l) { log.push_back(l); });
  EXPECT_FALSE(audio.Silent());
  EXPECT_TRUE(audio.Render(10).empty());  // a real device mixes on its own
  audio.StartMusic();
  audio.Play(AudioConfig::ANIMATE_LEVEL_VICTORY, 1.0f, 1.0f, 0.0f);
  audio.Update(kFrameSeconds);
  EXPECT_EQ(audio.PlayingVoices(), 1);
  EXPECT_TRUE(log.empty());
}

// --- WAV files ---

TEST(WavFile, EncodedSoundParsesBackAndOddChunksAreSkipped) {
  desktop::WavData stereo;
  stereo.sampleRate = 22050;
  stereo.channels = 2;
  stereo.samples = {0, -1, 32767, -32768, 1234, -4321};
  std::vector<unsigned char> bytes = desktop::EncodeWav(stereo);
  desktop::WavData back;
  std::string error;
  ASSERT_TRUE(desktop::ParseWav(bytes, back, error)) << error;
  EXPECT_EQ(back.sampleRate, 22050);
  EXPECT_EQ(back.channels, 2);
  EXPECT_EQ(back.samples, stereo.samples);
  EXPECT_EQ(back.Frames(), 3u);

  // An odd-sized chunk before the data carries a pad byte; the reader must step over both.
  const unsigned char list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  bytes.insert(bytes.begin() + 36, std::begin(list), std::end(list));
  ASSERT_TRUE(desktop::ParseWav(bytes, back, error)) << error;
  EXPECT_EQ(back.samples, stereo.samples);
}

TEST(WavFile, EightBitSamplesWidenAroundTheirMidpoint) {
  std::vector<unsigned char> bytes = desktop::EncodeWav({8000, 1, {0, 0}});
  bytes[34] = 8;                                    // bits per sample
  bytes[32] = 1;                                    // block size
  bytes[40] = 3;                                    // data size: three 8-bit samples
  bytes.resize(44);
  bytes.insert(bytes.end(), {128, 255, 0});
  bytes.push_back(0);  // pad byte of the odd-sized data chunk
  desktop::WavData out;
  std::string error;
  ASSERT_TRUE(desktop::ParseWav(bytes, out, error)) << error;
  EXPECT_EQ(out.samples, (std::vector<std::int16_t>{0, 127 * 256, -128 * 256}));
}

TEST(WavFile, RejectsWhatItCannotPlayWithAReason) {
  const std::vector<unsigned char> good = desktop::EncodeWav({22050, 1, {1, 2, 3, 4}});
  const struct {
    const char* what;
    std::size_t at;           // byte to change (or the size to cut to, when value < 0)
    int value;
    const char* reason;       // part of the error
  } cases[] = {
      {"not RIFF", 0, 'X', "RIFF"},
      {"float samples", 20, 3, "not integer PCM"},
      {"24-bit samples", 34, 24, "24-bit"},
      {"three channels", 22, 3, "3 channels"},
      {"data cut short", 48, -1, "cut short"},
      {"no data chunk", 36, 'x', "no data chunk"},
      {"no format chunk", 12, 'x', "no format chunk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes = good;
    if (c.value < 0) {
      bytes.resize(c.at);
    } else {
      bytes[c.at] = static_cast<unsigned char>(c.value);
    }
    desktop::WavData out;
    out.sampleRate = 7;
    std::string error;
    EXPECT_FALSE(desktop::ParseWav(bytes, out, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(out.sampleRate, 7) << "left untouched";
  }
  std::string error;
  desktop::WavData out;
  EXPECT_FALSE(desktop::ReadWav("/nonexistent/x.wav", out, error));
  EXPECT_NE(error.find("/nonexistent/x.wav"), std::string::npos);
}

}  // namespace
