// hexToColor: the prefixes it drops and where alpha comes from.
#include "presentation/ColorHelper.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorHelperTest, HexToColorReadsRgbAndOptionalAlpha) {
  struct Case {
    const char* hex;
    int r, g, b, a;
  };
  const Case cases[] = {
      {"DA670E", 0xDA, 0x67, 0x0E, 255},
      {"#DA670E", 0xDA, 0x67, 0x0E, 255},
      {"0xDA670E", 0xDA, 0x67, 0x0E, 255},
      {"#0xda670e", 0xDA, 0x67, 0x0E, 255},  // lower case; both prefixes
      {"DA670E80", 0xDA, 0x67, 0x0E, 0x80},   // 8 digits: the last two are alpha
      {"#DA670E00", 0xDA, 0x67, 0x0E, 0x00},
      {"DA670E8", 0xDA, 0x67, 0x0E, 255},     // 7 digits: no alpha
      {"DA670E80FF", 0xDA, 0x67, 0x0E, 255},  // 10 digits: no alpha either
      {"000000", 0, 0, 0, 255},
      {"FFFFFFFF", 255, 255, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    const engine::Color col = ColorHelper::hexToColor(c.hex);
    EXPECT_FLOAT_EQ(col.r, c.r / 255.0f);
    EXPECT_FLOAT_EQ(col.g, c.g / 255.0f);
    EXPECT_FLOAT_EQ(col.b, c.b / 255.0f);
    EXPECT_FLOAT_EQ(col.a, c.a / 255.0f);
  }
}

}  // namespace
