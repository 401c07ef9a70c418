// synth_sounds: synthesizes the game's sound content (every played cue and the music loop) and
// writes the WAV files and cues.json into a folder, normally content/sounds.
//
//   synth_sounds <output folder>
//
// The output is deterministic: the noise comes from fixed seeds, so running the tool again
// reproduces the committed files byte for byte. Edit the recipes here, run it, commit the files.
#include "platform/desktop/WavFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kCuePeak = 0.8;    // every effect is normalized to this peak (about -2 dBFS)
constexpr double kMusicPeak = 0.7;

using Signal = std::vector<double>;

// Note frequencies, equal temperament from A4 = 440 Hz.
double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }
const double C5 = Note(3), D5 = Note(5), E5 = Note(7), G5 = Note(10), A5 = Note(12);

std::size_t Samples(double seconds) { return static_cast<std::size_t>(std::lround(seconds * kRate)); }

// xorshift32: a small deterministic noise source.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return double(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

// Chamberlin state-variable filter; cutoff may change every sample.
class BandPass {
 public:
  explicit BandPass(double q) : damp_(1.0 / q) {}
  double Step(double in, double cutoff) {
    const double f = 2.0 * std::sin(std::numbers::pi * std::min(cutoff, kRate / 6.0) / kRate);
    low_ += f * band_;
    const double high = in - low_ - damp_ * band_;
    band_ += f * high;
    return band_;
  }
  double Low() const { return low_; }

 private:
  double damp_;
  double low_ = 0.0, band_ = 0.0;
};

class LowPass {
 public:
  double Step(double in, double cutoff) {
    const double a = 1.0 - std::exp(-kTwoPi * cutoff / kRate);
    y_ += a * (in - y_);
    return y_;
  }

 private:
  double y_ = 0.0;
};

// Raised-cosine ramp 0 -> 1 over [0, length].
double Ramp(double t, double length) {
  if (t <= 0.0) return 0.0;
  if (t >= length) return 1.0;
  return 0.5 - 0.5 * std::cos(std::numbers::pi * t / length);
}

// Percussive envelope: a short raised-cosine attack, then exponential decay with time constant tau.
double Strike(double t, double attack, double tau) {
  if (t < 0.0) return 0.0;
  return Ramp(t, attack) * std::exp(-std::max(0.0, t - attack) / tau);
}

// A swell: rises over the first `peakAt` fraction of `length` and falls to zero at its end.
double Swell(double t, double length, double peakAt) {
  if (t <= 0.0 || t >= length) return 0.0;
  const double x = t / length;
  return x < peakAt ? Ramp(x, peakAt) : 1.0 - Ramp(x - peakAt, 1.0 - peakAt);
}

// Frequency glide from f0 to f1 (exponential in pitch) as time runs over [0, length].
double Glide(double t, double length, double f0, double f1) {
  const double x = std::clamp(t / length, 0.0, 1.0);
  return f0 * std::pow(f1 / f0, x);
}

// A soft mallet-struck tone: near-harmonic partials that die faster the higher they are, plus
// a slightly detuned twin of the fundamental for a slow shimmer.
void AddBell(Signal& s, double start, double freq, double amp, double tau) {
  struct Partial { double ratio, amp, tauScale; };
  static constexpr Partial kPartials[] = {
      {1.0, 1.0, 1.0}, {1.0021, 0.28, 0.9}, {2.0, 0.30, 0.45}, {3.0, 0.10, 0.28}, {4.02, 0.04, 0.18}};
  const std::size_t first = Samples(start);
  const std::size_t length = Samples(tau * 7.0);
  for (std::size_t i = 0; i < length && first + i < s.size(); ++i) {
    const double t = double(i) / kRate;
    double v = 0.0;
    for (const Partial& p : kPartials) {
      if (freq * p.ratio >= kRate * 0.45) continue;
      v += p.amp * std::sin(kTwoPi * freq * p.ratio * t) * Strike(t, 0.004, tau * p.tauScale);
    }
    s[first + i] += amp * v;
  }
}

