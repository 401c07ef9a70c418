// Move trails: which sprites flick for a slide and where to, and the corner streak switched by
// its front and back triggers as they pass over side targets.
#include "movers/MoveTrails.h"

#include "engine/Collider.h"
#include "engine/World.h"
#include "engine/render/TrailRenderer.h"
#include "flow/LayersAndTags.h"
#include "movers/MoveTrailSprite.h"
#include "movers/TrailCollider.h"
#include "movers/TrailCornerRender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 30.0f;

void Steps(World& w, int n) {
  for (int i = 0; i < n; ++i) w.Step(kDt);
}

}  // namespace

TEST(MoveTrailSprites, OnlySpritesWhoseDownAxisIsTheSlideFlickOutAndBack) {
  World w;
  w.MakeCurrent();
  Node* root = w.CreateNode("Trails");
  MoveTrails* trails = root->AddComponent<MoveTrails>();
  struct Sprite {
    const char* name;
    Quat rotation;  // minus up of each: +X, -X, +Z, +X
    Vec3 flickOffset;
  };
  const std::vector<Sprite> specs = {
      {"Left", Euler(0, 0, 90), {0, 5, 0}},
      {"Right", Euler(0, 0, -90), {0, -5, 0}},
      {"Down", Euler(-90, 0, 0), {-5, 0, 0}},
      {"Up", Euler(0, 0, 90), {5, 0, 0}},
  };
  std::vector<MoveTrailSprite*> sprites;
  for (const Sprite& s : specs) {
    Node* n = w.CreateNode(s.name, root);
    n->SetLocalPosition({1, 2, 3});
    n->SetLocalRotation(s.rotation);
    sprites.push_back(n->AddComponent<MoveTrailSprite>());
  }
  Node* other = w.CreateNode("Other", root);
  other->SetLocalPosition({1, 2, 3});
  MoveTrailSprite* unnamed = other->AddComponent<MoveTrailSprite>();
  w.Step(kDt);

  ASSERT_EQ(trails->trails.size(), 5u);
  for (std::size_t i = 0; i < specs.size(); ++i) {
    EXPECT_EQ(sprites[i]->animateTo, Vec3(1, 2, 3) + specs[i].flickOffset) << specs[i].name;
  }
  EXPECT_EQ(unnamed->animateTo, Vec3(0, 0, 0)) << "any other name flicks to the origin";

  trails->AnimateTrail({1, 0, 0});
  Steps(w, 6);  // 0.2 s out
  EXPECT_NEAR(sprites[0]->GetNode()->LocalPosition().y, 7.0f, 1e-3f) << "Left (down axis +X) is out";
  EXPECT_NEAR(sprites[3]->GetNode()->LocalPosition().x, 6.0f, 1e-3f) << "Up (down axis +X) is out";
  EXPECT_EQ(sprites[1]->GetNode()->LocalPosition(), Vec3(1, 2, 3)) << "Right stays";
  EXPECT_EQ(sprites[2]->GetNode()->LocalPosition(), Vec3(1, 2, 3)) << "Down stays";
  Steps(w, 7);  // and 0.2 s back
  EXPECT_NEAR(sprites[0]->GetNode()->LocalPosition().y, 2.0f, 1e-3f);
  EXPECT_NEAR(sprites[3]->GetNode()->LocalPosition().x, 1.0f, 1e-3f);
}

namespace {

// A corner with a trail renderer and its front and back triggers (spheres of radius 0.2, 1 apart
// along x, front ahead), and side-target plates that can be moved under them.
struct CornerWorld {
  World world;
  Node* cornerNode = nullptr;
  TrailCornerRender* corner = nullptr;
  TrailRenderer* trail = nullptr;
  TrailCollider* front = nullptr;
  TrailCollider* back = nullptr;

