// Colour helpers of the presentation layer.
#include "presentation/ColorHelper.h"

#include <string>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte at characters i and i + 1, or 0 when either is missing or not a hexadecimal digit.
int ByteAt(const std::string& s, std::size_t i) {
  if (i + 1 >= s.size()) return 0;
  int hi = HexDigit(s[i]);
  int lo = HexDigit(s[i + 1]);
  return (hi < 0 || lo < 0) ? 0 : hi * 16 + lo;
}

std::string RemoveAll(std::string s, std::string_view what) {
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
  return s;
}

}  // namespace

engine::Color ColorHelper::hexToColor(std::string_view hex) {
  const std::string s = RemoveAll(RemoveAll(std::string(hex), "0x"), "#");
  const int r = ByteAt(s, 0);
  const int g = ByteAt(s, 2);
  const int b = ByteAt(s, 4);
  const int a = s.size() == 8 ? ByteAt(s, 6) : 255;
  return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}
