// The revert button: where it shows and parks, the grow, the endless pulse and the shrink, a new
// show during a shrink, the tap with its cue and its cooldown, the touch dispatcher hiding it, the
// level controller making it from its template and hiding it on success, and the shipped template.
#include "blocks/RevertKlocekButton.h"

#include "audio/AudioConfig.h"
#include "engine/Audio.h"
#include "engine/Collider.h"
#include "engine/SceneLoader.h"
#include "engine/render/SpriteRenderer.h"
#include "flow/GameComponents.h"
#include "flow/LayersAndTags.h"
#include "presentation/AssetsHolder.h"
#include "support/TouchScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace engine;
using testsupport::TouchScene;

namespace {

constexpr float kDt = TouchScene::kDt;
const Vec3 kParked(1000.0f);
// In front of the test camera (at z = -20, looking along +z): shown here, an unturned button
// comes 20 units nearer, to z = -10, under the screen centre.
const Vec3 kShowAt{0, 0, 10};

// A level with a touch dispatcher and a code-built revert button: a collider node tagged as the
// button, under a parent it leaves when created, with its sprite on a child.
struct ButtonScene {
  TouchScene ts;
  RevertKlocekButton* button = nullptr;
  SpriteRenderer* sprite = nullptr;

  explicit ButtonScene(Quat rotation = QuatIdentity()) {
    Node* holder = ts.world.CreateNode("Holder");
    holder->SetPosition({3, 4, 5});
    Node* node = ts.world.CreateNode("RevertKlocekButton", holder);
    node->SetActive(false);
    node->SetLocalPosition({1, 0, 0});
    node->SetRotation(rotation);
    node->SetTag(LayersAndTags::Tag::REVERT_KLOCEK_BUTTON);
    node->AddComponent<BoxCollider>()->SetSize({2, 2, 0.2f});
    sprite = ts.world.CreateNode("Icon", node)->AddComponent<SpriteRenderer>();
    button = node->AddComponent<RevertKlocekButton>();
    node->SetActive(true);
  }
  Node* node() const { return button->GetNode(); }
  float Scale() const { return node()->LocalScale().x; }
  void Step(int frames = 1) { ts.Step(frames); }
  int Clicks() {
    int n = 0;
    for (const AudioCall& c : *ts.world.Service<AudioManager>().Recorded()) {
      if (c.call == "play" && c.cue == AudioConfig::CLICK) {
        EXPECT_FLOAT_EQ(c.volume, 0.2f);
        EXPECT_FLOAT_EQ(c.pitch, 0.5f);
        ++n;
      }
    }
    return n;
  }
};

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

float CircOut(float t) { return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f)); }

TEST(RevertKlocekButton, WhenCreatedItLeavesItsParentFindsItsSpriteAndParks) {
  ButtonScene s;
  EXPECT_EQ(s.node()->Parent(), nullptr);
  EXPECT_EQ(s.button->spriteRenderer.Get(), s.sprite);
  ExpectNear(s.node()->Position(), kParked);
  EXPECT_FALSE(s.button->IsVisible());
  EXPECT_FALSE(s.button->IsAfterCloseCooldown());
  EXPECT_EQ(RevertKlocekButton::Get(), s.button);
}

TEST(RevertKlocekButton, ShowsTwentyUnitsBackAlongItsOwnForwardAxis) {
  struct Case {
    const char* what;
    Quat rotation;
  };
  const Case cases[] = {
      {"unturned", QuatIdentity()},
      {"turned about y", Euler(0, 90, 0)},
      {"facing the level camera", Euler(26.671f, 45, 0)},
  };
  const Vec3 at{2, -1, 7};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ButtonScene s(c.rotation);
    s.button->AnimateButtonIn(at);
    ExpectNear(s.node()->Position(), at - 20.0f * (c.rotation * vec3::forward));
    EXPECT_FLOAT_EQ(s.Scale(), 0.0f);
    EXPECT_TRUE(s.button->IsVisible());
  }
}

