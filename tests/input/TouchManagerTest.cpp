// The touch dispatcher: which target a press reaches (in both hit orders: the same target where
// the rule does not depend on the order, the first reported one where it does), the late press of a drag from empty space, the revert-button press, the input
// gate and the one-shot lift lock.
#include "input/TouchManager.h"

#include "support/TouchScene.h"

#include <gtest/gtest.h>

using testsupport::RecordingTouchable;
using testsupport::TouchScene;

namespace {

const bool kHitOrders[] = {false, true};

TEST(TouchManagerTest, NearestSideTargetColliderAlongTheRayWinsInEitherHitOrder) {
  for (bool reversed : kHitOrders) {
    SCOPED_TRACE(reversed ? "reversed hits" : "registration order");
    TouchScene ts;
    TouchScene::Side far = ts.AddSide("Far", {0, 0, 6});
    TouchScene::Side near = ts.AddSide("Near", {0, 0, 2});
    ts.ReverseHitOrder(reversed);
    ts.Press();
    EXPECT_EQ(near.press->downs, 1);
    EXPECT_EQ(far.press->downs, 0);
    EXPECT_EQ(ts.touch->clickedSide.Get(), near.press);
    ts.Release();
    EXPECT_EQ(near.press->ups, 1);
    EXPECT_EQ(far.press->ups, 0);
    EXPECT_FALSE(ts.touch->clickedSide);
    EXPECT_FALSE(ts.touch->IsTouchHeld());
  }
}

TEST(TouchManagerTest, BetweenSideTargetsAtTheSameRayDistanceTheEarlierHitWins) {
  // Two sides side by side at the same depth whose target collider plates both cover the screen
  // centre: the tie goes to whichever the ray cast reports first, so the hit order decides.
  for (bool reversed : kHitOrders) {
    SCOPED_TRACE(reversed ? "reversed hits" : "registration order");
    TouchScene ts;
    TouchScene::Side left = ts.AddSide("Left", {-1, 0, 0});
    TouchScene::Side right = ts.AddSide("Right", {1, 0, 0});
    ts.ReverseHitOrder(reversed);
    ts.Press();
    EXPECT_EQ(left.press->downs, reversed ? 0 : 1);
    EXPECT_EQ(right.press->downs, reversed ? 1 : 0);
  }
}

TEST(TouchManagerTest, SideTargetColliderBeatsANearerPressColliderInEitherHitOrder) {
  for (bool reversed : kHitOrders) {
    SCOPED_TRACE(reversed ? "reversed hits" : "registration order");
    TouchScene ts;
    // Nearer, but only its press collider is under the pointer.
    TouchScene::Side pressOnly = ts.AddSide("PressOnly", {0, 0, 0}, /*withTarget=*/false);
    TouchScene::Side withTarget = ts.AddSide("WithTarget", {0, 0, 8});
    ts.ReverseHitOrder(reversed);
    ts.Press();
    EXPECT_EQ(withTarget.press->downs, 1);
    EXPECT_EQ(pressOnly.press->downs, 0);
  }
}

TEST(TouchManagerTest, PressCollidersCompeteOnScreenDistanceWithItsDepthTerm) {
  // Both press colliders lie under the screen centre; their nodes are offset sideways. Screen
  // distance = sqrt(pixel offset^2 + depth^2), one world unit being 72 pixels here.
  struct Case {
    const char* what;
    float aZ, aOffsetX;  // side A: depth z + 20, press node offset in x
    float bZ, bOffsetX;
    bool aWins;
  };
  const Case cases[] = {
      // A: 0 px, depth 30 -> 30.  B: 20 px, depth 25 -> 32.0. A wins though B is nearer on the ray.
      {"farther on the ray but nearer on screen", 10, 0, 5, 20.0f / 72, true},
      // A: 14.4 px, depth 25 -> 28.9.  B: 0 px, depth 30 -> 30. Pixels alone would pick B.
      {"pixel offset outweighed by depth", 5, 0.2f, 10, 0, true},
      // Mirror of the first: B wins.
      {"mirror", 5, 20.0f / 72, 10, 0, false},
  };
  for (const Case& c : cases) {
    for (bool reversed : kHitOrders) {
      SCOPED_TRACE(std::string(c.what) + (reversed ? ", reversed hits" : ""));
      TouchScene ts;
      TouchScene::Side a = ts.AddSide("A", {0, 0, c.aZ}, false, {c.aOffsetX, 0, 0});
      TouchScene::Side b = ts.AddSide("B", {0, 0, c.bZ}, false, {c.bOffsetX, 0, 0});
      ts.ReverseHitOrder(reversed);
      ts.Press();
      EXPECT_EQ(a.press->downs, c.aWins ? 1 : 0);
      EXPECT_EQ(b.press->downs, c.aWins ? 0 : 1);
    }
  }
}

TEST(TouchManagerTest, SidesFacingAwayAreNotPressed) {
  TouchScene ts;
  TouchScene::Side behind = ts.AddSide("Behind", {0, 0, 0});
  TouchScene::Side front = ts.AddSide("Front", {0, 0, 8});
  ts.Step();  // the sides take their facing on their first frame
  behind.side->GetNode()->SetRotation(engine::Quat(1, 0, 0, 0));  // local x along +x: no wall
  behind.side->UpdateFacingDirection();
  ASSERT_FALSE(behind.side->IsActive());
  ts.Press();
  EXPECT_EQ(behind.press->downs, 0);
  EXPECT_EQ(front.press->downs, 1);
}

TEST(TouchManagerTest, DragFromEmptySpacePressesTheFirstSideItSlidesOnto) {
  TouchScene ts;
  TouchScene::Side first = ts.AddSide("First", {0, 0, 0});    // covers x in [-2, 2]
  TouchScene::Side second = ts.AddSide("Second", {5, 0, 0});  // covers x in [3, 7]
  const float emptyX = TouchScene::kCentreX - 3.0f * TouchScene::kPixelsPerUnit;
  ts.Press(emptyX, TouchScene::kCentreY);
  EXPECT_TRUE(ts.touch->IsTouchHeld());
  EXPECT_FALSE(ts.touch->clickedSide);
  ts.MoveTo(emptyX + 0.5f * TouchScene::kPixelsPerUnit, TouchScene::kCentreY);  // still empty
  EXPECT_FALSE(ts.touch->clickedSide);
  ts.MoveTo(TouchScene::kCentreX, TouchScene::kCentreY);  // onto First
  EXPECT_EQ(first.press->downs, 1);
  ts.MoveTo(TouchScene::kCentreX + 5.0f * TouchScene::kPixelsPerUnit, TouchScene::kCentreY);  // onto Second
  EXPECT_EQ(second.press->downs, 0) << "once a target is pressed the press stays with it";
  ts.Release();
  EXPECT_EQ(first.press->ups, 1);
  EXPECT_EQ(second.press->ups, 0);
}

TEST(TouchManagerTest, RevertButtonBeatsEveryHitAroundItInEitherHitOrder) {
  for (bool reversed : kHitOrders) {
    SCOPED_TRACE(reversed ? "reversed hits" : "registration order");
    TouchScene ts;
    TouchScene::Side before = ts.AddSide("Before", {0, 0, -5});
    RecordingTouchable* button = ts.AddRevertButton({0, 0, 0});
    TouchScene::Side after = ts.AddSide("After", {0, 0, 5});
    ts.ReverseHitOrder(reversed);
    ts.Press();
    EXPECT_EQ(button->downs, 1);
    EXPECT_TRUE(ts.touch->foundRevertButtonClick);
    ts.Release();
    EXPECT_EQ(button->ups, 1);
    EXPECT_EQ(before.press->downs + after.press->downs, 0);
    EXPECT_FALSE(ts.touch->foundRevertButtonClick);
  }
}

TEST(TouchManagerTest, SlidingOffTheRevertButtonByTheClickThresholdDropsItsRelease) {
  // The click threshold is 0.04 of the screen: 51.2 pixels across a 1280-pixel screen.
  struct Case {
    float slidePixels;
    int expectedUps;
  };
  const Case cases[] = {{0, 1}, {50, 1}, {52, 0}, {120, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("slide " + std::to_string(c.slidePixels));
    TouchScene ts;
    RecordingTouchable* button = ts.AddRevertButton({0, 0, 0});
    ts.Press();
    ts.MoveTo(TouchScene::kCentreX + c.slidePixels, TouchScene::kCentreY);
    ts.MoveTo(TouchScene::kCentreX, TouchScene::kCentreY);  // coming back does not restore it
    ts.Release();
    EXPECT_EQ(button->downs, 1);
    EXPECT_EQ(button->ups, c.expectedUps);
  }
}

TEST(TouchManagerTest, GateDropsPressesWhileLockedOrLiftingButNotWhileLowering) {
  struct Case {
    const char* what;
    bool touchLock, lifting, liftingDown;
    bool pressed;
  };
  const Case cases[] = {
      {"open", false, false, false, true},
      {"touch lock", true, false, false, false},
      {"block lifting", false, true, false, false},
      {"block lowering", false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TouchScene ts;
    TouchScene::Side side = ts.AddSide("Side", {0, 0, 0});
    ts.touch->SetTouchLock(c.touchLock);
    ts.touch->SetLiftingKlocek(c.lifting);
    ts.touch->SetLiftingKlocekDown(c.liftingDown);
    ts.Press();
    EXPECT_EQ(side.press->downs, c.pressed ? 1 : 0);
    EXPECT_EQ(ts.touch->IsTouchHeld(), c.pressed);
  }
}

TEST(TouchManagerTest, LiftLockRefusesExactlyTheNextLiftMark) {
  TouchScene ts;
  ts.touch->SetLiftingKlocek(true);
  ts.touch->SerPillarRotatingCubeLiftLock(true);
  EXPECT_FALSE(ts.touch->isLiftingKlocek) << "arming the lock clears a running lift";
  ts.touch->SetLiftingKlocek(true);
  EXPECT_FALSE(ts.touch->isLiftingKlocek);
  EXPECT_FALSE(ts.touch->pillarRotatingCubeLiftLock);
  ts.touch->SetLiftingKlocek(true);
  EXPECT_TRUE(ts.touch->isLiftingKlocek);
}

}  // namespace
