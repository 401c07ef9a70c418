// A level-flow world with the shipped HUD: the test build list of LevelWorld stretched to nine
// scenes ("logo", "boot", "l2" ... "l7", "level_select") so that build indices 5 and 6 are
// levels, the HUD prefab of the shipped content created in the boot scene as the boot flow does,
// interface buttons pressed by the pointer, and taps at the centre of a HUD node's rectangle.
#pragma once

#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/SceneLoader.h"
#include "engine/render/Button.h"
#include "engine/render/Image.h"
#include "engine/render/UiEvents.h"
#include "engine/render/UiRaycast.h"
#include "flow/GameComponents.h"
#include "scenario/Scenario.h"
#include "support/LevelWorld.h"
#include "ui/HudButton.h"
#include "ui/UIScript.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

class HudWorld : public LevelWorld {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  HudWorld() {
    RegisterGameComponents();
    world.SetBuildList({"logo", "boot", "l2", "l3", "l4", "l5", "l6", "l7", "level_select"});
    world.Service<engine::AssetCatalog>().SetContentRoot(scenario::ContentRoot().string());
    auto& screen = world.Service<engine::Screen>();
    screen.width = kWidth;
    screen.height = kHeight;
    world.onPointerEvents = [](engine::World& w) { w.Service<engine::UiEvents>().Dispatch(); };
    engine::World* w = &world;
    world.Service<engine::Input>().pointerOverUiHook = [w](engine::Vec3 p) {
      return engine::IsPointOverUi(*w, {p.x, p.y}, {float(kWidth), float(kHeight)});
    };
  }

  // Opens the boot scene, creates the HUD in it, runs its first frame, and marks the game booted.
  UIScript* BootWithHud() {
    Open("boot");
    UIScript* ui = CreateHud();
    Boot();
    Step();
    return ui;
  }

  // One more copy of the shipped HUD prefab in the active scene.
  UIScript* CreateHud() {
    std::string error;
    engine::Node* prefab = engine::SceneLoader(scenario::ContentRoot()).LoadPrefab(world, "HUD", error);
    EXPECT_NE(prefab, nullptr) << error;
    if (!prefab) return nullptr;
    return world.Instantiate(*prefab)->GetComponent<UIScript>();
  }

  UIScript* Hud() const { return UIScript::Get(); }

  // The centre of a node's rectangle on screen, in pixels.
  engine::Vec2 CentreOf(const std::string& path) {
    engine::Node* node = world.FindByPath(path);
    EXPECT_NE(node, nullptr) << path;
    if (!node) return {0, 0};
    auto rect = engine::ScreenRectOf(*node, {float(kWidth), float(kHeight)});
    EXPECT_TRUE(rect.has_value()) << path;
    return rect ? (rect->min + rect->max) * 0.5f : engine::Vec2{0, 0};
  }

  void Pointer(bool down, engine::Vec2 pixels) { world.Service<engine::Input>().Scripted()->SetPointer(down, pixels); }

  // A press and, a frame later, a release at the centre of the node's rectangle.
  void Tap(const std::string& path) {
    const engine::Vec2 p = CentreOf(path);
    Pointer(true, p);
    Step();
    Pointer(false, p);
    Step();
  }

  void Key(engine::Key k) {
    auto* in = world.Service<engine::Input>().Scripted();
    in->PressKey(k);
    Step();
    in->ReleaseKey(k);
  }

  static float Alpha(const HudButton* b) { return b && b->image ? b->image->Alpha() : -1.0f; }
  static bool Interactable(const HudButton* b) { return b && b->button && b->button->IsInteractable(); }

  const std::vector<engine::AudioCall>& AudioCalls() { return *world.Service<engine::AudioManager>().Recorded(); }
  int Cues(const std::string& cue) {
    int n = 0;
    for (const auto& c : AudioCalls()) n += (c.call == "play" && c.cue == cue) ? 1 : 0;
    return n;
  }
};

}  // namespace testsupport