// A glassy chime: a bell with the inharmonic overtones of a struck glass.
void AddGlass(Signal& s, double start, double freq, double amp, double tau) {
  struct Partial { double ratio, amp, tauScale; };
  static constexpr Partial kPartials[] = {{1.0, 1.0, 1.0}, {2.756, 0.22, 0.5}, {5.404, 0.07, 0.3}};
  const std::size_t first = Samples(start);
  for (std::size_t i = 0; i < Samples(tau * 7.0) && first + i < s.size(); ++i) {
    const double t = double(i) / kRate;
    double v = 0.0;
    for (const Partial& p : kPartials) {
      if (freq * p.ratio >= kRate * 0.45) continue;
      v += p.amp * std::sin(kTwoPi * freq * p.ratio * t) * Strike(t, 0.002, tau * p.tauScale);
    }
    s[first + i] += amp * v;
  }
}

// A sine whose frequency follows freq(t), with amplitude env(t).
void AddSweep(Signal& s, const std::function<double(double)>& freq, const std::function<double(double)>& env,
              double amp) {
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    s[i] += amp * env(t) * std::sin(phase);
    phase += kTwoPi * freq(t) / kRate;
  }
}

// Band-passed noise whose centre follows centre(t), with amplitude env(t). Two filter stages
// keep the hiss out of the band's skirts, so it sounds like moving air rather than static.
void AddAir(Signal& s, std::uint32_t seed, double q, const std::function<double(double)>& centre,
            const std::function<double(double)>& env, double amp) {
  Noise noise(seed);
  BandPass first(q), second(q);
  const double scale = 1.0 / (q * q);  // the band output peaks at q per stage
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    const double c = centre(t);
    s[i] += amp * scale * env(t) * second.Step(first.Step(noise.Next(), c), c);
  }
}

// Scales to `peak`, fades the last few milliseconds so the cue ends at zero.
void Finish(Signal& s, double peak) {
  const std::size_t fade = std::min<std::size_t>(Samples(0.01), s.size());
  for (std::size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= double(i) / fade;
  double top = 0.0;
  for (double v : s) top = std::max(top, std::abs(v));
  if (top > 0.0) {
    for (double& v : s) v *= peak / top;
  }
}

// --- the cues ---------------------------------------------------------------------------

Signal ChordNote(double freq) {
  Signal s(Samples(2.0));
  AddBell(s, 0.0, freq, 1.0, 0.55);
  Finish(s, kCuePeak);
  return s;
}

Signal Click() {
  Signal s(Samples(0.04));
  Noise noise(11);
  BandPass filter(2.0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    const double tick = std::sin(kTwoPi * 1900.0 * t) * Strike(t, 0.0005, 0.004);
    const double body = 0.6 * std::sin(kTwoPi * 420.0 * t) * Strike(t, 0.001, 0.008);
    const double grit = 0.4 * filter.Step(noise.Next(), 3500.0) * Strike(t, 0.0003, 0.002);
    s[i] = tick + body + grit;
  }
  Finish(s, kCuePeak);
  return s;
}

// A short pitched blip gliding from f0 to f1.
Signal Lift(double f0, double f1) {
  const double length = 0.2;
  Signal s(Samples(length));
  auto freq = [=](double t) { return Glide(t, 0.12, f0, f1); };
  auto env = [=](double t) { return Strike(t, 0.008, 0.05) * (1.0 - Ramp(t - 0.15, 0.05)); };
  AddSweep(s, freq, env, 1.0);
  AddSweep(s, [=](double t) { return 2.0 * freq(t); }, env, 0.18);
  Finish(s, kCuePeak);
  return s;
}

// A turn: air rushing past, its band rising and falling.
Signal RotateSwish() {
  const double length = 0.45;
  Signal s(Samples(length));
  AddAir(s, 21, 1.6, [=](double t) { return 700.0 + 2200.0 * Swell(t, length, 0.45); },
         [=](double t) { return Swell(t, length, 0.4); }, 1.0);
  Finish(s, kCuePeak);
  return s;
}

// The second layer of a turn: a lower, rounder whoosh with a faint falling tone.
Signal RotateWhoosh() {
  const double length = 0.4;
  Signal s(Samples(length));
  AddAir(s, 22, 1.0, [=](double t) { return Glide(t, length, 500.0, 1400.0); },
         [=](double t) { return Swell(t, length, 0.3); }, 1.0);
  AddSweep(s, [=](double t) { return Glide(t, length, 260.0, 150.0); },
           [=](double t) { return Swell(t, length, 0.25); }, 0.12);
  Finish(s, kCuePeak);
  return s;
}

// A side sliding along its beam: grainy low rumble, then a soft stop.
Signal SideSlide() {
  const double length = 0.5;
  Signal s(Samples(length));
  Noise noise(31);
  LowPass lp1, lp2;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    const double grain = 0.75 + 0.25 * std::sin(kTwoPi * 31.0 * t);
    const double cutoff = Glide(t, 0.4, 400.0, 1100.0);
    const double rumble = lp2.Step(lp1.Step(noise.Next(), cutoff), cutoff);
    s[i] = 2.5 * rumble * grain * Swell(t, 0.42, 0.5) +
           0.5 * std::sin(kTwoPi * 95.0 * t) * Strike(t - 0.38, 0.004, 0.035);
  }
  Finish(s, kCuePeak);
  return s;
}

