// Texture pixels and the PNG header probe used for sprite sizes.
#include "engine/render/RenderAssets.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace engine {

// Holds texture pixels in memory and reads image sizes from PNG headers. Pixels form one
// white-filled array sized from the clamped width and height, so a negative size gives an empty
// image; SetPixel and GetPixel share its row-by-row index.
Texture::Texture(std::string name_, int width, int height)
    : name(std::move(name_)),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Color::White()) {}

std::shared_ptr<Texture> Texture::FromFile(std::string name, std::string path, int width, int height) {
  // Built as 0 x 0 to leave the pixel array empty, then given its real size: Width() may say 64
  // while HasPixels() is false.
  auto t = std::make_shared<Texture>(std::move(name), 0, 0);
  t->path = std::move(path);
  t->width_ = std::max(width, 0);
  t->height_ = std::max(height, 0);
  return t;
}

void Texture::SetPixel(int x, int y, Color c) {
  if (!HasPixels() || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Rows follow each other from the bottom: in a 4-wide image, (1, 2) is index 2 * 4 + 1 = 9.
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = c;
}

Color Texture::GetPixel(int x, int y) const {
  if (!HasPixels() || x < 0 || y < 0 || x >= width_ || y >= height_) return Color::Clear();
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

bool ReadPngSize(const std::string& path, int& width, int& height) {
  // Signature (8 bytes), IHDR length and type (8 bytes), then width and height, big-endian.
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 24> head{};
  // A file shorter than 24 bytes fails here, with width and height untouched.
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
  static constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (!std::equal(kSignature.begin(), kSignature.end(), head.begin())) return false;
  if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R') return false;
  // Bytes 00 00 01 00 give 256.
  auto be32 = [&](std::size_t at) {
    return (static_cast<std::uint32_t>(head[at]) << 24) | (static_cast<std::uint32_t>(head[at + 1]) << 16) |
           (static_cast<std::uint32_t>(head[at + 2]) << 8) | static_cast<std::uint32_t>(head[at + 3]);
  };
  width = static_cast<int>(be32(16));
  height = static_cast<int>(be32(20));
  // A value above the int range turns negative in the cast and is refused here, though the outputs
  // are already written.
  return width > 0 && height > 0;
}

}  // namespace engine
