// Image files for the desktop front end: reading PNG (and the other formats stb_image knows)
// into RGBA pixels, writing screenshots as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

// 8-bit RGBA pixels, rows from the top row down (the order image files use).
struct ImageRgba {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4

  std::uint8_t* Pixel(int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
  const std::uint8_t* Pixel(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
  // Reverses the row order (GL reads rows from the bottom up).
  void FlipRows();
};

// False with a message naming the file when it cannot be read or decoded.
bool LoadImageFile(const std::string& path, ImageRgba& out, std::string& error);
bool ReadPngFile(const std::string& path, ImageRgba& out, std::string& error);
bool WritePngFile(const std::string& path, const ImageRgba& image, std::string& error);

}  // namespace desktop
