// Camera colours: the gradient texture of a level and of the menu, and the menu background fade.
#include "presentation/CameraGradientColorScript.h"
#include "presentation/MenuCameraColorScript.h"

#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 30.0f;

const Color kTop(0.9f, 0.5f, 0.1f, 1);
const Color kBottom(0.1f, 0.2f, 0.7f, 1);

TEST(CameraGradientColorScript, LevelAndMenuShowTheSameColoursInOppositeOrder) {
  struct Case {
    bool isInitRoot;
    Color bottomPixel, topPixel;  // pixel (0, 0), pixel (0, 1)
  };
  const Case cases[] = {{false, kTop, kBottom}, {true, kBottom, kTop}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.isInitRoot ? "menu" : "level");
    World world;
    world.MakeCurrent();
    Node* root = world.CreateNode("Gradient");
    root->SetActive(false);  // the colours are set before the component wakes, as in a scene
    // The renderer sits below the script's node: the first one there takes the sprite.
    Node* holder = world.CreateNode("Holder", root);
    auto* first = world.CreateNode("Sprite", holder)->AddComponent<SpriteRenderer>();
    auto* second = world.CreateNode("Other", root)->AddComponent<SpriteRenderer>();
    auto* gradient = root->AddComponent<CameraGradientColorScript>();
    gradient->isInitRoot = c.isInitRoot;
    gradient->gradientTop = kTop;
    gradient->gradientBottom = kBottom;
    root->SetActive(true);

    auto sprite = first->GetSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(second->GetSprite(), nullptr);
    ASSERT_NE(sprite->texture, nullptr);
    const Texture& tex = *sprite->texture;
    EXPECT_EQ(tex.Width(), 1);
    EXPECT_EQ(tex.Height(), 2);
    EXPECT_EQ(tex.GetPixel(0, 0), c.bottomPixel);
    EXPECT_EQ(tex.GetPixel(0, 1), c.topPixel);
    EXPECT_EQ(tex.filterMode, FilterMode::Bilinear);
    EXPECT_FALSE(tex.mipmaps);
    EXPECT_GT(tex.Revision(), 0u) << "the pixels were applied";
    // The whole texture, pivot at the centre, one pixel per unit.
    EXPECT_FLOAT_EQ(sprite->rect.width, 1);
    EXPECT_FLOAT_EQ(sprite->rect.height, 2);
    EXPECT_EQ(sprite->pivot, Vec2(0.5f, 0.5f));
    EXPECT_EQ(sprite->WorldSize(), Vec2(1, 2));
  }
}

TEST(CameraGradientColorScript, LevelAndMenuGradientsLoadedTogetherKeepTheirOwnSprites) {
  World world;
  world.MakeCurrent();
  SpriteRenderer* renderers[2];
  for (int i = 0; i < 2; ++i) {
    Node* n = world.CreateNode(i ? "Menu" : "Level");
    n->SetActive(false);
    renderers[i] = n->AddComponent<SpriteRenderer>();
    auto* g = n->AddComponent<CameraGradientColorScript>();
    g->isInitRoot = i == 1;
    g->gradientTop = kTop;
    g->gradientBottom = kBottom;
    n->SetActive(true);
  }
  ASSERT_NE(renderers[0]->GetSprite(), renderers[1]->GetSprite());
  EXPECT_NE(renderers[0]->sprite.name, renderers[1]->sprite.name) << "copies find each by its own name";
  EXPECT_EQ(renderers[0]->GetSprite()->texture->GetPixel(0, 0), renderers[1]->GetSprite()->texture->GetPixel(0, 1));
}

// The menu's background sprite, on a child of the script's node, with a colour of its own.
struct MenuScene {
  World world;
  SpriteRenderer* sprite = nullptr;
  MenuCameraColorScript* menu = nullptr;

  MenuScene() {
    world.MakeCurrent();
    Node* root = world.CreateNode("Camera 2D");
    sprite = world.CreateNode("Background", root)->AddComponent<SpriteRenderer>();
    sprite->color = Color(0.3f, 0.6f, 0.9f, 0);
    menu = root->AddComponent<MenuCameraColorScript>();
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
};

TEST(MenuCameraColorScript, FadesTakeOverFromEachOtherAndKeepTheColour) {
  MenuScene s;
  ASSERT_EQ(s.menu->spriteRenderer.Get(), s.sprite);

  s.menu->FadeIn();
  s.Step(3);  // 0.1 s of 0.3, quadratic-out
  const float t = 0.1f / 0.3f;
  EXPECT_NEAR(s.sprite->color.a, t * (2 - t), 1e-4f);

  // Hiding halfway stops the fade-in where it is and heads for 0 from there.
  const float partway = s.sprite->color.a;
  s.menu->FadeOut();
  EXPECT_EQ(s.world.Tweens().CountForTarget(s.sprite), 1);
  s.Step(1);
  EXPECT_LT(s.sprite->color.a, partway);
  s.Step(9);
  EXPECT_FLOAT_EQ(s.sprite->color.a, 0.0f);
  EXPECT_EQ(s.world.Tweens().CountForTarget(s.sprite), 0);

  s.menu->FadeIn();
  s.Step(10);
  EXPECT_FLOAT_EQ(s.sprite->color.a, 1.0f);
  EXPECT_FLOAT_EQ(s.sprite->color.r, 0.3f);
  EXPECT_FLOAT_EQ(s.sprite->color.g, 0.6f);
  EXPECT_FLOAT_EQ(s.sprite->color.b, 0.9f);
}

}  // namespace
