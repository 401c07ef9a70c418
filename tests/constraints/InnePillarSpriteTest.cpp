// Pillar sprites: the level's colour, the endless breathing fade, the blink and its way back to
// breathing, and the controller's blink of every registered sprite.
#include "constraints/InnePillarSprite.h"

#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"
#include "flow/GameManagerScript.h"
#include "presentation/AssetsHolder.h"
#include "support/CubeFixture.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 30.0f;
constexpr float kTol = 2e-3f;
const Color kLevelColor{0.2f, 0.4f, 0.6f, 0.5f};
const Color kOwnColor{1.0f, 0.9f, 0.8f, 0.3f};

struct SpriteWorld {
  World world;
  SpriteWorld() {
    world.MakeCurrent();
    world.CreateNode("Assets")->AddComponent<AssetsHolder>()->innerPillarSpriteColor = kLevelColor;
  }
  // A pillar sprite at local scale (2, 0.5, 1) whose renderer starts in kOwnColor.
  InnePillarSprite* Sprite(bool changeColor = true) {
    Node* n = world.CreateNode("PillarSprite");
    n->SetActive(false);
    n->SetLocalScale({2, 0.5f, 1});
    n->AddComponent<SpriteRenderer>()->color = kOwnColor;
    auto* s = n->AddComponent<InnePillarSprite>();
    s->changeColor = changeColor;
    n->SetActive(true);
    return s;
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
};

float AlphaOf(InnePillarSprite* s) { return s->spriteRenderer->color.a; }

}  // namespace

TEST(InnePillarSprite, TakesTheLevelColourWhenAskedAndBreathesForEver) {
  for (bool changeColor : {true, false}) {
    SCOPED_TRACE(changeColor ? "level colour" : "own colour");
    SpriteWorld w;
    InnePillarSprite* s = w.Sprite(changeColor);
    ASSERT_TRUE(s->spriteRenderer);
    EXPECT_FLOAT_EQ(s->originalScaleY, 0.5f);
    const Color start = changeColor ? kLevelColor : kOwnColor;
    EXPECT_EQ(s->spriteRenderer->color, start);

    // In to 1 over 1.5 s, out to 0.9 over 1.5 s, in again.
    w.Step(45);
    EXPECT_NEAR(AlphaOf(s), 1.0f, kTol);
    w.Step(45);
    EXPECT_NEAR(AlphaOf(s), 0.9f, kTol);
    w.Step(45);
    EXPECT_NEAR(AlphaOf(s), 1.0f, kTol);
    w.Step(45);
    EXPECT_NEAR(AlphaOf(s), 0.9f, kTol);
    // Fades change the alpha only.
    EXPECT_FLOAT_EQ(s->spriteRenderer->color.r, start.r);
    EXPECT_FLOAT_EQ(s->spriteRenderer->color.b, start.b);
    EXPECT_FALSE(s->isBlinking);
  }
}

TEST(InnePillarSprite, ABlinkFlashesStretchesAndReturnsToBreathing) {
  SpriteWorld w;
  InnePillarSprite* s = w.Sprite();
  w.Step(20);
  SpriteRenderer* sprite = s->spriteRenderer.Get();
  Node* node = s->GetNode();

  s->Blink();
  EXPECT_TRUE(s->isBlinking);
  // The breathing fade is gone; a second blink while blinking starts nothing.
  s->Blink();
  EXPECT_EQ(w.world.Tweens().CountForTarget(sprite), 1);
  EXPECT_EQ(w.world.Tweens().CountForTarget(node), 1);

  w.Step(9);  // 0.3 s: the flash
  EXPECT_NEAR(AlphaOf(s), 1.0f, kTol);
  EXPECT_NEAR(node->LocalScale().y, 1.3f, kTol);
  EXPECT_FLOAT_EQ(node->LocalScale().x, 2.0f);
  EXPECT_FLOAT_EQ(node->LocalScale().z, 1.0f);
  EXPECT_TRUE(s->isBlinking);

  w.Step(18);  // the stretch takes 0.6 s back
  EXPECT_NEAR(node->LocalScale().y, 0.5f, kTol);
  EXPECT_TRUE(s->isBlinking);
  w.Step(3);  // the fade 0.7 s to 0.95, then breathing resumes with the fade out
  EXPECT_NEAR(AlphaOf(s), 0.95f, kTol);
  w.Step(1);
  EXPECT_FALSE(s->isBlinking);
  w.Step(45);
  EXPECT_NEAR(AlphaOf(s), 0.9f, kTol);
  w.Step(45);
  EXPECT_NEAR(AlphaOf(s), 1.0f, kTol);

  s->Blink();
  EXPECT_TRUE(s->isBlinking);
}

TEST(InnePillarSprite, TheControllerBlinksEveryRegisteredSprite) {
  SpriteWorld w;
  InnePillarSprite* a = w.Sprite();
  InnePillarSprite* b = w.Sprite(false);
  GameManagerScript* gm = testsupport::AddLevelController(w.world);
  ASSERT_EQ(gm->pillarSprites.size(), 2u);
  gm->BlinkPillarSprites();
  EXPECT_TRUE(a->isBlinking);
  EXPECT_TRUE(b->isBlinking);
}
