// Ripples and the shockwave: the normal spread, the refused-move flash and how it cuts a spread
// off, the container starting every ripple, and the single shockwave swell.
#include "presentation/RippleScript.h"
#include "presentation/RipplesContainer.h"
#include "presentation/ShockwaveScript.h"

#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;

namespace {

// A step that keeps every end (0.5, 1 and 1.5 s) off a frame boundary: the spread ends in frame
// 43, a 0.5 s fade or collapse in its 15th frame, the 1 s swell in frame 29.
constexpr float kDt = 0.035f;

float QuadOut(float t) { return t * (2 - t); }

const Color kSpriteColor(0.2f, 0.8f, 1.0f, 0.0f);
const Color kDeny(1.0f, 0.1f, 0.1f, 1.0f);

Color Rgb(Color c, float a) { return {c.r, c.g, c.b, a}; }

void ExpectNear(Vec3 actual, Vec3 expected, float tol = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// A container with two ripple sprites below it, the second nested one level deeper.
struct RippleScene {
  World world;
  RipplesContainer* container = nullptr;
  RippleScript* ripples[2] = {};
  SpriteRenderer* sprites[2] = {};

  RippleScene() {
    world.MakeCurrent();
    Node* root = world.CreateNode("Ripples");
    root->SetActive(false);  // the ripples are in place before the container wakes
    Node* parents[2] = {root, world.CreateNode("Group", root)};
    for (int i = 0; i < 2; ++i) {
      Node* n = world.CreateNode("Ripple", parents[i]);
      n->SetLocalScale(vec3::zero);
      sprites[i] = n->AddComponent<SpriteRenderer>();
      sprites[i]->color = kSpriteColor;
      ripples[i] = n->AddComponent<RippleScript>();
      ripples[i]->denyColor = kDeny;
    }
    container = root->AddComponent<RipplesContainer>();
    root->SetActive(true);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
  Vec3 Scale(int i = 0) const { return ripples[i]->GetNode()->LocalScale(); }
  Color Colour(int i = 0) const { return sprites[i]->color; }
};

TEST(RippleScript, NormalMoveSpreadsThenFadesAndHides) {
  RippleScene s;
  RippleScript& r = *s.ripples[0];
  EXPECT_EQ(r.originalColor, kSpriteColor) << "taken from the sprite when created";
  r.StartShockwave(false);
  EXPECT_EQ(s.Colour(), Rgb(kSpriteColor, 0.05f));
  ExpectNear(s.Scale(), vec3::zero);

  s.Step(21);
  ExpectNear(s.Scale(), RippleScript::RIPPLE_SCALE * QuadOut(21 * kDt / 1.5f));
  s.Step(22);  // frame 43: spread out; the fade starts in the next frame
  ExpectNear(s.Scale(), RippleScript::RIPPLE_SCALE);
  EXPECT_FLOAT_EQ(s.Colour().a, 0.05f);
  s.Step(8);
  EXPECT_NEAR(s.Colour().a, 0.05f * (1 - QuadOut(8 * kDt / 0.5f)), 1e-4f);
  ExpectNear(s.Scale(), RippleScript::RIPPLE_SCALE);
  s.Step(7);
  EXPECT_FLOAT_EQ(s.Colour().a, 0.0f);
  ExpectNear(s.Scale(), vec3::zero);  // hidden once faded
  EXPECT_EQ(s.Colour(), Rgb(kSpriteColor, 0));
  EXPECT_EQ(s.world.Tweens().ActiveCount(), 0);
}

TEST(RippleScript, RefusedMoveFlashesTheWarningColourAndCollapses) {
  RippleScene s;
  s.ripples[0]->StartShockwave(true);
  EXPECT_EQ(s.Colour(), Rgb(kDeny, 0.1f));
  ExpectNear(s.Scale(), RippleScript::RIPPLE_SCALE);

  s.Step(7);
  const float f = QuadOut(7 * kDt / 0.5f);
  ExpectNear(s.Scale(), RippleScript::RIPPLE_SCALE * (1 - f));
  EXPECT_NEAR(s.Colour().a, 0.1f * (1 - f), 1e-4f);
  s.Step(8);
  ExpectNear(s.Scale(), vec3::zero);
  EXPECT_FLOAT_EQ(s.Colour().a, 0.0f);
  s.Step(20);
  EXPECT_EQ(s.Colour(), Rgb(kDeny, 0));
  ExpectNear(s.Scale(), vec3::zero);
  EXPECT_EQ(s.world.Tweens().ActiveCount(), 0);
}

TEST(RippleScript, RefusedMoveCutsAGrowingRippleOffAtOnce) {
  RippleScene s;
  RippleScript& r = *s.ripples[0];
  Node* node = r.GetNode();
  r.StartShockwave(false);
  s.Step(10);
  ASSERT_GT(s.Scale().x, 0.0f);
  ASSERT_LT(s.Scale().x, RippleScript::RIPPLE_SCALE.x);

  r.StartShockwave(true);
  EXPECT_EQ(s.Colour(), Rgb(kDeny, 0.1f)) << "the warning shows at once";
  ExpectNear(s.Scale(), RippleScript::RIPPLE_SCALE);
  EXPECT_EQ(s.world.Tweens().CountForTarget(node), 1) << "only the collapse";
  EXPECT_EQ(s.world.Tweens().CountForTarget(s.sprites[0]), 1) << "only the warning fade";

  // The spread would have gone on for another 33 frames and then faded: none of it shows.
  float largest = 0;
  for (int frame = 1; frame <= 60; ++frame) {
    s.Step();
    if (frame > 1) largest = std::max(largest, s.Scale().x);
    if (frame > 15) {
      SCOPED_TRACE(frame);
      ExpectNear(s.Scale(), vec3::zero);
      EXPECT_EQ(s.Colour(), Rgb(kDeny, 0));
    }
  }
  EXPECT_LT(largest, RippleScript::RIPPLE_SCALE.x) << "the collapse only shrinks";

  // A normal move after a refused one spreads in the sprite's own colour again.
  r.StartShockwave(false);
  EXPECT_EQ(s.Colour(), Rgb(kSpriteColor, 0.05f));
  ExpectNear(s.Scale(), vec3::zero);
}

TEST(RippleScript, MoveDuringTheFadeOutStartsAFreshRipple) {
  RippleScene s;
  RippleScript& r = *s.ripples[0];
  r.StartShockwave(false);
  s.Step(43 + 5);  // spread out, a third of the way through the fade
  ASSERT_LT(s.Colour().a, 0.05f);

  // The old fade and the hiding at its end must not reach the new spread.
  r.StartShockwave(false);
  for (int frame = 1; frame <= 42; ++frame) {
    s.Step();
    SCOPED_TRACE(frame);
    EXPECT_FLOAT_EQ(s.Colour().a, 0.05f);
    EXPECT_GT(s.Scale().x, 0.0f);
  }
}

TEST(RipplesContainer, StartsEveryRippleBelowIt) {
  RippleScene s;
  EXPECT_EQ(RipplesContainer::Get(), s.container);
  ASSERT_EQ(s.container->ripples.size(), 2u);
  RipplesContainer::Get()->StartShockwave(true);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.Colour(i), Rgb(kDeny, 0.1f));
    ExpectNear(s.Scale(i), RippleScript::RIPPLE_SCALE);
  }
  s.Step(3);
  s.container->StartShockwave(false);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.Colour(i), Rgb(kSpriteColor, 0.05f));
    ExpectNear(s.Scale(i), vec3::zero);
  }
}

TEST(ShockwaveScript, SwellsOnceAndSnapsBack) {
  World world;
  world.MakeCurrent();
  Node* n = world.CreateNode("Shockwave");
  auto* wave = n->AddComponent<ShockwaveScript>();
  EXPECT_EQ(ShockwaveScript::Get(), wave);

  wave->StartShockwave();
  for (int i = 0; i < 14; ++i) world.Step(kDt);
  const float f = QuadOut(14 * kDt / 1.0f);
  ExpectNear(n->LocalScale(), Vec3(1 + 49 * f, 1 + 49 * f, 1 - f));
  for (int i = 0; i < 14; ++i) world.Step(kDt);
  EXPECT_GT(n->LocalScale().x, 49.0f);
  world.Step(kDt);  // frame 29: the swell ends and the scale snaps back
  ExpectNear(n->LocalScale(), vec3::one);
  EXPECT_EQ(world.Tweens().ActiveCount(), 0);
}

}  // namespace