TEST(RevertKlocekButton, GrowsThenPulsesForEverAroundItsShownScale) {
  ButtonScene s;
  s.button->AnimateButtonIn(kShowAt);
  s.Step(4);
  EXPECT_NEAR(s.Scale(), 0.7f * (1.0f - (1.0f - 4 * kDt / 0.3f) * (1.0f - 4 * kDt / 0.3f)), 2e-3f) << "quadratic-out";
  s.Step(5);
  EXPECT_NEAR(s.Scale(), 0.7f, 1e-4f);
  // A later show while visible changes nothing.
  const Vec3 shown = s.node()->Position();
  s.button->AnimateButtonIn({5, 5, 5});
  ExpectNear(s.node()->Position(), shown);

  // Each pulse rises by a tenth of the scale (to 0.77 a third of the way in) and comes back over
  // 2 s; the next one starts again from 0.7, so the pulse never drifts.
  for (int pulse = 0; pulse < 3; ++pulse) {
    SCOPED_TRACE("pulse " + std::to_string(pulse));
    float top = 0, bottom = 1;
    for (int i = 0; i < 60; ++i) {
      s.Step();
      top = std::max(top, s.Scale());
      bottom = std::min(bottom, s.Scale());
    }
    EXPECT_NEAR(top, 0.77f, 2e-3f);
    EXPECT_NEAR(bottom, 0.7f, 2e-3f);
    EXPECT_GE(bottom, 0.7f - 1e-4f);
  }
  EXPECT_TRUE(s.button->IsVisible());
}

TEST(RevertKlocekButton, ShrinksWithCircularOutThenParksAndAHiddenButtonStaysPut) {
  ButtonScene s;
  EXPECT_FALSE(s.button->AnimateButtonOut()) << "hidden already";
  ExpectNear(s.node()->Position(), kParked);

  s.button->AnimateButtonIn(kShowAt);
  s.Step(20);  // grown, and into its first pulse
  const float from = s.Scale();
  ASSERT_GT(from, 0.7f);
  EXPECT_TRUE(s.button->AnimateButtonOut());
  EXPECT_FALSE(s.button->IsVisible());
  s.Step(3);
  EXPECT_NEAR(s.Scale(), from * (1.0f - CircOut(3 * kDt / 0.3f)), 2e-3f);
  ExpectNear(s.node()->Position(), kShowAt - Vec3(0, 0, 20));
  s.Step(8);
  EXPECT_NEAR(s.Scale(), 0.0f, 1e-5f);
  ExpectNear(s.node()->Position(), kParked);
  EXPECT_FALSE(s.button->AnimateButtonOut());
  s.Step(90);
  EXPECT_NEAR(s.Scale(), 0.0f, 1e-5f) << "no pulse left behind";
}

TEST(RevertKlocekButton, AShowDuringTheShrinkGrowsAtOnceWhereItIsAskedAndIsNotParkedAfter) {
  ButtonScene s;
  s.button->AnimateButtonIn(kShowAt);
  s.Step(12);
  ASSERT_TRUE(s.button->AnimateButtonOut());
  s.Step(4);  // shrinking
  const Vec3 again{1, 1, 10};
  s.button->AnimateButtonIn(again);
  EXPECT_TRUE(s.button->IsVisible());
  EXPECT_FLOAT_EQ(s.Scale(), 0.0f);
  s.Step(30);  // past the end the killed shrink would have had
  ExpectNear(s.node()->Position(), again - Vec3(0, 0, 20));
  EXPECT_GT(s.Scale(), 0.69f);
}

TEST(RevertKlocekButton, ATapHidesTheButtonPlaysTheClickAndHoldsTheCooldownForThreeTenthsOfASecond) {
  ButtonScene s;
  s.button->AnimateButtonIn(kShowAt);
  s.Step(12);
  s.ts.Press();
  EXPECT_TRUE(s.ts.touch->foundRevertButtonClick);
  EXPECT_TRUE(s.button->IsVisible()) << "the press itself does nothing";
  s.ts.Release();
  EXPECT_FALSE(s.button->IsVisible());
  EXPECT_TRUE(s.button->IsAfterCloseCooldown());
  EXPECT_EQ(s.Clicks(), 1);
  s.Step(7);  // 0.27 s after the tap
  EXPECT_TRUE(s.button->IsAfterCloseCooldown());
  s.Step(3);
  EXPECT_FALSE(s.button->IsAfterCloseCooldown());
  s.Step(10);
  ExpectNear(s.node()->Position(), kParked);
}

TEST(RevertKlocekButton, EveryTapGetsItsWholeCooldown) {
  ButtonScene s;
  s.button->OnClickUp();
  s.Step(6);  // 0.2 s
  s.button->OnClickUp();
  s.Step(5);  // 0.37 s after the first tap, 0.17 s after the second
  EXPECT_TRUE(s.button->IsAfterCloseCooldown());
  s.Step(5);
  EXPECT_FALSE(s.button->IsAfterCloseCooldown());
  EXPECT_EQ(s.Clicks(), 2);
}