// A refused drop: two soft low buzzes.
Signal DenyBuzz() {
  Signal s(Samples(0.34));
  LowPass lp;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    double v = 0.0;
    for (int n = 1; n <= 9; n += 2) {
      v += std::sin(kTwoPi * 140.0 * n * t) / n + 0.7 * std::sin(kTwoPi * 147.0 * n * t) / n;
    }
    const double gate = Swell(t, 0.13, 0.15) + Swell(t - 0.18, 0.14, 0.15);
    s[i] = lp.Step(v * gate, 1800.0);
  }
  Finish(s, kCuePeak);
  return s;
}

// A beam lighting up: a rising, trembling shimmer.
Signal BeamLightUp() {
  const double length = 0.9;
  Signal s(Samples(length));
  auto env = [=](double t) { return Swell(t, length, 0.55) * (0.8 + 0.2 * std::sin(kTwoPi * 11.0 * t)); };
  auto freq = [=](double t) { return Glide(t, 0.6, 420.0, 1260.0); };
  AddSweep(s, freq, env, 1.0);
  AddSweep(s, [=](double t) { return 1.5 * freq(t); }, env, 0.35);
  AddAir(s, 41, 4.0, [=](double t) { return 2.5 * freq(t); }, env, 0.4);
  Finish(s, kCuePeak);
  return s;
}

// Two connectors pairing: a bright two-note chime (E6 then B6).
Signal PairingChime() {
  Signal s(Samples(0.9));
  AddBell(s, 0.0, Note(19), 1.0, 0.2);
  AddBell(s, 0.07, Note(26), 0.7, 0.18);
  Finish(s, kCuePeak);
  return s;
}

// A sign pairing with a pillar: a glass chime on G5; the game raises its pitch for each sign in
// turn (1, 1.5, 2, ...), which walks up the harmonics of G.
Signal PillarChime() {
  Signal s(Samples(0.7));
  AddGlass(s, 0.0, G5, 1.0, 0.16);
  Finish(s, kCuePeak);
  return s;
}

// The level flying in (rising) or out (falling): a filtered-noise sweep over a gliding tone.
Signal LevelSweep(bool rising) {
  const double length = 0.9;
  Signal s(Samples(length));
  const double lo = 300.0, hi = 2800.0;
  auto centre = [=](double t) { return rising ? Glide(t, length, lo, hi) : Glide(t, length, hi, lo); };
  auto env = [=](double t) { return Swell(t, length, rising ? 0.7 : 0.25); };
  AddAir(s, rising ? 51 : 52, 2.5, centre, env, 1.0);
  AddSweep(s, [=](double t) { return centre(t) * 0.33; }, env, 0.1);
  Finish(s, kCuePeak);
  return s;
}

