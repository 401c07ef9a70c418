// The level-select root on the shipped init-root scene: one per run, the screen drawn through
// its own camera, the menu's hide and show, and the delayed level load of an accepted icon.
#include "flow/LoadLevelInitScript.h"

#include "engine/Camera.h"
#include "engine/LevelList.h"
#include "engine/Tween.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "engine/render/Canvas.h"
#include "engine/render/UiRect.h"
#include "scenario/LevelRun.h"

#include <gtest/gtest.h>

namespace {

struct Menu {
  scenario::LevelRun run;
  Menu() {
    std::string error;
    EXPECT_TRUE(run.Start("1a", error)) << error;
    run.Step(5);
  }
  engine::World& World() { return run.World(); }
  LoadLevelInitScript& Script() { return *LoadLevelInitScript::Get(); }
  engine::Node* CameraNode() { return World().FindByPath("InitRoot/Camera 2D"); }
  engine::Camera* Camera() { return CameraNode()->GetComponent<engine::Camera>(); }
  engine::Node* Root() { return World().FindByPath("InitRoot/LevelSelectRoot"); }
};

TEST(LoadLevelInitScript, ASecondInitRootSceneGoesAwayAndTheFirstStays) {
  Menu m;
  LoadLevelInitScript* first = &m.Script();
  m.World().LoadSceneAsyncAdditive(m.World().SceneCountInBuildSettings() - 1);
  m.run.Step(4);
  EXPECT_EQ(m.World().FindObjectsOfType<LoadLevelInitScript>(true).size(), 1u);
  EXPECT_EQ(LoadLevelInitScript::Get(), first);
}

TEST(LoadLevelInitScript, TheScreenShowsOnlyThroughItsCameraAndSlidesWithIt) {
  Menu m;
  auto* canvas = m.Root()->GetComponent<engine::Canvas>();
  ASSERT_NE(canvas, nullptr);
  m.Script().ShowMenu();
  EXPECT_TRUE(m.Root()->ActiveSelf());
  EXPECT_TRUE(m.Camera()->Enabled());
  m.run.Step(4);
  // Partway: the screen stands as far below its place (in screen heights) as the camera stands
  // above its own (in thousandths).
  const float y = m.CameraNode()->LocalPosition().y;
  ASSERT_GT(y, 0.0f);
  ASSERT_LT(y, 1000.0f);
  auto* screen = m.World().FindByPath("InitRoot/LevelSelectRoot/Screen")->GetComponent<engine::UiRect>();
  EXPECT_FLOAT_EQ(screen->anchorMin.y, -y / 1000.0f);
  EXPECT_FLOAT_EQ(screen->anchorMax.y, 1.0f - y / 1000.0f);
  EXPECT_TRUE(canvas->Enabled());
  m.run.Step(8);
  EXPECT_FLOAT_EQ(m.CameraNode()->LocalPosition().y, 0.0f);
  EXPECT_FLOAT_EQ(screen->anchorMin.y, 0.0f);

  // Hidden at once: the camera switched off and away within the frame, the overlay with it; the
  // screen root follows half a second later.
  m.Script().HideMenu(true);
  m.run.Step();
  EXPECT_FALSE(m.Camera()->Enabled());
  EXPECT_FLOAT_EQ(m.CameraNode()->LocalPosition().y, 1000.0f);
  EXPECT_FALSE(canvas->Enabled());
  EXPECT_TRUE(m.Root()->ActiveSelf());
  m.run.Step(15);
  EXPECT_FALSE(m.Root()->ActiveSelf());
}

TEST(LoadLevelInitScript, AnAcceptedIconLoadsItsLevelAfterThreeTenthsWithTimeStoppedAndTweensKilled) {
  Menu m;
  m.Script().ShowMenu();
  m.run.Step(12);
  engine::Node* icon = m.World().FindByPath("InitRoot/LevelSelectRoot/Screen/Grid/Level_1a");
  ASSERT_NE(icon, nullptr);
  // On a survivor, so it outlives the level change it watches.
  engine::Node* spinner = m.World().CreateNodeIn(m.World().SurvivorScene(), "Spinner");
  engine::Tween running = engine::TweenLocalPositionX(m.World().Tweens(), spinner, 10.0f, 5.0f);
  const engine::Handle<engine::Node> oldCamera(m.World().FindWithTag(engine::Camera::kMainCameraTag));
  ASSERT_TRUE(oldCamera);
  m.Script().HandleLevelLoad(*icon->GetComponent<engine::LevelIcon>());
  // The frame in which the routine stops the game time (it reads 0 from the next frame on).
  int stoppedAfter = 0;
  for (int frame = 1; frame <= 12 && stoppedAfter == 0; ++frame) {
    m.run.Step();
    if (m.World().GetTime().timeScale == 0.0f) stoppedAfter = frame - 1;
  }
  EXPECT_NEAR(stoppedAfter * scenario::kStep, 0.3, scenario::kStep + 1e-6);
  EXPECT_FALSE(running.IsActive());
  EXPECT_LT(spinner->LocalPosition().x, 10.0f) << "killed where it was, not completed";
  EXPECT_FALSE(oldCamera) << "the icon's level was loaded afresh";
  EXPECT_EQ(m.World().ActiveScene()->Name(), "1a");
  m.run.Step(2);
  EXPECT_EQ(m.World().GetTime().timeScale, 1.0f) << "the new level sets the time going again";
}

}  // namespace
