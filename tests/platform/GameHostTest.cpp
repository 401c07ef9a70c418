// The game host's pointer wiring: interface buttons take a press when the pointer goes up over
// the button it went down on.
#include "platform/GameHost.h"

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "engine/render/Button.h"
#include "engine/render/Canvas.h"
#include "engine/render/Image.h"
#include "engine/render/UiRect.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec2;

// A screen of 1280x720 with two buttons side by side: "Left" over x 100..300 and "Right" over
// x 400..600, both over y 100..200 (pixels from the bottom-left).
struct TwoButtons {
  engine::World world;
  engine::ScriptedInputBackend* input = nullptr;
  engine::Handle<engine::Button> pressed;
  int left = 0, right = 0;
  engine::Button* leftButton = nullptr;

  TwoButtons() {
    world.MakeCurrent();
    input = world.Service<engine::Input>().Scripted();
    engine::Node* canvas = world.CreateNode("Hud");
    canvas->AddComponent<engine::Canvas>();
    leftButton = Add(canvas, "Left", 100, left);
    Add(canvas, "Right", 400, right);
    world.onPointerEvents = [this](engine::World& w) { platform::PressInterfaceButtons(w, pressed); };
  }
  engine::Button* Add(engine::Node* canvas, const char* name, float x, int& count) {
    engine::Node* n = world.CreateNode(name, canvas);
    auto* rect = n->AddComponent<engine::UiRect>();
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->pivot = {0, 0};
    rect->anchoredPosition = {x, 100};
    rect->sizeDelta = {200, 100};
    n->AddComponent<engine::Image>();
    auto* button = n->AddComponent<engine::Button>();
    button->onClick = [&count] { ++count; };
    return button;
  }
  void Frame(bool down, Vec2 at) {
    input->SetPointer(down, at);
    world.Step(1.0f / 30.0f);
  }
};

TEST(GameHost, AButtonIsPressedWhenThePointerGoesUpOverTheButtonItWentDownOn) {
  struct Case {
    const char* what;
    Vec2 down, up;
    int left, right;
  } cases[] = {
      {"down and up on one button", {150, 150}, {290, 110}, 1, 0},
      {"slid off onto the other button", {150, 150}, {450, 150}, 0, 0},
      {"slid off onto nothing", {150, 150}, {150, 400}, 0, 0},
      {"went down on nothing", {150, 400}, {150, 150}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoButtons t;
    t.Frame(true, c.down);
    t.Frame(true, c.up);
    t.Frame(false, c.up);
    t.Frame(false, c.up);
    EXPECT_EQ(t.left, c.left);
    EXPECT_EQ(t.right, c.right);
  }
}

TEST(GameHost, AButtonThatStopsTakingPressesMeanwhileIsNotPressed) {
  TwoButtons t;
  t.Frame(true, {150, 150});
  t.leftButton->SetInteractable(false);
  t.Frame(false, {150, 150});
  EXPECT_EQ(t.left, 0);
  t.leftButton->SetInteractable(true);
  t.Frame(true, {150, 150});
  t.Frame(false, {150, 150});
  EXPECT_EQ(t.left, 1);
}

}  // namespace
