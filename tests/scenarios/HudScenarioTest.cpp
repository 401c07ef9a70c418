// The HUD end to end on the shipped levels, through the headless runner and its input scripts:
// the sound mute pressed once and twice, a muted state stored by an earlier run, the restart
// button, the menu toggled by its button and by Escape; and in process, with the live world, the
// next and previous buttons (which only scene content shows) and a press on a HUD button lying
// over a cube side. Button points are the centres of their rectangles in the shipped layout.
#include "scenario/LevelRun.h"
#include "scenario/Scenario.h"

#include "audio/AudioConfig.h"
#include "engine/StoreService.h"
#include "engine/Stores.h"
#include "engine/render/Button.h"
#include "engine/World.h"
#include "engine/render/UiRaycast.h"
#include "engine/render/UiRect.h"
#include "flow/PrefsConfig.h"
#include "support/ListedContent.h"
#include "support/TempFolder.h"
#include "ui/NextLevelButton.h"
#include "ui/PreviousLevelButton.h"
#include "ui/UIScript.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>

namespace scenario {
namespace {

const engine::Vec2 kScreen{float(kScreenWidth), float(kScreenHeight)};

// The centre of a HUD node's rectangle in viewport coordinates, from the shipped layout at the
// runner's screen size.
engine::Vec2 HudPoint(const std::string& path) {
  LevelRun run;
  std::string error;
  EXPECT_TRUE(run.Start("1a", error)) << error;
  engine::Node* node = run.World().FindByPath(path);
  EXPECT_NE(node, nullptr) << path;
  if (!node) return {0, 0};
  auto rect = engine::ScreenRectOf(*node, kScreen);
  EXPECT_TRUE(rect.has_value());
  return rect ? (rect->min + rect->max) * 0.5f / kScreen : engine::Vec2{0, 0};
}

json Tap(engine::Vec2 p, double at) { return {{"at", at}, {"tap", {p.x, p.y}}}; }
json Key(const char* key, double at) { return {{"at", at}, {"key", key}}; }

// The mute and unmute calls on one bus, in order.
std::vector<std::string> BusCalls(const Dump& dump, const std::string& bus) {
  std::vector<std::string> out;
  for (const json& call : dump.Json()["audio"]) {
    if (call["call"] != "play" && call["bus"] == bus) out.push_back(call["call"]);
  }
  return out;
}

float IconAlpha(const Dump& dump, const std::string& button) {
  const json* f = dump.Fields("HUD/" + button + "/Icon", "Image");
  return f ? (*f)["color"][3].get<float>() : -1.0f;
}

bool MenuVisible(const Dump& dump) {
  const json* f = dump.Fields("HUD", "UIScript");
  return f && (*f)["isMenuVisible"].get<bool>();
}

TEST(HudScenario, SoundMutePressedOnceMutesAndPressedTwiceRestores) {
  const engine::Vec2 mute = HudPoint("HUD/MuteButton");
  struct Case {
    int taps;
    int stored;
    float alpha;
    std::vector<std::string> sfx;
  } cases[] = {{1, 1, 0.4f, {"unmute", "mute"}}, {2, 0, 1.0f, {"unmute", "mute", "unmute"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taps);
    json events = json::array({Key("Escape", 0.5)});
    for (int i = 0; i < c.taps; ++i) events.push_back(Tap(mute, 1.0 + 0.5 * i));
    const ScenarioResult r = RunEvents("1a", events, 2.5);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(MenuVisible(r.dump));
    EXPECT_EQ(r.dump.Json()["settings"].value(PrefsConfig::MUTE_STATE, -1), c.stored);
    EXPECT_FLOAT_EQ(IconAlpha(r.dump, "MuteButton"), c.alpha);
    EXPECT_EQ(BusCalls(r.dump, "sfx"), c.sfx);
    // The music is its own switch: only the start-up state was applied.
    EXPECT_EQ(BusCalls(r.dump, "music"), std::vector<std::string>{"unmute"});
    EXPECT_FALSE(r.dump.Json()["settings"].contains(PrefsConfig::MUTE_STATE_MUSIC));
  }
}

TEST(HudScenario, AMutedStateStoredByAnEarlierRunIsAppliedAtStartUp) {
  testsupport::TempFolder data;
  engine::SettingsStore(data.path()).SetInt(PrefsConfig::MUTE_STATE_MUSIC, 1);
  ScenarioOptions o;
  o.scene = "1a";
  o.seconds = 1.0;
  o.dataDir = data.path();
  o.events = json::array({Key("Escape", 0.5)});
  const ScenarioResult r = RunScenario(o);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Applied in the first frame, before the level plays (the dump counts frames from the end of
  // the level's start sequence); the sound effects stay on.
  const json& first = r.dump.Json()["audio"][1];
  EXPECT_EQ(first["call"], "mute");
  EXPECT_EQ(first["bus"], "music");
  EXPECT_EQ(first["frame"], -std::llround(LevelStartShift("1a") / kStep));
  EXPECT_EQ(BusCalls(r.dump, "music"), std::vector<std::string>{"mute"});
  EXPECT_EQ(BusCalls(r.dump, "sfx"), std::vector<std::string>{"unmute"});
  // Shown dimmed in the menu.
  EXPECT_FLOAT_EQ(IconAlpha(r.dump, "MuteButtonMusic"), 0.4f);
  EXPECT_FLOAT_EQ(IconAlpha(r.dump, "MuteButton"), 1.0f);
}

// A turn, then the restart button of the menu: the level is loaded again, unturned, with the
// menu closed by its start. Without the press the turn stays. The button shows from build index 6
// on: the trailer slice stands at 7 in the slice list.
TEST(HudScenario, RestartReloadsTheLevelAndClosesTheMenu) {
  const testsupport::ListedContent content;
  ASSERT_EQ(content.IndexOf("slice_trailer"), 7);
  const engine::Vec2 restart = HudPoint("HUD/RestartButton");
  const json turn = {{"at", 0.5},
                     {"drag", {{"from", {{"node", "Level/Kostka/Rotator/SideLeft"}}},
                               {"to", {{"node", "Level/Kostka/Rotator/SideLeft"}, {"offset", {0.12, 0.0}}}},
                               {"duration", 0.3}}}};
  for (bool press : {false, true}) {
    SCOPED_TRACE(press ? "restart pressed" : "menu only");
    json events = json::array({turn, Key("Escape", 1.6)});
    if (press) events.push_back(Tap(restart, 2.0));
    const ScenarioResult r = RunEventsIn(content.path(), "slice_trailer", events, 3.0);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.dump.ActiveScene(), "slice_trailer");
    const json* rotator = r.dump.NodeEndingWith("Kostka/Rotator");
    ASSERT_NE(rotator, nullptr);
    const engine::Quat expected = press ? engine::QuatIdentity() : QuarterTurn("Y_RIGHT");
    EXPECT_LT(AngleBetween(Dump::Rotation(*rotator), expected), 0.5f);
    EXPECT_EQ(MenuVisible(r.dump), !press);
    EXPECT_EQ(r.dump.Json()["application"]["timeScale"], 1);
  }
}

// The menu opens and closes by its button; Escape opens it when closed and, when open, sends
// the application to the background and leaves it open. Each toggle clicks once.
TEST(HudScenario, TheMenuTogglesByItsButtonAndByEscape) {
  const engine::Vec2 menu = HudPoint("HUD/MenuButton");
  const json all = json::array({Tap(menu, 0.5), Key("Escape", 1.0), Tap(menu, 1.5), Key("Escape", 2.0)});
  struct Case {
    int events;
    bool open;
    int clicks;
    int background;
  } cases[] = {{1, true, 1, 0}, {2, true, 1, 1}, {3, false, 2, 1}, {4, true, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    json events = json::array();
    for (int i = 0; i < c.events; ++i) events.push_back(all[i]);
    const ScenarioResult r = RunEvents("1a", events, 0.3 + 0.5 * c.events);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(MenuVisible(r.dump), c.open);
    int clicks = 0;
    for (const CueCall& cue : r.dump.Cues()) clicks += cue.cue == AudioConfig::CLICK ? 1 : 0;
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(r.dump.Json()["application"]["sentToBackground"], c.background);
    // The settings buttons follow the menu.
    EXPECT_FLOAT_EQ(IconAlpha(r.dump, "MuteButton"), c.open ? 1.0f : 0.0f);
  }
}

// In process: the next and previous buttons, once shown (as scene content may show them), are
// pressed by the pointer and change the level; a level of the slice list, with levels on both
// sides.
TEST(HudScenario, ShownNextAndPreviousButtonsChangeTheLevelWhenPressed) {
  const testsupport::ListedContent content;
  LevelRun run(content.path());
  std::string error;
  ASSERT_TRUE(run.Start("slice_outer", error)) << error;
  engine::World& world = run.World();
  const int start = world.ActiveScene()->BuildIndex();
  world.Service<engine::StoreService>().Prefs().SetInt(PrefsConfig::LEVEL_PROGRESS, 10);
  run.Step();
  UIScript* ui = UIScript::Get();
  ASSERT_NE(ui, nullptr);
  auto tap = [&](const std::string& path) {
    const engine::Vec2 p = HudPoint(path);
    run.Pointer(true, p);
    run.Step();
    run.Pointer(false, p);
    run.Step();
  };
  // Hidden, a press does nothing.
  tap("HUD/NextLevelButton");
  run.Step(2);
  EXPECT_EQ(world.ActiveScene()->BuildIndex(), start);

  ui->nextLevelButton->FadeIn();
  run.Step(8);
  tap("HUD/NextLevelButton");
  run.Step(2);
  EXPECT_EQ(world.ActiveScene()->BuildIndex(), start + 1);

  ui->previousLevelButton->FadeIn();
  run.Step(8);
  tap("HUD/PreviousLevelButton");
  run.Step(2);
  EXPECT_EQ(world.ActiveScene()->BuildIndex(), start);
}

// In process: a HUD button moved over a side of the cube. A drag that starts on the shown menu
// button is the button's (sliding off cancels its click) and never turns the cube, whether the
// menu is closed, open, or was just closed by a tap; a hidden button (the sound mute while the
// menu is closed) lets the same drag turn the cube.
TEST(HudScenario, APressOnAShownHudButtonDoesNotTurnTheCubeUnderIt) {
  struct Case {
    const char* button;
    std::vector<const char*> actions;  // "tap" or "drag", starting on the button
    bool turned;
    bool menuOpen;
  } cases[] = {
      {"MenuButton", {"drag"}, false, false},
      {"MenuButton", {"tap", "drag"}, false, true},
      {"MenuButton", {"tap", "tap", "drag"}, false, false},
      {"MuteButton", {"drag"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << " " << c.actions.size() << " actions");
    LevelRun run;
    std::string error;
    ASSERT_TRUE(run.Start("1a", error)) << error;
    run.StepUntilPlayable();
    run.Step(20);  // the menu button's fade
    const std::optional<engine::Vec2> side = run.ViewportOf("Level/Kostka/Rotator/SideLeft");
    ASSERT_TRUE(side.has_value());
    engine::Node* button = run.World().FindByPath(std::string("HUD/") + c.button);
    ASSERT_NE(button, nullptr);
    auto* rect = button->GetComponent<engine::UiRect>();
    // The canvas keeps scale 1 at the runner's screen: canvas units are pixels.
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->pivot = {0.5f, 0.5f};
    rect->anchoredPosition = *side * kScreen;
    ASSERT_EQ(engine::ButtonAt(run.World(), *side * kScreen, kScreen), button->GetComponent<engine::Button>());

    for (const std::string action : c.actions) {
      run.Pointer(true, *side);
      run.Step();
      // A drag to the right: a quarter turn Y_RIGHT when it reaches the cube.
      const int steps = action == "drag" ? 9 : 0;
      for (int i = 1; i <= steps; ++i) {
        run.Pointer(true, *side + engine::Vec2{0.12f * i / 9.0f, 0.0f});
        run.Step();
      }
      run.Pointer(false, *side + engine::Vec2{steps ? 0.12f : 0.0f, 0.0f});
      run.Step(25);
    }
    engine::Node* rotator = run.World().FindByPath("Level/Kostka/Rotator");
    ASSERT_NE(rotator, nullptr);
    const engine::Quat expected = c.turned ? QuarterTurn("Y_RIGHT") : engine::QuatIdentity();
    EXPECT_LT(AngleBetween(rotator->Rotation(), expected), 0.5f);
    EXPECT_EQ(UIScript::Get()->IsMenuOpened(), c.menuOpen);
  }
}

}  // namespace
}  // namespace scenario
