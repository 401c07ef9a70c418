// The tutorial fingers on their own, in a code-built world: a finger without its block stays
// silent, a second finger without a revert button in the level never taps, and each cooldown
// gets its full 2 s even when an earlier one is still running.
#include "tutorial/FingerTutorial.h"
#include "tutorial/FingerTutorialX.h"

#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"

#include <gtest/gtest.h>

namespace {

constexpr float kDt = 1.0f / 30.0f;

// A finger node with its sprite on a child, as the Finger prefab has it.
template <class F>
struct FingerWorld {
  engine::World world;
  F* finger = nullptr;
  engine::SpriteRenderer* sprite = nullptr;

  FingerWorld() {
    world.MakeCurrent();
    engine::Node* node = world.CreateNode("Finger");
    node->SetActive(false);
    sprite = world.CreateNode("Sprite", node)->AddComponent<engine::SpriteRenderer>();
    finger = node->AddComponent<F>();
    node->SetActive(true);
  }
  void StepTo(double seconds) {
    while (world.GetTime().timeSinceLevelLoad < seconds - 1e-6) world.Step(kDt);
  }
};

TEST(FingerTutorial, TakesItsSpriteTransparentAndWithoutABlockNeverTaps) {
  FingerWorld<FingerTutorial> w;
  EXPECT_EQ(w.finger->spriteRenderer.Get(), w.sprite);
  EXPECT_FLOAT_EQ(w.sprite->Alpha(), 0.0f);
  w.StepTo(12.0);
  EXPECT_TRUE(w.finger->wasKlocekTakenOut);
  EXPECT_FALSE(w.finger->isAnimating);
  EXPECT_FLOAT_EQ(w.sprite->Alpha(), 0.0f);
}

TEST(FingerTutorialX, WithoutARevertButtonNeverTaps) {
  FingerWorld<FingerTutorialX> w;
  EXPECT_EQ(w.finger->spriteRenderer.Get(), w.sprite);
  w.StepTo(5.0);
  EXPECT_FALSE(w.finger->isAnimating);
  EXPECT_FLOAT_EQ(w.sprite->Alpha(), 0.0f);
}

// Hidden at 0 and at 1 s (the button shown and hidden twice): the second hide's cooldown runs its
// own 2 s, to 3 s, and is not ended at 2 s by the first one's wait.
TEST(FingerTutorial, EachHideOfTheButtonGetsItsFullTwoSecondCooldown) {
  FingerWorld<FingerTutorial> w;
  w.finger->ToggleDisabled();
  w.finger->ToggleDisabled();
  EXPECT_FALSE(w.finger->isDisabled);
  EXPECT_TRUE(w.finger->cooldown);
  w.StepTo(1.0);
  w.finger->ToggleDisabled();
  EXPECT_TRUE(w.finger->isDisabled);
  w.finger->ToggleDisabled();
  w.StepTo(2.5);
  EXPECT_TRUE(w.finger->cooldown);
  w.StepTo(3.2);
  EXPECT_FALSE(w.finger->cooldown);
}

}  // namespace
