// The rotation-arrows group: extents of the structure around it, arrows placed beyond it, the
// grow and shrink animations, sprite fades and the group's self-destruction.
#include "cubes/ArrowHelperScript.h"
#include "cubes/ArrowSpriteHelper.h"
#include "cubes/ArrowsHelperGroup.h"
#include "engine/Collider.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"
#include "flow/LayersAndTags.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 30.0f;

void ExpectNear(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// A group at the origin with the identity rotation: its x axis (the side's facing) is +x, its
// forward +z and its up +y, so the extent rays start at (-1, 0, 0). Arrows sit one unit out from
// the group's centre along the way they point, each below its own holder node.
struct ArrowsScene {
  World world;
  Node* groupNode = nullptr;
  ArrowsHelperGroup* group = nullptr;

  ArrowsScene() {
    world.MakeCurrent();
    groupNode = world.CreateNode("ArrowsGroup");
    groupNode->SetActive(false);  // the arrows are in place before anything wakes
    group = groupNode->AddComponent<ArrowsHelperGroup>();
  }

  // An arrow whose local x axis is turned onto `pointing` (a unit axis), with a template scale.
  ArrowHelperScript* AddArrow(const std::string& name, Vec3 pointing, Vec3 scale = {0.5f, 0.8f, 1}) {
    Node* holder = world.CreateNode(name + "Holder", groupNode);
    Node* arrow = world.CreateNode(name, holder);
    arrow->SetLocalRotation(FromToRotation(vec3::right, pointing));
    arrow->SetLocalPosition(pointing);
    arrow->SetLocalScale(scale);
    return arrow->AddComponent<ArrowHelperScript>();
  }

  ArrowSpriteHelper* AddSprite(Node* parent, float originalAlpha) {
    Node* n = world.CreateNode("Sprite", parent);
    auto* sprite = n->AddComponent<SpriteRenderer>();
    sprite->SetAlpha(0);
    auto* helper = n->AddComponent<ArrowSpriteHelper>();
    helper->originalAlpha = originalAlpha;
    return helper;
  }

  // A 1-unit box tagged as an inner cube whose near face the ray from (-1, 0, 0) along `dir`
  // meets at `distance`.
  Node* AddInnerCube(Vec3 dir, float distance, const char* tag = LayersAndTags::Tag::INNER_CUBE) {
    Node* n = world.CreateNode("Inner");
    n->SetPosition(Vec3{-1, 0, 0} + dir * (distance + 0.5f));
    n->SetTag(tag);
    n->AddComponent<BoxCollider>();
    return n;
  }

  void Wake() { groupNode->SetActive(true); }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
};

TEST(ArrowsHelperGroup, LookForEdgeTakesTheFarthestInnerCubeHitAlongTheRay) {
  ArrowsScene s;
  s.Wake();
  EXPECT_FLOAT_EQ(s.group->LookForEdgeInDirection(vec3::forward), 0.0f);  // nothing there

  s.AddInnerCube(vec3::forward, 2.0f);
  s.AddInnerCube(vec3::forward, 5.0f);
  s.AddInnerCube(vec3::forward, 9.0f, LayersAndTags::Tag::SIDE);  // not an inner cube
  s.AddInnerCube(vec3::forward, 120.0f);                          // beyond the 100-unit reach
  EXPECT_NEAR(s.group->LookForEdgeInDirection(vec3::forward), 5.0f, 1e-4f);
  EXPECT_FLOAT_EQ(s.group->LookForEdgeInDirection(vec3::up), 0.0f);

  // The ray starts one unit behind the group: an inner cube around that point (the pressed
  // cube's own body) is not seen, one just in front of the group is.
  Node* own = s.world.CreateNode("OwnInner");
  own->SetPosition({-1, 0, 0});
  own->SetTag(LayersAndTags::Tag::INNER_CUBE);
  own->AddComponent<BoxCollider>()->SetSize({1.5f, 1.5f, 1.5f});
  EXPECT_FLOAT_EQ(s.group->LookForEdgeInDirection(-vec3::up), 0.0f);
}

TEST(ArrowsHelperGroup, FindEdgesMeasuresForwardBackUpAndDownInThatOrder) {
  ArrowsScene s;
  s.groupNode->SetRotation(Euler(0, 90, 0));  // forward becomes +x, the x axis -z
  s.Wake();
  // Rays start at the group minus its x axis: (0, 0, 1).
  auto cube = [&](Vec3 dir, float d) {
    Node* n = s.world.CreateNode("Inner");
    n->SetPosition(Vec3{0, 0, 1} + dir * (d + 0.5f));
    n->SetTag(LayersAndTags::Tag::INNER_CUBE);
    n->AddComponent<BoxCollider>();
  };
  cube({1, 0, 0}, 2);
  cube({-1, 0, 0}, 3);
  cube({0, 1, 0}, 4);
  const DirectionDistances edges = s.group->FindEdges();
  ASSERT_EQ(edges.size(), 4u);
  const Vec3 dirs[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  const float dists[] = {2, 3, 4, 0};
  for (int i = 0; i < 4; ++i) {
    ExpectNear(edges[i].first, dirs[i]);
    EXPECT_NEAR(edges[i].second, dists[i], 1e-4f) << "entry " << i;
  }
}

TEST(ArrowsHelperGroup, ArrowMovesBeyondAStructureOnlyWhenItReachesAtLeast1Point7) {
  struct Case {
    float innerCubeAt;  // along +z from the ray origin; 0 for none
    float expectedZ;    // the +z arrow's world z after showing
  };
  const Case cases[] = {
      {0.0f, 1.0f},
      {1.6f, 1.0f},            // within the pressed cube's own reach: stays
      {1.75f, 1.0f + 3.25f},
      {2.0f, 1.0f + 3.5f},     // moved out by 2.0 + 1.5
  };
  for (const Case& c : cases) {
    ArrowsScene s;
    ArrowHelperScript* alongZ = s.AddArrow("Z", vec3::forward);
    ArrowHelperScript* alongY = s.AddArrow("Y", vec3::up);
    if (c.innerCubeAt > 0) s.AddInnerCube(vec3::forward, c.innerCubeAt);
    s.Wake();
    s.group->ShowArrows(true, 1);
    ExpectNear(alongZ->GetNode()->Position(), {0, 0, c.expectedZ});
    ExpectNear(alongY->GetNode()->Position(), {0, 1, 0});  // nothing along +y
  }
}

TEST(ArrowsHelperGroup, ExtentGoesToTheArrowWhoseRoundedAxisMatches) {
  ArrowsScene s;
  // Pointing almost along -y: rounds to (0, -1, 0), the fourth direction of the group.
  ArrowHelperScript* down = s.AddArrow("Down", Normalize(Vec3{0.03f, -1, 0.02f}));
  s.AddInnerCube(-vec3::up, 2.5f);
  s.Wake();
  const Vec3 before = down->GetNode()->Position();
  s.group->ShowArrows(true, 1);
  const Vec3 outward = Normalize(before);  // from the group's centre to the arrow
  ExpectNear(down->GetNode()->Position(), before + outward * 4.0f);
}

TEST(ArrowsHelperGroup, ArrowsGrowFromZeroWidthAndShrinkAwayWithTheirHolders) {
  ArrowsScene s;
  const Vec3 templateScale{0.5f, 0.8f, 1.0f};
  ArrowHelperScript* arrow = s.AddArrow("Z", vec3::forward, templateScale);
  Node* holder = arrow->GetNode()->Parent();
  s.Wake();
  ExpectNear(arrow->targetScale, templateScale);
  ExpectNear(arrow->GetNode()->LocalScale(), vec3::zero);  // shrunk when created

  s.group->ShowArrows(true, 1);
  ExpectNear(arrow->GetNode()->LocalScale(), {0, templateScale.y, 0});
  s.Step(4);  // past 0.1 s
  ExpectNear(arrow->GetNode()->LocalScale(), templateScale);

  Handle<Node> holderHandle(holder);
  s.group->ShowArrows(false, 1);
  s.Step(3);  // 0.1 s of the 0.2 s shrink: on its way down
  const Vec3 mid = arrow->GetNode()->LocalScale();
  EXPECT_GT(mid.x, 0.0f);
  EXPECT_LT(mid.x, templateScale.x);
  EXPECT_TRUE(holderHandle);
  s.Step(4);
  EXPECT_FALSE(holderHandle) << "the arrow's holder goes once the arrow has shrunk";
}

TEST(ArrowsHelperGroup, HidingFadesTheSpritesAndDestroysTheGroupAQuarterSecondLater) {
  ArrowsScene s;
  s.AddArrow("Z", vec3::forward);
  ArrowSpriteHelper* sprite = s.AddSprite(s.groupNode, 0.6f);
  s.Wake();
  ASSERT_EQ(sprite->spriteRenderer.Get(), sprite->GetComponent<SpriteRenderer>());

  // Fading in goes to the sprite's own opacity.
  sprite->ShowArrow(true);
  s.Step(8);
  EXPECT_NEAR(sprite->spriteRenderer->Alpha(), 0.6f, 1e-5f);

  s.group->ShowArrows(true, 1);
  s.Step(1);
  Handle<Node> group(s.groupNode);
  Handle<SpriteRenderer> renderer(sprite->spriteRenderer.Get());
  s.group->ShowArrows(false, 1);
  s.Step(3);
  EXPECT_GT(renderer->Alpha(), 0.0f);
  EXPECT_LT(renderer->Alpha(), 0.6f);
  s.Step(4);  // 0.233 s after hiding
  ASSERT_TRUE(group) << "the group outlives its 0.2 s fades";
  EXPECT_NEAR(renderer->Alpha(), 0.0f, 1e-5f);
  s.Step(2);
  EXPECT_FALSE(group);
}

TEST(ArrowsHelperGroup, HidingAGroupThatWasNeverShownStillDestroysIt) {
  // The level start's warm-up copy, and a group on a level without arrows, are only hidden.
  ArrowsScene s;
  s.AddArrow("Z", vec3::forward);
  ArrowSpriteHelper* sprite = s.AddSprite(s.groupNode, 1.0f);
  s.Wake();
  sprite->spriteRenderer->SetAlpha(1);
  Handle<Node> group(s.groupNode);
  s.group->ShowArrows(false, 1);
  s.group->ShowArrows(false, 1);  // a second hide changes nothing
  EXPECT_EQ(s.group->spriteHelpers.size(), 1u);
  s.Step(10);
  EXPECT_FALSE(group);
}

TEST(ArrowsHelperGroup, ACopyOfALiveGroupKeepsItsArrowSizes) {
  ArrowsScene s;
  const Vec3 templateScale{0.4f, 0.9f, 1.0f};
  s.AddArrow("Z", vec3::forward, templateScale);
  s.Wake();  // the original has woken and shrunk its arrow
  Node* copy = s.world.Instantiate(*s.groupNode, {10, 0, 0}, QuatIdentity());
  auto* copyArrow = copy->GetComponentInChildren<ArrowHelperScript>();
  ASSERT_NE(copyArrow, nullptr);
  ExpectNear(copyArrow->targetScale, templateScale);
  copy->GetComponent<ArrowsHelperGroup>()->ShowArrows(true, 1);
  s.Step(4);
  ExpectNear(copyArrow->GetNode()->LocalScale(), templateScale);
}

}  // namespace
