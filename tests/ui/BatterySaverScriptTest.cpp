// The battery saver button of the shipped HUD: hidden from its first frame, shown by the menu
// with the stored state's sprite and alpha, and its press switching the saver through the
// scene's quality manager, or only storing it in a scene without one.
#include "ui/BatterySaverScript.h"

#include "engine/Application.h"
#include "engine/StoreService.h"
#include "engine/render/Image.h"
#include "flow/PrefsConfig.h"
#include "flow/QualityManager.h"
#include "support/HudWorld.h"

#include <gtest/gtest.h>

using testsupport::HudWorld;

namespace {

constexpr int kFadeFrames = 8;

struct SaverHud {
  HudWorld hw;
  UIScript* ui = nullptr;
  BatterySaverScript* saver = nullptr;

  // Boots with the HUD, with `stored` as the saver's state (none when negative), and opens a
  // level, with a quality manager or without.
  SaverHud(int stored, bool withManager) {
    if (stored >= 0) Settings().SetInt(PrefsConfig::BATTERY_SAVE_STATE, stored);
    ui = hw.BootWithHud();
    saver = ui ? ui->batterySaver.Get() : nullptr;
    hw.Open("l3");
    if (withManager) hw.world.CreateNode("QualityManager")->AddComponent<QualityManager>();
    hw.Step(kFadeFrames);
  }
  engine::SettingsStore& Settings() { return hw.world.Service<engine::StoreService>().Settings(); }
  int Stored() { return Settings().GetInt(PrefsConfig::BATTERY_SAVE_STATE, -1); }
  std::string Sprite() { return saver->image ? saver->image->sprite.name : ""; }
  int Quality() { return hw.world.Service<engine::Application>().QualityLevel(); }
};

TEST(BatterySaverScript, HiddenUntilTheMenuOpensThenShowsTheStoredState) {
  struct Case {
    int stored;
    float alpha;
    const char* sprite;
  } cases[] = {{1, 0.4f, "HudQualityLow"},
               {0, 1.0f, "HudQualityHigh"},
               // Nothing stored: the level's quality manager decides first (no measured rates: on).
               {-1, 0.4f, "HudQualityLow"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SaverHud h(c.stored, true);
    ASSERT_NE(h.saver, nullptr);
    EXPECT_FLOAT_EQ(HudWorld::Alpha(h.saver), 0.0f);
    EXPECT_FALSE(HudWorld::Interactable(h.saver));

    h.ui->ToggleMenu();
    h.hw.Step(kFadeFrames);
    EXPECT_FLOAT_EQ(HudWorld::Alpha(h.saver), c.alpha);
    EXPECT_TRUE(HudWorld::Interactable(h.saver));
    EXPECT_EQ(h.Sprite(), c.sprite);

    h.ui->ToggleMenu();
    h.hw.Step(kFadeFrames);
    EXPECT_FLOAT_EQ(HudWorld::Alpha(h.saver), 0.0f);
    EXPECT_FALSE(HudWorld::Interactable(h.saver));
  }
}

TEST(BatterySaverScript, APressThroughThePointerSwitchesTheSaverAndStoresIt) {
  SaverHud h(0, true);
  ASSERT_NE(h.saver, nullptr);
  ASSERT_EQ(h.Quality(), 1);
  h.ui->ToggleMenu();
  h.hw.Step(kFadeFrames);

  h.hw.Tap("HUD/BatterySaver");
  h.hw.Step(kFadeFrames);
  EXPECT_EQ(h.Stored(), 1);
  EXPECT_TRUE(h.saver->isBatterySave);
  EXPECT_EQ(h.Quality(), 0);
  EXPECT_EQ(h.Sprite(), "HudQualityLow");
  EXPECT_FLOAT_EQ(HudWorld::Alpha(h.saver), h.saver->muteAlpha);

  h.hw.Tap("HUD/BatterySaver");
  h.hw.Step(kFadeFrames);
  EXPECT_EQ(h.Stored(), 0);
  EXPECT_FALSE(h.saver->isBatterySave);
  EXPECT_EQ(h.Quality(), 1);
  EXPECT_EQ(h.Sprite(), "HudQualityHigh");
  EXPECT_FLOAT_EQ(HudWorld::Alpha(h.saver), 1.0f);
}

TEST(BatterySaverScript, WithoutAQualityManagerThePressOnlyStoresTheState) {
  SaverHud h(0, false);
  ASSERT_NE(h.saver, nullptr);
  h.saver->ToggleBatterySave();
  EXPECT_EQ(h.Stored(), 1);
  EXPECT_TRUE(h.saver->isBatterySave);
  EXPECT_EQ(h.Quality(), 1) << "nothing in the scene to apply it";
  // The next scene's manager applies it on its first frame.
  h.hw.Open("l4");
  h.hw.world.CreateNode("QualityManager")->AddComponent<QualityManager>();
  h.hw.Step();
  EXPECT_EQ(h.Quality(), 0);
}

}  // namespace
