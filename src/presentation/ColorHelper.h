// Colour helpers of the presentation layer.
#pragma once

#include "engine/Math.h"

#include <string_view>

struct ColorHelper {
  // Parses "RRGGBB" or "RRGGBBAA" hexadecimal digits into a colour (each byte / 255). Every "0x"
  // and every "#" is removed first, wherever it stands. Alpha is 255 unless the cleaned string is
  // exactly 8 digits long. The caller passes at least 6 hexadecimal digits; a shorter string
  // or a non-hexadecimal digit reads as 0 for the bytes concerned.
  static engine::Color hexToColor(std::string_view hex);
};