// The lights going out: a slow, low power-down.
Signal LightsOut() {
  const double length = 1.4;
  Signal s(Samples(length));
  auto env = [=](double t) { return Swell(t, length, 0.08); };
  AddSweep(s, [=](double t) { return Glide(t, length, 330.0, 70.0); }, env, 1.0);
  AddSweep(s, [=](double t) { return Glide(t, length, 495.0, 105.0); }, env, 0.3);
  AddAir(s, 61, 1.2, [=](double t) { return Glide(t, length, 1500.0, 200.0); }, env, 0.8);
  Finish(s, kCuePeak);
  return s;
}

// The level solved: a C major chord struck as a quick upward arpeggio.
Signal VictoryChord() {
  Signal s(Samples(2.6));
  const double notes[] = {C5, E5, G5, Note(15)};
  for (int i = 0; i < 4; ++i) AddBell(s, 0.08 * i, notes[i], 1.0 - 0.1 * i, 0.7);
  AddBell(s, 0.0, Note(-9), 0.5, 0.9);  // C4 under it
  Finish(s, kCuePeak);
  return s;
}

// The music: a soft pad over the chords a, F, C and G, six seconds each, with a sparse bell line
// on the game's five notes. Every note's tail wraps around the end, so the file loops seamlessly.
Signal MusicLoop() {
  const double chordLength = 6.0;
  const int chords = 4;
  const std::size_t loop = Samples(chordLength * chords);
  Signal s(loop, 0.0);
  auto addWrapped = [&](std::size_t at, const Signal& voice) {
    for (std::size_t i = 0; i < voice.size(); ++i) s[(at + i) % loop] += voice[i];
  };

  struct Chord { double bass; double pad[3]; };
  const Chord progression[chords] = {
      {Note(-24), {Note(-12), Note(-9), Note(-5)}},   // a: A2 | A3 C4 E4
      {Note(-28), {Note(-16), Note(-12), Note(-9)}},  // F: F2 | F3 A3 C4
      {Note(-21), {Note(-14), Note(-9), Note(-5)}},   // C: C3 | G3 C4 E4
      {Note(-26), {Note(-14), Note(-10), Note(-7)}},  // G: G2 | G3 B3 D4
  };
  const double attack = 1.8, release = 2.6;
  const double voiceLength = chordLength + release;
  for (int c = 0; c < chords; ++c) {
    const std::size_t at = Samples(c * chordLength);
    auto env = [&](double t) { return Ramp(t, attack) * (1.0 - Ramp(t - chordLength, release)); };
    auto tone = [&](double f, double amp, double drift) {
      Signal v(Samples(voiceLength));
      for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = double(i) / kRate;
        const double e = env(t) * (0.85 + 0.15 * std::sin(kTwoPi * 0.2 * t + drift));
        v[i] = amp * e *
               (std::sin(kTwoPi * f * t) + 0.6 * std::sin(kTwoPi * f * 1.003 * t + drift) +
                0.18 * std::sin(kTwoPi * 2.0 * f * t) + 0.05 * std::sin(kTwoPi * 3.0 * f * t));
      }
      return v;
    };
    addWrapped(at, tone(progression[c].bass, 0.5, 0.3));
    for (int n = 0; n < 3; ++n) addWrapped(at, tone(progression[c].pad[n], 0.28, 1.1 * n));
  }

  // The bell line: (beat, note), beats of 0.75 s, eight to a chord.
  struct Bell { double beat; double freq; };
  const Bell melody[] = {
      {1, E5}, {3, A5}, {5, C5 * 2}, {7, G5},         // over a
      {9, A5}, {11, G5}, {13, E5}, {15, C5},          // over F
      {17, E5}, {18.5, G5}, {21, D5}, {23, E5},       // over C
      {25, D5}, {27, G5}, {29, D5 * 2}, {31, G5 / 2}, // over G
  };
  for (const Bell& b : melody) {
    Signal v(Samples(3.5), 0.0);
    AddBell(v, 0.0, b.freq, 0.13, 0.6);
    addWrapped(Samples(b.beat * 0.75), v);
  }

  double top = 0.0;
  for (double v : s) top = std::max(top, std::abs(v));
  for (double& v : s) v *= kMusicPeak / top;
  return s;
}

