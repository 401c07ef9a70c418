// RIFF/WAVE reading and writing of integer PCM.
#include "platform/desktop/WavFile.h"

#include <fstream>
#include <iterator>

namespace desktop {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void PutTag(std::vector<unsigned char>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(tag[i]));
}

bool TagIs(const unsigned char* p, const char* tag) {
  return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}

}  // namespace

bool ParseWav(std::span<const unsigned char> bytes, WavData& out, std::string& error) {
  if (bytes.size() < 12 || !TagIs(bytes.data(), "RIFF") || !TagIs(bytes.data() + 8, "WAVE")) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  bool haveFormat = false;
  std::uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  std::uint32_t rate = 0;
  const unsigned char* data = nullptr;
  std::size_t dataSize = 0;

  // Chunks are word-aligned: an odd-sized chunk is followed by one pad byte.
  std::size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const unsigned char* chunk = bytes.data() + pos;
    const std::size_t size = Le32(chunk + 4);
    const std::size_t available = bytes.size() - pos - 8;
    if (TagIs(chunk, "fmt ")) {
      if (size < 16 || size > available) {
        error = "bad format chunk";
        return false;
      }
      const unsigned char* f = chunk + 8;
      format = Le16(f);
      channels = Le16(f + 2);
      rate = Le32(f + 4);
      blockAlign = Le16(f + 12);
      bits = Le16(f + 14);
      if (format == kFormatExtensible) {
        // The sub-format GUID starts with the plain format code.
        if (size < 40) {
          error = "bad extensible format chunk";
          return false;
        }
        format = Le16(f + 24);
      }
      haveFormat = true;
    } else if (TagIs(chunk, "data")) {
      if (size > available) {
        error = "data chunk is cut short (" + std::to_string(available) + " of " +
                std::to_string(size) + " bytes)";
        return false;
      }
      data = chunk + 8;
      dataSize = size;
    }
    if (size > available) break;  // a cut-short chunk we do not need
    pos += 8 + size + (size & 1);
  }

  if (!haveFormat) {
    error = "no format chunk";
    return false;
  }
  if (format != kFormatPcm) {
    error = "format " + std::to_string(format) + " is not integer PCM";
    return false;
  }
  if (channels != 1 && channels != 2) {
    error = std::to_string(channels) + " channels (mono or stereo only)";
    return false;
  }
  if (bits != 8 && bits != 16) {
    error = std::to_string(bits) + "-bit samples (8 or 16 only)";
    return false;
  }
  if (rate == 0 || rate > 384000) {
    error = "sample rate " + std::to_string(rate);
    return false;
  }
  if (blockAlign != channels * bits / 8) {
    error = "block size " + std::to_string(blockAlign) + " does not fit the format";
    return false;
  }
  if (!data) {
    error = "no data chunk";
    return false;
  }

  WavData result;
  result.sampleRate = static_cast<int>(rate);
  result.channels = channels;
  const std::size_t count = dataSize / (bits / 8) / channels * channels;  // whole frames only
  result.samples.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (bits == 16) {
      result.samples[i] = static_cast<std::int16_t>(Le16(data + 2 * i));
    } else {
      result.samples[i] = static_cast<std::int16_t>((int(data[i]) - 128) * 256);
    }
  }
  out = std::move(result);
  return true;
}

bool ReadWav(const std::filesystem::path& path, WavData& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path.string() + ": cannot open";
    return false;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!ParseWav(bytes, out, error)) {
    error = path.string() + ": " + error;
    return false;
  }
  return true;
}

std::vector<unsigned char> EncodeWav(const WavData& data) {
  const auto dataBytes = static_cast<std::uint32_t>(data.samples.size() * 2);
  const auto channels = static_cast<std::uint16_t>(data.channels);
  const auto rate = static_cast<std::uint32_t>(data.sampleRate);
  std::vector<unsigned char> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, kFormatPcm);
  Put16(out, channels);
  Put32(out, rate);
  Put32(out, rate * channels * 2);
  Put16(out, static_cast<std::uint16_t>(channels * 2));
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (std::int16_t s : data.samples) Put16(out, static_cast<std::uint16_t>(s));
  return out;
}

bool WriteWav(const std::filesystem::path& path, const WavData& data, std::string& error) {
  const std::vector<unsigned char> bytes = EncodeWav(data);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    error = path.string() + ": cannot write";
    return false;
  }
  return true;
}

}  // namespace desktop