  CornerWorld() {
    world.MakeCurrent();
    Node* c = cornerNode = world.CreateNode("Corner");
    trail = c->AddComponent<TrailRenderer>();
    trail->SetEnabled(false);
    corner = c->AddComponent<TrailCornerRender>();
    front = Trigger(c, "Front", {0.5f, 0, 0}, true);
    back = Trigger(c, "Back", {-0.5f, 0, 0}, false);
    world.Step(kDt);
  }
  TrailCollider* Trigger(Node* parent, const char* name, Vec3 at, bool isFront) {
    Node* n = world.CreateNode(name, parent);
    n->SetLocalPosition(at);
    auto* sphere = n->AddComponent<SphereCollider>();
    sphere->SetRadius(0.2f);
    sphere->SetTrigger(true);
    auto* t = n->AddComponent<TrailCollider>();
    t->isFront = isFront;
    return t;
  }
  Node* Plate(const char* tag, Vec3 at) {
    Node* n = world.CreateNode("Plate");
    n->SetTag(tag);
    n->SetPosition(at);
    n->AddComponent<BoxCollider>()->SetSize({0.6f, 1, 1});
    return n;
  }
};

}  // namespace

TEST(TrailCorner, FrontTriggerEnteringASideTargetSwitchesTheStreakOnAndOnlyAnOffStreakIsCleared) {
  CornerWorld w;
  EXPECT_EQ(w.front->secondCollider.Get(), w.back);
  EXPECT_EQ(w.back->secondCollider.Get(), w.front);
  EXPECT_EQ(w.front->trailCornerParent.Get(), w.corner);

  // Another tag counts for nothing.
  Node* plate = w.Plate(LayersAndTags::Tag::SIDE, {0.5f, 0, 0});
  w.world.Step(kDt);
  EXPECT_FALSE(w.front->isCollision);
  EXPECT_FALSE(w.trail->Enabled());
  w.world.Destroy(plate);
  w.world.Step(kDt);

  // Old points are dropped when the streak comes back on.
  w.trail->SetEnabled(true);
  w.world.Step(kDt);
  w.trail->SetEnabled(false);
  w.cornerNode->SetPosition({0, 0, 2});
  w.world.Step(kDt);
  w.cornerNode->SetPosition({0, 0, 0});
  ASSERT_GT(w.trail->PositionCount(), 0u);
  Node* target = w.Plate(LayersAndTags::Tag::SIDE_TARGET_COLLIDER, {0.5f, 0, 0});
  w.world.Step(kDt);
  EXPECT_TRUE(w.front->isCollision);
  EXPECT_TRUE(w.trail->Enabled());
  const std::size_t points = w.trail->PositionCount();
  EXPECT_LE(points, 1u) << "switched on from off: cleared first";

  // Already on: a second side target entering keeps the points.
  w.cornerNode->SetPosition({0, 0, 0.4f});
  w.world.Step(kDt);
  w.world.Step(kDt);
  const std::size_t before = w.trail->PositionCount();
  ASSERT_GT(before, 0u);
  w.front->OnTriggerEnter(target->GetComponent<BoxCollider>());
  EXPECT_EQ(w.trail->PositionCount(), before);
}

TEST(TrailCorner, BackTriggerLeavingKeepsTheStreakWhileTheFrontOneIsStillInsideASideTarget) {
  CornerWorld w;
  Node* a = w.Plate(LayersAndTags::Tag::SIDE_TARGET_COLLIDER, {-0.5f, 0, 0});  // under the back trigger
  Node* b = w.Plate(LayersAndTags::Tag::SIDE_TARGET_COLLIDER, {0.5f, 0, 0});   // under the front trigger
  w.world.Step(kDt);
  ASSERT_TRUE(w.front->isCollision);
  ASSERT_TRUE(w.back->isCollision);
  ASSERT_TRUE(w.trail->Enabled());

  a->SetActive(false);
  w.world.Step(kDt);
  EXPECT_FALSE(w.back->isCollision);
  EXPECT_TRUE(w.trail->Enabled()) << "the front trigger is still inside";

  // The front trigger leaving does not switch it off: only the back one does.
  b->SetActive(false);
  w.world.Step(kDt);
  EXPECT_FALSE(w.front->isCollision);
  EXPECT_TRUE(w.trail->Enabled());

  b->SetPosition({-0.5f, 0, 0});
  b->SetActive(true);
  w.world.Step(kDt);
  ASSERT_TRUE(w.back->isCollision);
  b->SetActive(false);
  w.world.Step(kDt);
  EXPECT_FALSE(w.trail->Enabled()) << "back trigger leaves with the front one outside";
}
