// The front end's frame-rate label switch: hidden unless asked for, F toggles it, and a label
// that comes later (the HUD arrives with the boot flow) or is replaced takes the same choice.
#include "platform/FrameRateLabelSwitch.h"

#include "engine/Input.h"
#include "engine/World.h"
#include "flow/NewHUDFPS.h"

#include <gtest/gtest.h>

namespace {

struct SwitchWorld {
  engine::World world;
  engine::ScriptedInputBackend* keys = world.Service<engine::Input>().Scripted();

  engine::Node* AddLabel(const char* name) {
    engine::Node* n = world.CreateNode(name);
    n->AddComponent<NewHUDFPS>();
    return n;
  }
  // One frame, with F held or not, then the switch.
  void Frame(platform::FrameRateLabelSwitch& s, bool f) {
    if (f) keys->PressKey(engine::Key::F);
    else keys->ReleaseKey(engine::Key::F);
    world.Step(1.0f / 60.0f);
    s.Apply(world);
  }
};

TEST(FrameRateLabelSwitch, HiddenUntilFTogglesItAndLaterLabelsFollow) {
  SwitchWorld w;
  platform::FrameRateLabelSwitch s(false);
  w.Frame(s, false);  // no label yet: nothing to do
  engine::Node* label = w.AddLabel("Fps");
  w.Frame(s, false);
  EXPECT_FALSE(label->ActiveSelf()) << "a player's window starts without the label";

  w.Frame(s, true);
  EXPECT_TRUE(label->ActiveSelf()) << "F shows it";
  w.Frame(s, true);
  EXPECT_TRUE(label->ActiveSelf()) << "held down, F counts once";
  w.Frame(s, false);
  w.Frame(s, true);
  EXPECT_FALSE(label->ActiveSelf()) << "a second press hides it";

  // The label is replaced (a new HUD): the new one takes the current choice.
  w.world.Destroy(label);
  engine::Node* next = w.AddLabel("Fps2");
  w.Frame(s, false);
  w.Frame(s, false);
  EXPECT_FALSE(next->ActiveSelf());
}

TEST(FrameRateLabelSwitch, AVerboseRunStartsWithTheLabelShown) {
  SwitchWorld w;
  platform::FrameRateLabelSwitch s(true);
  engine::Node* label = w.AddLabel("Fps");
  label->SetActive(false);
  w.Frame(s, false);
  EXPECT_TRUE(label->ActiveSelf());
  EXPECT_TRUE(s.Shown());
}

}  // namespace
