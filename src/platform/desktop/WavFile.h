// RIFF/WAVE files of integer PCM: the sound content's file format, read by the audio backend
// and written by the sound synthesizer tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace desktop {

// Decoded sound: interleaved signed 16-bit samples (8-bit files are widened on reading).
struct WavData {
  int sampleRate = 0;
  int channels = 0;  // 1 or 2
  std::vector<std::int16_t> samples;

  std::size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
  double Seconds() const { return sampleRate > 0 ? double(Frames()) / sampleRate : 0.0; }
};

// Parses a whole file held in memory. Accepts 8- and 16-bit PCM (also in the extensible
// header), mono or stereo, chunks in any order. False with `error` saying what is wrong;
// `out` is left untouched then.
bool ParseWav(std::span<const unsigned char> bytes, WavData& out, std::string& error);

// Reads and parses a file; `error` starts with the file's path.
bool ReadWav(const std::filesystem::path& path, WavData& out, std::string& error);

// The canonical 44-byte-header file of `data` (16-bit PCM).
std::vector<unsigned char> EncodeWav(const WavData& data);

// Writes EncodeWav(data) to `path`; `error` starts with the file's path.
bool WriteWav(const std::filesystem::path& path, const WavData& data, std::string& error);

}  // namespace desktop
