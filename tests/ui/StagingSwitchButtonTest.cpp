// The HUD's staging switch button in a level flow with the shipped HUD: hidden and deaf to clicks
// in a level without page switching whatever the HUD asks, shown and taking clicks in one with it,
// and a press locked for the length of the image's half turn.
#include "flow/GameManagerScript.h"
#include "support/HudWorld.h"
#include "ui/StagingSwitchButton.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::HudWorld;

constexpr int kFadeFrames = 8;  // a little more than the 0.2 s fades

TEST(StagingSwitchButton, FollowsTheHudOnlyInALevelWithPageSwitching) {
  struct Case {
    const char* what;
    std::function<void(UIScript&)> ask;
    bool shownWithSwitching;
  };
  const Case cases[] = {
      {"the level becomes playable", [](UIScript& ui) { ui.AnimateStagingSwitchButtonIn(); }, true},
      {"the menu button is enabled", [](UIScript& ui) { ui.EnableMenuButton(); }, true},
      {"the menu closes", [](UIScript& ui) { ui.ToggleMenu(); ui.ToggleMenu(); }, true},
      {"the menu opens", [](UIScript& ui) { ui.AnimateStagingSwitchButtonIn(); ui.ToggleMenu(); }, false},
      {"the level starts", [](UIScript& ui) { ui.AnimateStagingSwitchButtonIn(); ui.HideStagingSwitchButton(); }, false},
  };
  for (bool switching : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (switching ? ", with page switching" : ", without"));
      HudWorld hw;
      hw.configure = [switching](GameManagerScript& gm) { gm.isStagingSwitch = switching; };
      UIScript* ui = hw.BootWithHud();
      hw.Open("l2");
      hw.Step(kFadeFrames);
      c.ask(*ui);
      hw.Step(kFadeFrames);
      StagingSwitchButton* b = ui->stagingSwitchButton.Get();
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->lockShow, !switching);
      const bool shown = switching && c.shownWithSwitching;
      EXPECT_FLOAT_EQ(HudWorld::Alpha(b), shown ? StagingSwitchButton::SHOWN_ALPHA : 0.0f);
      EXPECT_EQ(HudWorld::Interactable(b), shown);
    }
  }
}

TEST(StagingSwitchButton, APressIsLockedUntilTheImagesHalfTurnEnds) {
  HudWorld hw;
  hw.configure = [](GameManagerScript& gm) { gm.isStagingSwitch = true; };
  UIScript* ui = hw.BootWithHud();
  hw.Open("l2");
  hw.Step(kFadeFrames);
  StagingSwitchButton* b = ui->stagingSwitchButton.Get();
  ASSERT_NE(b, nullptr);
  b->SwitchStaging();
  EXPECT_TRUE(b->animationLock);
  b->SwitchStaging();  // ignored
  EXPECT_EQ(hw.Cues("CLICK"), 1);
  hw.Step(5);  // 0.17 s: still turning
  EXPECT_TRUE(b->animationLock);
  b->SwitchStaging();
  EXPECT_EQ(hw.Cues("CLICK"), 1);
  hw.Step(6);
  EXPECT_FALSE(b->animationLock);
  const engine::Quat turned = b->image->GetNode()->LocalRotation();
  EXPECT_NEAR(std::abs(glm::dot(turned, engine::Euler(180, 0, 0))), 1.0f, 1e-4f);
  b->SwitchStaging();
  EXPECT_EQ(hw.Cues("CLICK"), 2);
}

}  // namespace