// The dispatcher's three ways of hiding a showing button without a tap: sliding off it by the
// click threshold (0.04 of the 1280-pixel screen: 51.2 pixels), holding the pointer anywhere else,
// and a release on nothing.
TEST(RevertKlocekButton, TheDispatcherHidesAShowingButtonWhenThePointerLeavesIt) {
  struct Case {
    const char* what;
    Vec3 showAt;
    float slidePixels;
    bool hiddenWhileHeld;
    int clicks;  // the tap's cue, heard only when the button got its release
  };
  const Case cases[] = {
      {"pressed and released on it", kShowAt, 0, false, 1},
      {"slid a little on it", kShowAt, 40, false, 1},
      {"slid off it", kShowAt, 60, true, 0},
      {"held elsewhere", {4, 3, 10}, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ButtonScene s;
    s.button->AnimateButtonIn(c.showAt);
    s.Step(12);
    s.ts.Press();
    s.ts.MoveTo(TouchScene::kCentreX + c.slidePixels, TouchScene::kCentreY);
    EXPECT_EQ(s.button->IsVisible(), !c.hiddenWhileHeld);
    s.ts.Release();
    EXPECT_FALSE(s.button->IsVisible());
    EXPECT_EQ(s.Clicks(), c.clicks);
    EXPECT_EQ(s.button->IsAfterCloseCooldown(), c.clicks == 1);
  }
}

TEST(RevertKlocekButton, AReleaseOnNothingHidesAButtonShownDuringThePress) {
  ButtonScene s;
  s.ts.Press();  // on empty space
  s.button->AnimateButtonIn({4, 3, 10});
  s.ts.Release();
  EXPECT_FALSE(s.button->IsVisible());
  EXPECT_EQ(s.Clicks(), 0);
}

TEST(RevertKlocekButton, TheLevelControllerHidesAShowingButtonWhenTheLevelIsSolved) {
  ButtonScene s;
  s.button->AnimateButtonIn(kShowAt);
  s.Step(2);
  ASSERT_FALSE(s.ts.gm->isLevelSolved);
  s.ts.gm->CheckLevelFinished();  // no blocks and no connectors: solved
  EXPECT_TRUE(s.ts.gm->isLevelSolved);
  EXPECT_FALSE(s.button->IsVisible());
}

// The shipped template, as the level controller copies it on its first frame, under a camera
// placed like the levels' camera: a button shown at the cube's centre comes up in front of
// everything and is tapped through the dispatcher.
TEST(RevertKlocekButton, TheLevelMakesItsButtonFromTheShippedTemplateAndItCanBeTapped) {
  RegisterGameComponents();
  TouchScene ts;
  const Quat look = Euler(26.671f, 45, 0);
  ts.camera->GetNode()->SetPositionAndRotation(-40.0f * (look * vec3::forward), look);
  std::string error;
  Node* templ = SceneLoader(QT_CONTENT_DIR).LoadPrefab(ts.world, "RevertKlocekButton", error);
  ASSERT_NE(templ, nullptr) << error;
  ts.world.CreateNode("Assets")->AddComponent<AssetsHolder>()->revertKlocekButtonTemplate = templ;
  EXPECT_EQ(RevertKlocekButton::Get(), nullptr);
  ts.Step();

  const std::vector<RevertKlocekButton*> buttons = ts.world.FindObjectsOfType<RevertKlocekButton>();
  ASSERT_EQ(buttons.size(), 1u);
  RevertKlocekButton* button = buttons[0];
  EXPECT_EQ(RevertKlocekButton::Get(), button);
  EXPECT_NE(button->GetNode(), templ);
  ExpectNear(button->GetNode()->Position(), kParked);
  EXPECT_TRUE(button->spriteRenderer);
  EXPECT_EQ(button->GetNode()->Tag(), LayersAndTags::Tag::REVERT_KLOCEK_BUTTON);

  button->AnimateButtonIn({0, 0, 0});
  ts.Step(12);
  ExpectNear(button->GetNode()->Position(), ts.camera->GetNode()->Position() * 0.5f);
  ts.Press();
  EXPECT_TRUE(ts.touch->foundRevertButtonClick);
  ts.Release();
  EXPECT_FALSE(button->IsVisible());
  EXPECT_TRUE(button->IsAfterCloseCooldown());
}

TEST(RevertKlocekButton, ALevelWithoutTheTemplateHasNoButtonAndTheDispatcherDoesWithout) {
  TouchScene ts;
  ts.Step();
  EXPECT_EQ(RevertKlocekButton::Get(), nullptr);
  ts.Press();
  ts.Release();
  EXPECT_FALSE(ts.touch->IsTouchHeld());
}

}  // namespace
