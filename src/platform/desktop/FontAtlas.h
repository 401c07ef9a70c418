// A TrueType font baked into a coverage atlas (one byte a texel) for interface text, with a
// simple layout: lines split at '\n', no wrapping, UTF-8 input (Latin-1 and the common
// punctuation: dashes, quotation marks, bullet, ellipsis; anything else draws as '?').
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

struct GlyphQuad {
  // Pixels, y up, relative to the start of the line's baseline.
  float x0, y0, x1, y1;
  // Atlas coordinates (t runs down the atlas's rows, as uploaded row 0 first).
  float s0, t0, s1, t1;
};

class FontAtlas {
 public:
  // Size the glyphs are baked at; text is scaled from it.
  static constexpr float kBakePixels = 48.0f;

  // Reads and bakes a .ttf file. False with a message naming the file on failure.
  bool Load(const std::string& path, std::string& error);
  bool Loaded() const { return !pixels_.empty(); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }  // row 0 first

  // Metrics at `pixelSize` (the font's em height in pixels).
  float Ascent(float pixelSize) const { return ascent_ * pixelSize / kBakePixels; }
  float Descent(float pixelSize) const { return descent_ * pixelSize / kBakePixels; }  // negative
  float LineHeight(float pixelSize) const { return lineHeight_ * pixelSize / kBakePixels; }

  // Splits `text` into lines; for each line its quads and its advance width at `pixelSize`.
  struct Line {
    std::vector<GlyphQuad> quads;
    float width = 0.0f;
  };
  std::vector<Line> Layout(std::string_view text, float pixelSize) const;

 private:
  struct Glyph {
    float x0, y0, x1, y1;  // at kBakePixels, y down from the baseline
    float s0, t0, s1, t1;
    float advance;
  };
  const Glyph* Find(std::uint32_t codepoint) const;

  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::vector<Glyph> glyphs_;  // codepoints 32..255, then U+2010..U+2026
  float ascent_ = 0, descent_ = 0, lineHeight_ = 0;
};

}  // namespace desktop
