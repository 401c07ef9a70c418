// The camera widening per screen: narrower than 16:9 keeps a 16:9 width, wider screens and
// screens without a width or height keep the authored size; the 19.5:9 toggle and its log lines.
#include "flow/CameraRatioScript.h"

#include "engine/Camera.h"
#include "support/LevelWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The toggle's own log lines, in order.
std::vector<std::string> ToggleLines(const engine::World& world) {
  std::vector<std::string> out;
  for (const std::string& line : world.LogLines()) {
    if (line == CameraRatioScript::kIPhoneXOnLogLine || line == CameraRatioScript::kIPhoneXOffLogLine) out.push_back(line);
  }
  return out;
}

constexpr float kSize = testsupport::LevelWorld::kCameraSize;

struct RatioLevel : testsupport::LevelWorld {
  CameraRatioScript* ratio = nullptr;
  engine::Camera* cam = nullptr;
  RatioLevel(int width, int height) {
    auto& screen = world.Service<engine::Screen>();
    screen.width = width;
    screen.height = height;
    Boot();
    Open("1a");
    cam = engine::Camera::Main(world);
    ratio = cam->GetNode()->AddComponent<CameraRatioScript>();
    Step();
  }
};

TEST(CameraRatioScript, NarrowScreensKeepTheWidthOfSixteenByNine) {
  struct Case {
    int width, height;
    float size;
  } cases[] = {
      {1280, 720, kSize},                                 // 16:9 itself
      {1024, 768, kSize * (16.0f / 9.0f) / (4.0f / 3.0f)},  // 4:3: about 13.33
      {2048, 1536, kSize * (16.0f / 9.0f) / (4.0f / 3.0f)},
      {720, 1600, kSize * (16.0f / 9.0f) / (720.0f / 1600.0f)},  // a tall phone: about 39.5
      {1440, 720, kSize},                                  // 2:1 is wider
      {0, 720, kSize},                                     // no width: no ratio
      {1280, 0, kSize},                                    // no height: no ratio
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    RatioLevel l(c.width, c.height);
    EXPECT_NEAR(l.cam->orthographicSize, c.size, 1e-3f);
    EXPECT_TRUE(std::isfinite(l.cam->orthographicSize));
    EXPECT_FLOAT_EQ(l.ratio->initOrtoSize, kSize);
    EXPECT_FLOAT_EQ(l.ratio->regularOrtoSize, c.size == kSize ? 0.0f : c.size);
    EXPECT_EQ(CameraRatioScript::Get(), l.ratio);
  }
  EXPECT_NEAR(CameraRatioScript::WidenedSize(10, 1024, 768, CameraRatioScript::kDesignAspect), 13.333f, 1e-3f);
}

TEST(CameraRatioScript, TheIPhoneXToggleWidensToNineteenAndAHalfByNineAndLogs) {
  RatioLevel l(1280, 720);
  l.ratio->ToggleIPhoneX();
  EXPECT_TRUE(l.ratio->isIphoneX);
  EXPECT_NEAR(l.cam->orthographicSize, kSize * (19.5f / 9.0f) / (16.0f / 9.0f), 1e-3f);
  l.ratio->ToggleIPhoneX();
  EXPECT_FALSE(l.ratio->isIphoneX);
  const std::vector<std::string> expected{"aaa", "bbb"};
  EXPECT_EQ(ToggleLines(l.world), expected);

  // A screen already 19.5:9 or wider changes nothing and writes no "aaa".
  RatioLevel wide(2340, 1080);
  wide.ratio->ToggleIPhoneX();
  EXPECT_FLOAT_EQ(wide.cam->orthographicSize, kSize);
  EXPECT_TRUE(ToggleLines(wide.world).empty());
}

}  // namespace