desktop::WavData ToWav(const Signal& s) {
  desktop::WavData w;
  w.sampleRate = kRate;
  w.channels = 1;
  w.samples.reserve(s.size());
  for (double v : s) {
    w.samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)));
  }
  return w;
}

struct CueRecipe {
  const char* cue;
  const char* file;
  double volume;  // base volume in cues.json; the game's own volume multiplies it
  std::function<Signal()> make;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: synth_sounds <output folder>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);

  const std::vector<CueRecipe> recipes = {
      {"ON_TARGET_C", "on_target_c.wav", 0.8, [] { return ChordNote(C5); }},
      {"ON_TARGET_D", "on_target_d.wav", 0.8, [] { return ChordNote(D5); }},
      {"ON_TARGET_E", "on_target_e.wav", 0.8, [] { return ChordNote(E5); }},
      {"ON_TARGET_G", "on_target_g.wav", 0.8, [] { return ChordNote(G5); }},
      {"ON_TARGET_A", "on_target_a.wav", 0.8, [] { return ChordNote(A5); }},
      {"ROTATE", "rotate.wav", 0.7, RotateSwish},
      {"ROTATE_1", "rotate_1.wav", 0.6, RotateWhoosh},
      {"MOVE_1_SIDE", "move_1_side.wav", 1.0, SideSlide},
      {"CLICK", "click.wav", 1.0, Click},
      {"LIFT_UP", "lift_up.wav", 1.0, [] { return Lift(330.0, 660.0); }},
      {"LIFT_DOWN", "lift_down.wav", 1.0, [] { return Lift(660.0, 330.0); }},
      {"KLOCEK_DENY_MOVE", "klocek_deny_move.wav", 0.9, DenyBuzz},
      {"BEAM_LIGHT_UP", "beam_light_up.wav", 1.0, BeamLightUp},
      {"PAIR_CONNECTORS_SFX_2", "pair_connectors_sfx_2.wav", 0.9, PairingChime},
      {"PILLAR_SIGN_PAIR", "pillar_sign_pair.wav", 1.0, PillarChime},
      {"ANIMATE_LEVEL_IN_SHORT", "animate_level_in_short.wav", 1.0, [] { return LevelSweep(true); }},
      {"ANIMATE_LEVEL_OUT", "animate_level_out.wav", 1.0, [] { return LevelSweep(false); }},
      {"ANIMATE_LEVEL_OUT_2", "animate_level_out_2.wav", 1.0, LightsOut},
      {"ANIMATE_LEVEL_VICTORY", "animate_level_victory.wav", 0.9, VictoryChord},
  };
  const char* musicFile = "music_loop.wav";
  const double musicVolume = 0.35;

  nlohmann::ordered_json cues = nlohmann::ordered_json::object();
  std::string error;
  std::size_t total = 0;
  auto write = [&](const char* file, const Signal& s) {
    const desktop::WavData wav = ToWav(s);
    if (!desktop::WriteWav(dir / file, wav, error)) {
      std::fprintf(stderr, "synth_sounds: %s\n", error.c_str());
      return false;
    }
    total += 44 + wav.samples.size() * 2;
    std::printf("%-30s %5.2f s\n", file, wav.Seconds());
    return true;
  };
  for (const CueRecipe& r : recipes) {
    if (!write(r.file, r.make())) return 1;
    cues[r.cue] = {{"file", r.file}, {"volume", r.volume}};
  }
  if (!write(musicFile, MusicLoop())) return 1;

  nlohmann::ordered_json doc;
  doc["cues"] = cues;
  doc["music"] = {{"files", nlohmann::ordered_json::array({musicFile})}, {"volume", musicVolume}};
  std::ofstream json(dir / "cues.json", std::ios::trunc);
  json << doc.dump(2) << "\n";
  if (!json) {
    std::fprintf(stderr, "synth_sounds: %s: cannot write\n", (dir / "cues.json").string().c_str());
    return 1;
  }
  std::printf("%zu files, %.1f KiB\n", recipes.size() + 1, total / 1024.0);
  return 0;
}
