// The HUD's controller and its buttons on the shipped HUD prefab: the menu toggle and what it
// shows by build index, the mute switches and their stored states, the exit, restart, next and
// previous buttons, the menu button through the level flow, the one-HUD rule, and presses that
// reach the buttons through the pointer.
#include "ui/UIScript.h"

#include "audio/AudioConfig.h"
#include "engine/Application.h"
#include "engine/LevelList.h"
#include "engine/StoreService.h"
#include "flow/PrefsConfig.h"
#include "support/HudWorld.h"
#include "ui/ExitButton.h"
#include "ui/LevelNumberScript.h"
#include "ui/MenuButton.h"
#include "ui/MuteButton.h"
#include "ui/MuteButtonMusic.h"
#include "ui/NextLevelButton.h"
#include "ui/PreviousLevelButton.h"
#include "ui/RestartButton.h"

#include "engine/render/Text.h"

#include <gtest/gtest.h>

using testsupport::HudWorld;

namespace {

// Frames enough for a 0.2 s fade to end.
constexpr int kFadeFrames = 8;

TEST(UIScriptTest, OpeningTheMenuShowsTheSettingsAndTheRestartButtonFromBuildIndexSixOn) {
  struct Case {
    const char* level;
    bool restart;
  } cases[] = {{"l5", false}, {"l6", true}, {"l7", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    HudWorld hw;
    UIScript* ui = hw.BootWithHud();
    ASSERT_NE(ui, nullptr);
    hw.Open(c.level);
    hw.Step(kFadeFrames);

    ui->ToggleMenu();
    hw.Step(kFadeFrames);
    EXPECT_TRUE(ui->IsMenuOpened());
    EXPECT_FLOAT_EQ(HudWorld::Alpha(ui->muteButton.Get()), 1.0f);
    EXPECT_TRUE(HudWorld::Interactable(ui->muteButton.Get()));
    EXPECT_FLOAT_EQ(HudWorld::Alpha(ui->muteButtonMusic.Get()), 1.0f);
    EXPECT_TRUE(HudWorld::Interactable(ui->muteButtonMusic.Get()));
    EXPECT_FLOAT_EQ(HudWorld::Alpha(ui->restartButton.Get()), c.restart ? RestartButton::kVisibleAlpha : 0.0f);
    EXPECT_EQ(HudWorld::Interactable(ui->restartButton.Get()), c.restart);
    // The exit button never shows through the HUD.
    EXPECT_FLOAT_EQ(HudWorld::Alpha(ui->exitButton.Get()), 0.0f);
    EXPECT_FALSE(HudWorld::Interactable(ui->exitButton.Get()));

    ui->ToggleMenu();
    hw.Step(kFadeFrames);
    EXPECT_FALSE(ui->IsMenuOpened());
    for (HudButton* b : std::initializer_list<HudButton*>{ui->muteButton.Get(), ui->muteButtonMusic.Get(),
                                                           ui->restartButton.Get(), ui->exitButton.Get()}) {
      EXPECT_FLOAT_EQ(HudWorld::Alpha(b), 0.0f) << b->TypeName();
      EXPECT_FALSE(HudWorld::Interactable(b)) << b->TypeName();
    }
    // The menu button stays up throughout.
    EXPECT_FLOAT_EQ(HudWorld::Alpha(ui->menuButton.Get()), MenuButton::kVisibleAlpha);

    // One click each way.
    int clicks = 0;
    for (const auto& call : hw.AudioCalls()) {
      if (call.call != "play") continue;
      EXPECT_EQ(call.cue, AudioConfig::CLICK);
      EXPECT_FLOAT_EQ(call.volume, 0.3f);
      EXPECT_FLOAT_EQ(call.pitch, 0.8f);
      ++clicks;
    }
    EXPECT_EQ(clicks, 2);
  }
}

TEST(UIScriptTest, MuteSwitchesToggleTheirOwnStoredStateAndBusOnly) {
  struct Case {
    const char* key;
    const char* otherKey;
    const char* bus;
    const char* otherBus;
    bool music;
  } cases[] = {{PrefsConfig::MUTE_STATE, PrefsConfig::MUTE_STATE_MUSIC, "sfx", "music", false},
               {PrefsConfig::MUTE_STATE_MUSIC, PrefsConfig::MUTE_STATE, "music", "sfx", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    HudWorld hw;
    UIScript* ui = hw.BootWithHud();
    hw.Open("l2");
    hw.Step();
    ui->ToggleMenu();
    hw.Step(kFadeFrames);
    MuteSwitch* sw = c.music ? static_cast<MuteSwitch*>(ui->muteButtonMusic.Get()) : ui->muteButton.Get();
    auto& settings = hw.world.Service<engine::StoreService>().Settings();
    auto& audio = hw.world.Service<engine::AudioManager>();

    sw->ToggleMute();
    hw.Step(kFadeFrames);
    EXPECT_EQ(settings.GetInt(c.key, -1), 1);
    EXPECT_TRUE(sw->isMute);
    EXPECT_TRUE(audio.IsMuted(c.bus));
    EXPECT_FLOAT_EQ(HudWorld::Alpha(sw), sw->muteAlpha);
    // Shown again while muted: at muteAlpha.
    sw->FadeOut();
    hw.Step(kFadeFrames);
    sw->FadeIn();
    hw.Step(kFadeFrames);
    EXPECT_FLOAT_EQ(HudWorld::Alpha(sw), 0.4f);

    sw->ToggleMute();
    hw.Step(kFadeFrames);
    EXPECT_EQ(settings.GetInt(c.key, -1), 0);
    EXPECT_FALSE(sw->isMute);
    EXPECT_FALSE(audio.IsMuted(c.bus));
    EXPECT_FLOAT_EQ(HudWorld::Alpha(sw), 1.0f);
    // The other switch was never touched.
    EXPECT_EQ(settings.GetInt(c.otherKey, -1), -1);
    EXPECT_FALSE(audio.IsMuted(c.otherBus));
  }
}

TEST(UIScriptTest, StoredMuteStatesAreAppliedWhenTheHudIsCreated) {
  struct Case {
    int sfx, music;  // stored values; -1: missing
  } cases[] = {{1, -1}, {-1, 1}, {1, 1}, {0, 0}, {-1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sfx " << c.sfx << " music " << c.music);
    HudWorld hw;
    auto& settings = hw.world.Service<engine::StoreService>().Settings();
    if (c.sfx >= 0) settings.SetInt(PrefsConfig::MUTE_STATE, c.sfx);
    if (c.music >= 0) settings.SetInt(PrefsConfig::MUTE_STATE_MUSIC, c.music);
    hw.Open("boot");
    UIScript* ui = hw.CreateHud();
    ASSERT_NE(ui, nullptr);
    // Before any frame, let alone a level.
    auto& audio = hw.world.Service<engine::AudioManager>();
    EXPECT_EQ(audio.IsMuted("sfx"), c.sfx == 1);
    EXPECT_EQ(audio.IsMusicMuted(), c.music == 1);
    EXPECT_EQ(ui->muteButton->isMute, c.sfx == 1);
    EXPECT_EQ(ui->muteButtonMusic->isMute, c.music == 1);
    ASSERT_GE(hw.AudioCalls().size(), 2u);
    EXPECT_EQ(hw.AudioCalls()[0].call, c.sfx == 1 ? "mute" : "unmute");
    EXPECT_EQ(hw.AudioCalls()[0].bus, "sfx");
  }
}

TEST(UIScriptTest, TheMenuButtonIsHiddenAtBootShownAtLevelStartAndFadesWhenTheLevelIsSolved) {
  HudWorld hw;
  UIScript* ui = hw.BootWithHud();
  MenuButton* menu = ui->menuButton.Get();
  EXPECT_FLOAT_EQ(HudWorld::Alpha(menu), 0.0f);
  EXPECT_FALSE(HudWorld::Interactable(menu));

  hw.Open("l2");
  hw.Step(kFadeFrames);
  EXPECT_FLOAT_EQ(HudWorld::Alpha(menu), MenuButton::kVisibleAlpha);
  EXPECT_TRUE(HudWorld::Interactable(menu));

  // A level without blocks and pair connectors is solved at its first test.
  hw.Controller()->CheckLevelFinished();
  hw.Step(kFadeFrames / 2);
  EXPECT_FALSE(HudWorld::Interactable(menu));
  EXPECT_GT(HudWorld::Alpha(menu), 0.0f);  // a fade, not a cut
  hw.Step(kFadeFrames);
  EXPECT_FLOAT_EQ(HudWorld::Alpha(menu), 0.0f);
}

TEST(UIScriptTest, ALevelStartedWithTheMenuOpenClosesIt) {
  HudWorld hw;
  UIScript* ui = hw.BootWithHud();
  hw.Open("l2");
  hw.Step();
  ui->ToggleMenu();
  hw.Step();
  ASSERT_TRUE(ui->IsMenuOpened());
  hw.Controller()->NextLevel();
  hw.Step(2);
  EXPECT_EQ(hw.ActiveName(), "l3");
  EXPECT_FALSE(ui->IsMenuOpened());
  hw.Step(kFadeFrames);
  EXPECT_FLOAT_EQ(HudWorld::Alpha(ui->muteButton.Get()), 0.0f);
}

TEST(UIScriptTest, TheHudSurvivesSceneChangesAndASecondHudRemovesItself) {
  HudWorld hw;
  UIScript* ui = hw.BootWithHud();
  engine::Handle<UIScript> first(ui);
  hw.Open("l2");
  hw.Step();
  ASSERT_TRUE(first);
  EXPECT_EQ(UIScript::Get(), ui);
  UIScript* second = hw.CreateHud();
  engine::Handle<UIScript> secondHandle(second);
  hw.Step();
  EXPECT_FALSE(secondHandle);
  EXPECT_EQ(hw.world.FindObjectsOfType<UIScript>().size(), 1u);
  EXPECT_EQ(UIScript::Get(), ui);
}

TEST(UIScriptTest, RestartReloadsTheActiveLevel) {
  HudWorld hw;
  UIScript* ui = hw.BootWithHud();
  hw.Open("l6");
  hw.Step();
  engine::Handle<GameManagerScript> before(hw.Controller());
  ui->restartButton->RestartKlocki();
  // The scene change waits for the end of the frame, frozen; the new level's start thaws it.
  EXPECT_EQ(hw.world.GetTime().timeScale, 0.0f);
  hw.Step();
  EXPECT_FALSE(before);  // the old level is gone
  EXPECT_EQ(hw.ActiveName(), "l6");
  ASSERT_NE(hw.Controller(), nullptr);
  hw.Step();
  EXPECT_EQ(hw.world.GetTime().timeScale, 1.0f);
}

TEST(UIScriptTest, NextAndPreviousButtonsChangeTheLevelAndRefreshEachOther) {
  HudWorld hw;
  UIScript* ui = hw.BootWithHud();
  hw.Prefs().SetInt(PrefsConfig::LEVEL_PROGRESS, 4);
  hw.Open("l3");
  hw.Step();
  NextLevelButton* next = ui->nextLevelButton.Get();
  PreviousLevelButton* prev = ui->previousLevelButton.Get();
  // Both start hidden; nothing in the HUD shows them.
  EXPECT_FLOAT_EQ(HudWorld::Alpha(next), 0.0f);
  EXPECT_FLOAT_EQ(HudWorld::Alpha(prev), 0.0f);

  // With progress 4: level index 4 is not open yet, 3 is.
  next->RefreshButtonState(4);
  hw.Step(kFadeFrames);
  EXPECT_FALSE(HudWorld::Interactable(next));
  EXPECT_FLOAT_EQ(HudWorld::Alpha(next), 0.0f);
  next->RefreshButtonState(3);
  hw.Step(kFadeFrames);
  EXPECT_TRUE(HudWorld::Interactable(next));
  EXPECT_FLOAT_EQ(HudWorld::Alpha(next), 1.0f);

  next->GoToNextLevel();
  hw.Step();
  EXPECT_EQ(hw.ActiveName(), "l4");
  // Left from 3: previous refreshed with 3 (shown), next with 4 (hidden).
  EXPECT_TRUE(HudWorld::Interactable(prev));
  EXPECT_FALSE(HudWorld::Interactable(next));

  prev->GoToPreviousLevel();
  hw.Step();
  EXPECT_EQ(hw.ActiveName(), "l3");
  // Left from 4: next refreshed with 3 (shown), previous with 2 (shown).
  EXPECT_TRUE(HudWorld::Interactable(next));
  EXPECT_TRUE(HudWorld::Interactable(prev));
  prev->RefreshButtonState(0);
  EXPECT_FLOAT_EQ(HudWorld::Alpha(prev), 0.0f);  // at once
  EXPECT_FALSE(HudWorld::Interactable(prev));
  EXPECT_EQ(hw.Cues(AudioConfig::CLICK), 2);
}

TEST(UIScriptTest, ExitQuitsTheApplication) {
  HudWorld hw;
  UIScript* ui = hw.BootWithHud();
  EXPECT_FALSE(hw.world.Service<engine::Application>().quitRequested);
  ui->exitButton->ExitGame();
  EXPECT_TRUE(hw.world.Service<engine::Application>().quitRequested);
}

TEST(UIScriptTest, TheLevelNumberWrapsAroundAtBothEnds) {
  struct Case {
    const char* scene;
    int addition;
    const char* text;
  } cases[] = {{"l3", 0, "3"}, {"l3", 1, "4"}, {"l3", -1, "2"}, {"boot", -1, "8"}, {"level_select", 1, "1"},
               {"level_select", 0, "8"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scene << " " << c.addition);
    HudWorld hw;
    UIScript* ui = hw.BootWithHud();
    hw.Open(c.scene);
    hw.Step();
    LevelNumberScript* label = ui->levelNumber.Get();
    ASSERT_NE(label, nullptr);
    label->SetLevelNumber(c.addition);
    auto* text = label->GetNode()->GetComponent<engine::Text>();
    EXPECT_EQ(text->text, c.text);
    EXPECT_FLOAT_EQ(text->Alpha(), 0.0f);  // nothing shows it
  }
}

// Presses through the pointer: a click (press and release over the same button) runs its
// action; a hidden button and a release elsewhere do nothing.
TEST(UIScriptTest, PointerClicksReachOnlyShownButtons) {
  HudWorld hw;
  UIScript* ui = hw.BootWithHud();
  hw.Open("l2");
  hw.Step(kFadeFrames);

  // Hidden: the mute button cannot be pressed.
  hw.Tap("HUD/MuteButton");
  EXPECT_FALSE(ui->muteButton->isMute);

  hw.Tap("HUD/MenuButton");
  EXPECT_TRUE(ui->IsMenuOpened());
  hw.Step(kFadeFrames);
  hw.Tap("HUD/MuteButton");
  EXPECT_TRUE(ui->muteButton->isMute);

  // Pressed on the music button, released on the sound button: neither.
  hw.Pointer(true, hw.CentreOf("HUD/MuteButtonMusic"));
  hw.Step();
  hw.Pointer(false, hw.CentreOf("HUD/MuteButton"));
  hw.Step();
  EXPECT_FALSE(ui->muteButtonMusic->isMute);
  EXPECT_TRUE(ui->muteButton->isMute);

  hw.Tap("HUD/MenuButton");
  EXPECT_FALSE(ui->IsMenuOpened());
}

}  // namespace
