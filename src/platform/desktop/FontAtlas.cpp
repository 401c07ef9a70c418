// Font baking with stb_truetype (implementation kept file-local).
#include "platform/desktop/FontAtlas.h"

#include <fstream>
#include <iterator>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace desktop {

namespace {
constexpr int kFirst = 32;
constexpr int kCount = 224;  // 32 .. 255
// Dashes, quotation marks, bullets and the ellipsis.
constexpr int kPunctuationFirst = 0x2010;
constexpr int kPunctuationCount = 0x2027 - 0x2010;
}  // namespace

bool FontAtlas::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
    error = path + ": not a readable TrueType font";
    return false;
  }
  const int w = 2048, h = 1024;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h, 0);
  stbtt_pack_context pack;
  stbtt_packedchar chars[kCount + kPunctuationCount];
  if (!stbtt_PackBegin(&pack, pixels.data(), w, h, 0, 2, nullptr)) {
    error = path + ": cannot bake the font";
    return false;
  }
  stbtt_PackSetOversampling(&pack, 2, 2);
  stbtt_pack_range ranges[2] = {};
  ranges[0].font_size = STBTT_POINT_SIZE(kBakePixels);
  ranges[0].first_unicode_codepoint_in_range = kFirst;
  ranges[0].num_chars = kCount;
  ranges[0].chardata_for_range = chars;
  ranges[1].font_size = STBTT_POINT_SIZE(kBakePixels);
  ranges[1].first_unicode_codepoint_in_range = kPunctuationFirst;
  ranges[1].num_chars = kPunctuationCount;
  ranges[1].chardata_for_range = chars + kCount;
  const bool packed = stbtt_PackFontRanges(&pack, data.data(), 0, ranges, 2);
  stbtt_PackEnd(&pack);
  if (!packed) {
    error = path + ": the font does not fit its atlas";
    return false;
  }
  glyphs_.clear();
  for (int i = 0; i < kCount + kPunctuationCount; ++i) {
    float x = 0, y = 0;
    stbtt_aligned_quad q;
    stbtt_GetPackedQuad(chars, w, h, i, &x, &y, &q, 0);
    glyphs_.push_back({q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, x});
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, kBakePixels);
  ascent_ = static_cast<float>(ascent) * scale;
  descent_ = static_cast<float>(descent) * scale;
  lineHeight_ = static_cast<float>(ascent - descent + gap) * scale;
  width_ = w;
  height_ = h;
  pixels_ = std::move(pixels);
  return true;
}

const FontAtlas::Glyph* FontAtlas::Find(std::uint32_t c) const {
  if (glyphs_.empty()) return nullptr;
  if (c >= static_cast<std::uint32_t>(kPunctuationFirst) &&
      c < static_cast<std::uint32_t>(kPunctuationFirst + kPunctuationCount)) {
    return &glyphs_[static_cast<std::size_t>(kCount) + (c - kPunctuationFirst)];
  }
  if (c < static_cast<std::uint32_t>(kFirst) || c >= static_cast<std::uint32_t>(kFirst + kCount)) c = '?';
  return &glyphs_[c - kFirst];
}

std::vector<FontAtlas::Line> FontAtlas::Layout(std::string_view text, float pixelSize) const {
  std::vector<Line> lines(1);
  const float k = pixelSize / kBakePixels;
  float x = 0.0f;
  for (std::size_t i = 0; i < text.size();) {
    // UTF-8 decoding; malformed bytes read as themselves.
    std::uint32_t c = static_cast<unsigned char>(text[i]);
    std::size_t n = 1;
    if (c >= 0xC0 && c < 0xE0 && i + 1 < text.size()) {
      c = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      n = 2;
    } else if (c >= 0xE0 && c < 0xF0 && i + 2 < text.size()) {
      c = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
          (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      n = 3;
    } else if (c >= 0xF0 && i + 3 < text.size()) {
      c = '?';
      n = 4;
    }
    i += n;
    if (c == '\n') {
      lines.back().width = x;
      lines.emplace_back();
      x = 0.0f;
      continue;
    }
    const Glyph* g = Find(c);
    if (!g) break;
    if (c != ' ') {
      lines.back().quads.push_back(
          {x + g->x0 * k, -g->y1 * k, x + g->x1 * k, -g->y0 * k, g->s0, g->t1, g->s1, g->t0});
    }
    x += g->advance * k;
  }
  lines.back().width = x;
  return lines;
}

}  // namespace desktop
