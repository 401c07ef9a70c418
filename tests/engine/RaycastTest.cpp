// Ray casts against box and sphere colliders, layers, hit order, and trigger contacts.
#include "engine/Collider.h"
#include "engine/Layers.h"
#include "engine/Physics.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

struct QueryScene {
  World world;
  PhysicsWorld& physics = world.Service<PhysicsWorld>();

  BoxCollider* Box(Vec3 pos, Vec3 size = vec3::one, Quat rot = QuatIdentity(), Vec3 scale = vec3::one,
                   Node* parent = nullptr) {
    Node* n = world.CreateNode("box", parent);
    n->SetLocalPosition(pos);
    n->SetLocalRotation(rot);
    n->SetLocalScale(scale);
    auto* c = n->AddComponent<BoxCollider>();
    c->SetSize(size);
    return c;
  }
  SphereCollider* Sphere(Vec3 pos, float radius, Vec3 scale = vec3::one) {
    Node* n = world.CreateNode("sphere");
    n->SetLocalPosition(pos);
    n->SetLocalScale(scale);
    auto* c = n->AddComponent<SphereCollider>();
    c->SetRadius(radius);
    return c;
  }
  std::vector<RaycastHit> Cast(Vec3 o, Vec3 d, float maxDist = kInfinity, int mask = LayerMask::kDefaultRaycastLayers) {
    return physics.RaycastAll(o, d, maxDist, mask);
  }
};

void ExpectVec(Vec3 actual, Vec3 expected, float tol = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

std::vector<Collider*> CollidersOf(const std::vector<RaycastHit>& hits) {
  std::vector<Collider*> out;
  for (auto& h : hits) out.push_back(h.collider);
  return out;
}

}  // namespace

TEST(Layers, NamesAndMasks) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerMask::LayerToName(LayerMask::NameToLayer("ColliderBase")), "ColliderBase");
  EXPECT_EQ(LayerMask::LayerToName(LayerMask::NameToLayer("ArrowsHelper")), "ArrowsHelper");
  EXPECT_EQ(LayerMask::NameToLayer("no such layer"), -1);
  EXPECT_EQ(LayerMask::NameToLayer(""), -1);
  const int cb = LayerMask::NameToLayer("ColliderBase");
  EXPECT_EQ(LayerMask::GetMask({"Default", "ColliderBase", "nope"}), 1 | (1 << cb));
  EXPECT_FALSE(LayerMask::Contains(LayerMask::kDefaultRaycastLayers, 2));
  EXPECT_TRUE(LayerMask::Contains(LayerMask::kDefaultRaycastLayers, 31));
  EXPECT_TRUE(LayerMask::Contains(LayerMask::kAllLayers, 2));
}

// A box centred at (0,0,5) (unit unless told) on a given layer, cast at with a given ray and mask.
TEST(Raycast, SingleBoxCases) {
  struct Case {
    const char* name;
    Vec3 origin, dir;
    float maxDist;
    int layer, mask;
    bool hit;
    float distance;
    Vec3 normal;
    Vec3 size = vec3::one;
  };
  const int def = LayerMask::kDefaultRaycastLayers;
  const int cb = LayerMask::NameToLayer("ColliderBase");
  const Case cases[] = {
      {"front", {0, 0, 0}, {0, 0, 1}, kInfinity, 0, def, true, 4.5f, {0, 0, -1}},
      {"unnormalised direction", {0, 0, 0}, {0, 0, 7}, kInfinity, 0, def, true, 4.5f, {0, 0, -1}},
      {"from behind", {0, 0, 10}, {0, 0, -1}, kInfinity, 0, def, true, 4.5f, {0, 0, 1}},
      {"from the side", {-3, 0.2f, 5.1f}, {1, 0, 0}, kInfinity, 0, def, true, 2.5f, {-1, 0, 0}},
      {"origin inside", {0, 0, 5}, {0, 0, 1}, kInfinity, 0, def, false, 0, {}},
      {"box behind origin", {0, 0, 6}, {0, 0, 1}, kInfinity, 0, def, false, 0, {}},
      {"too short", {0, 0, 0}, {0, 0, 1}, 4.0f, 0, def, false, 0, {}},
      {"exactly long enough", {0, 0, 0}, {0, 0, 1}, 4.5f, 0, def, true, 4.5f, {0, 0, -1}},
      {"long box, ray just reaching it", {0, 0, 0}, {0, 0, 1}, 3.1f, 0, def, true, 3.0f, {0, 0, -1}, {1, 1, 4}},
      {"long box entered just ahead of the origin", {0, 0.51f, 6.8f}, {0, -0.1f, 1}, kInfinity, 0, def, true,
       0.1f * std::sqrt(1.01f), {0, 1, 0}, {1, 1, 4}},
      {"zero direction", {0, 0, 0}, {0, 0, 0}, kInfinity, 0, def, false, 0, {}},
      {"ignore-raycast layer, default mask", {0, 0, 0}, {0, 0, 1}, kInfinity, 2, def, false, 0, {}},
      {"ignore-raycast layer, all layers", {0, 0, 0}, {0, 0, 1}, kInfinity, 2, -1, true, 4.5f, {0, 0, -1}},
      {"named layer in its mask", {0, 0, 0}, {0, 0, 1}, kInfinity, cb, LayerMask::GetMask({"ColliderBase"}), true,
       4.5f, {0, 0, -1}},
      {"named layer outside the mask", {0, 0, 0}, {0, 0, 1}, kInfinity, cb, LayerMask::GetMask({"Default"}), false,
       0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueryScene s;
    BoxCollider* box = s.Box({0, 0, 5}, c.size);
    box->GetNode()->SetLayer(c.layer);
    auto hits = s.Cast(c.origin, c.dir, c.maxDist, c.mask);
    ASSERT_EQ(hits.size(), c.hit ? 1u : 0u);
    RaycastHit nearest;
    EXPECT_EQ(s.physics.Raycast(c.origin, c.dir, nearest, c.maxDist, c.mask), c.hit);
    if (!c.hit) continue;
    EXPECT_EQ(hits[0].collider, box);
    EXPECT_EQ(hits[0].node, box->GetNode());
    EXPECT_NEAR(hits[0].distance, c.distance, 1e-5f);
    ExpectVec(hits[0].normal, c.normal);
    ExpectVec(hits[0].point, c.origin + Normalize(c.dir) * c.distance);
    EXPECT_EQ(nearest.collider, box);
  }
}

// Boxes at x = 1..10 made in a shuffled order, plus one off the path: a ray of length 7.2 finds
// boxes 1..7 and nothing else, in the order the colliders were made, or reversed by the hook.
TEST(Raycast, RowOfBoxesInJoinOrder) {
  QueryScene s;
  const int makeOrder[] = {7, 3, 9, 1, 5, 10, 2, 8, 4, 6};
  std::vector<Collider*> byX(11, nullptr);
  std::vector<Collider*> expected;
  for (int x : makeOrder) {
    byX[x] = s.Box({static_cast<float>(x), 0, 0}, {0.5f, 0.5f, 0.5f});
    if (x <= 7) expected.push_back(byX[x]);
  }
  s.Box({3, 2, 0});  // beside the path

  auto hits = s.Cast({0, 0, 0}, {1, 0, 0}, 7.2f);
  EXPECT_EQ(CollidersOf(hits), expected);
  for (auto& h : hits) {
    float x = h.node->Position().x;
    EXPECT_FLOAT_EQ(h.distance, x - 0.25f);
    ExpectVec(h.point, {x - 0.25f, 0, 0});
  }

  s.physics.SetReverseHitOrderForTests(true);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(CollidersOf(s.Cast({0, 0, 0}, {1, 0, 0}, 7.2f)), expected);

  // Equal distances: the nearest hit is the first in (reversed) order.
  BoxCollider* twinA = s.Box({0, 5, 3});
  BoxCollider* twinB = s.Box({0, 5, 3});
  RaycastHit nearest;
  ASSERT_TRUE(s.physics.Raycast({0, 5, 0}, {0, 0, 1}, nearest));
  EXPECT_EQ(nearest.collider, twinB);
  s.physics.SetReverseHitOrderForTests(false);
  ASSERT_TRUE(s.physics.Raycast({0, 5, 0}, {0, 0, 1}, nearest));
  EXPECT_EQ(nearest.collider, twinA);
}

TEST(Raycast, OnlyEnabledCollidersOnActiveNodesAreHit) {
  QueryScene s;
  Node* parent = s.world.CreateNode("parent");
  BoxCollider* child = s.Box({0, 0, 5}, vec3::one, QuatIdentity(), vec3::one, parent);
  BoxCollider* other = s.Box({0, 0, 8});
  auto hitSet = [&] { return CollidersOf(s.Cast({0, 0, 0}, {0, 0, 1})); };
  ASSERT_EQ(hitSet(), (std::vector<Collider*>{child, other}));

  child->SetEnabled(false);
  EXPECT_EQ(hitSet(), (std::vector<Collider*>{other}));
  parent->SetActive(false);
  child->SetEnabled(true);  // enabled, but its node is inactive
  EXPECT_EQ(hitSet(), (std::vector<Collider*>{other}));
  // The node moved while switched off: switched on, it is found where it now is.
  child->GetNode()->SetLocalPosition({0, 0, 2});
  parent->SetActive(true);
  auto hits = s.Cast({0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(CollidersOf(hits), (std::vector<Collider*>{child, other}));  // keeps its place in the order
  EXPECT_FLOAT_EQ(hits[0].distance, 1.5f);
  // Resized while switched off.
  child->SetEnabled(false);
  child->SetSize({1, 1, 2});
  child->SetEnabled(true);
  EXPECT_FLOAT_EQ(s.Cast({0, 0, 0}, {0, 0, 1})[0].distance, 1.0f);

  other->GetNode()->SetActive(false);
  EXPECT_EQ(hitSet(), (std::vector<Collider*>{child}));
  s.world.DestroyImmediate(child->GetNode());
  EXPECT_TRUE(hitSet().empty());
  EXPECT_EQ(s.physics.ColliderCount(), 1u);
}

// Moves, resizes and reparenting take effect for the very next query, including a move of a
// parent whose child was already out of date.
TEST(Raycast, QueriesSeeChangesAtOnce) {
  QueryScene s;
  Node* parent = s.world.CreateNode("parent");
  BoxCollider* box = s.Box({0, 0, 5}, vec3::one, QuatIdentity(), vec3::one, parent);
  SphereCollider* ball = s.Sphere({0, 3, 5}, 0.5f);
  auto dist = [&](Vec3 o) {
    auto hits = s.Cast(o, {0, 0, 1});
    return hits.empty() ? -1.0f : hits[0].distance;
  };
  ASSERT_FLOAT_EQ(dist({0, 0, 0}), 4.5f);

  box->GetNode()->SetLocalPosition({0, 0, 3});
  parent->SetLocalPosition({0, 0, 1});  // the child is already dirty
  EXPECT_FLOAT_EQ(dist({0, 0, 0}), 3.5f);
  parent->SetLocalScale({1, 1, 2});  // child centre now at z = 1 + 2*3, half depth 1
  EXPECT_FLOAT_EQ(dist({0, 0, 0}), 6.0f);
  box->SetSize({1, 1, 3});
  EXPECT_FLOAT_EQ(dist({0, 0, 0}), 4.0f);
  box->SetCenter({0, 0, -1});
  EXPECT_FLOAT_EQ(dist({0, 0, 0}), 2.0f);
  EXPECT_FLOAT_EQ(dist({5, 0, 0}), -1.0f);
  parent->SetLocalPosition({5, 0, 1});
  EXPECT_FLOAT_EQ(dist({5, 0, 0}), 2.0f);

  EXPECT_FLOAT_EQ(dist({0, 3, 0}), 4.5f);
  ball->SetRadius(1.5f);
  EXPECT_FLOAT_EQ(dist({0, 3, 0}), 3.5f);
  ball->GetNode()->SetParent(parent, false);  // keeps local pose: centre (5, 3, 1 + 2*5)
  EXPECT_FLOAT_EQ(dist({5, 3, 0}), 11.0f - 3.0f);
}

// Rays just outside and just inside box edges, on rotated and scaled boxes, with exact distances.
TEST(Raycast, GrazingRaysAreExact) {
  struct Case {
    const char* name;
    Quat rot;
    Vec3 scale;
    Vec3 origin, dir;
    bool hit;
    float distance;
    Vec3 normal;
  };
  const float c45 = std::sqrt(0.5f);  // the corner of a unit square turned 45 degrees
  const Vec3 shallow = {1, -0.02f, 0};
  const float sl = std::sqrt(1.0f + 0.02f * 0.02f);
  const Case cases[] = {
      {"along a face, inside", QuatIdentity(), vec3::one, {-5, 0.499f, 0}, {1, 0, 0}, true, 4.5f, {-1, 0, 0}},
      {"along a face, outside", QuatIdentity(), vec3::one, {-5, 0.501f, 0}, {1, 0, 0}, false, 0, {}},
      {"in a face's plane", QuatIdentity(), vec3::one, {-5, 0.5f, 0}, {1, 0, 0}, true, 4.5f, {-1, 0, 0}},
      {"along an edge", QuatIdentity(), vec3::one, {-5, 0.5f, -0.5f}, {1, 0, 0}, true, 4.5f, {-1, 0, 0}},
      {"turned 90, inside", Euler(0, 90, 0), vec3::one, {-5, 0, 0.499f}, {1, 0, 0}, true, 4.5f, {-1, 0, 0}},
      {"turned 90, outside", Euler(0, 90, 0), vec3::one, {-5, 0, 0.501f}, {1, 0, 0}, false, 0, {}},
      {"below a 45 degree corner", Euler(0, 0, 45), vec3::one, {-5, c45 - 0.001f, 0}, {1, 0, 0}, true, 4.999f,
       {-c45, c45, 0}},
      {"above a 45 degree corner", Euler(0, 0, 45), vec3::one, {-5, c45 + 0.001f, 0}, {1, 0, 0}, false, 0, {}},
      {"clipping a corner", QuatIdentity(), vec3::one, {-4.501f, 5.499f, 0.499f}, {1, -1, 0}, true,
       4.999f * std::sqrt(2.0f), {0, 1, 0}},
      {"just past a corner", QuatIdentity(), vec3::one, {-4.4995f, 5.5005f, 0.499f}, {1, -1, 0}, false, 0, {}},
      {"shallow onto the top face", QuatIdentity(), vec3::one, {-5, 0.6f, 0}, shallow, true, 5.0f * sl, {0, 1, 0}},
      {"shallow over the far edge", QuatIdentity(), vec3::one, {-5, 0.611f, 0}, shallow, false, 0, {}},
      {"shallow under the far edge", QuatIdentity(), vec3::one, {-5, 0.609f, 0}, shallow, true, 5.45f * sl,
       {0, 1, 0}},
      {"stretched along x", QuatIdentity(), {2, 1, 1}, {-5, 0, 0}, {1, 0, 0}, true, 4.0f, {-1, 0, 0}},
      {"squashed in y, inside", QuatIdentity(), {1, 0.5f, 1}, {-5, 0.249f, 0}, {1, 0, 0}, true, 4.5f, {-1, 0, 0}},
      {"squashed in y, outside", QuatIdentity(), {1, 0.5f, 1}, {-5, 0.251f, 0}, {1, 0, 0}, false, 0, {}},
      {"mirrored scale", QuatIdentity(), {-2, 1, 1}, {-5, 0, 0}, {1, 0, 0}, true, 4.0f, {-1, 0, 0}},
      {"turned and stretched", Euler(0, 0, 90), {2, 1, 1}, {-5, 0, 0}, {1, 0, 0}, true, 4.5f, {-1, 0, 0}},
      {"turned and stretched, outside", Euler(0, 0, 90), {2, 1, 1}, {-5, 1.001f, 0}, {1, 0, 0}, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueryScene s;
    s.Box({0, 0, 0}, vec3::one, c.rot, c.scale);
    auto hits = s.Cast(c.origin, c.dir);
    ASSERT_EQ(hits.size(), c.hit ? 1u : 0u);
    EXPECT_EQ(s.physics.RaycastAllBruteForce(c.origin, c.dir).size(), hits.size());
    if (!c.hit) continue;
    EXPECT_NEAR(hits[0].distance, c.distance, 1e-5f);
    ExpectVec(hits[0].normal, c.normal);
  }
}

TEST(Raycast, SphereCases) {
  struct Case {
    const char* name;
    Vec3 scale;
    float radius;
    Vec3 origin;
    bool hit;
    float distance;
  };
  // The sphere sits at (0,0,10); rays run along +z.
  const Case cases[] = {
      {"plain", vec3::one, 0.5f, {0, 0, 0}, true, 9.5f},
      {"non-uniform scale takes the largest axis", {1, 3, 1}, 0.5f, {0, 0, 0}, true, 8.5f},
      {"largest axis, inside the rim", {1, 3, 1}, 0.5f, {1.499f, 0, 0}, true, 10.0f - std::sqrt(1.5f * 1.5f - 1.499f * 1.499f)},
      {"largest axis, outside the rim", {1, 3, 1}, 0.5f, {1.501f, 0, 0}, false, 0},
      {"negative scale", {-2, 1, 1}, 0.5f, {0, 0, 0}, true, 9.0f},
      {"sign collider", {4.4f, 4.4f, 4.4f}, 0.35f, {0, 0, 0}, true, 10.0f - 1.54f},
      {"origin inside", {1, 3, 1}, 0.5f, {0, 0, 9}, false, 0},
      {"sphere behind", vec3::one, 0.5f, {0, 0, 11}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueryScene s;
    s.Sphere({0, 0, 10}, c.radius, c.scale);
    auto hits = s.Cast(c.origin, {0, 0, 1});
    ASSERT_EQ(hits.size(), c.hit ? 1u : 0u);
    if (!c.hit) continue;
    EXPECT_NEAR(hits[0].distance, c.distance, 1e-5f);
    const Vec3 radial = Normalize(hits[0].point - Vec3(0, 0, 10));
    ExpectVec(hits[0].normal, radial);
  }
}

TEST(Raycast, TriggersAreHitUnlessSwitchedOff) {
  QueryScene s;
  BoxCollider* trigger = s.Box({0, 0, 5});
  trigger->SetTrigger(true);
  EXPECT_EQ(s.Cast({0, 0, 0}, {0, 0, 1}).size(), 1u);
  s.physics.queriesHitTriggers = false;
  EXPECT_TRUE(s.Cast({0, 0, 0}, {0, 0, 1}).empty());
}

// The tree's candidates must never lose a hit: random rotated, scaled boxes and spheres, rays
// aimed just inside and just outside box corners and edges (and random ones), compared with
// testing every collider.
TEST(Raycast, TreeAgreesWithBruteForce) {
  QueryScene s;
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> pos(-5, 5), size(0.05f, 1.0f), angle(0, 360), len(0.2f, 12), unit(-1, 1);
  std::vector<Collider*> colliders;
  for (int i = 0; i < 400; ++i) {
    Vec3 p{pos(rng), pos(rng), pos(rng)};
    if (i % 4 == 0) {
      colliders.push_back(s.Sphere(p, size(rng) * 0.5f, {size(rng), size(rng), size(rng)}));
    } else {
      colliders.push_back(s.Box(p, {size(rng), size(rng), size(rng)}, Euler(angle(rng), angle(rng), angle(rng)),
                                {size(rng) * 2, size(rng) * 2, size(rng) * 2}));
    }
  }
  std::size_t total = 0;
  for (int r = 0; r < 1000; ++r) {
    if (r % 100 == 50) {  // move some between batches of rays
      for (int k = 0; k < 40; ++k)
        colliders[(r + 7 * k) % colliders.size()]->GetNode()->SetPosition({pos(rng), pos(rng), pos(rng)});
    } else if (r % 10 == 5) {  // nudge and turn some a little, as a drag does, so they drift
      for (int k = 0; k < 40; ++k) {
        Node* n = colliders[(r + 11 * k) % colliders.size()]->GetNode();
        n->SetPosition(n->Position() + Vec3{unit(rng), unit(rng), unit(rng)} * 0.1f);
        n->Rotate({unit(rng) * 5, unit(rng) * 5, 0});
      }
    }
    Vec3 o{pos(rng) * 1.5f, pos(rng) * 1.5f, pos(rng) * 1.5f};
    Vec3 d{unit(rng), unit(rng), unit(rng)};
    auto* box = dynamic_cast<BoxCollider*>(colliders[rng() % colliders.size()]);
    if (box && r % 2 == 0) {
      // Through a point just inside or outside a corner or an edge of the box: most such rays
      // only clip the box, where its bounding box is tight.
      const float k = (r % 4 == 0) ? 0.99999f : 1.00001f;
      Vec3 local{(rng() % 2 ? k : -k), (rng() % 2 ? k : -k), (rng() % 2 ? k : -k)};
      if (r % 3 == 0) local[r % 9 / 3] = unit(rng);
      d = box->GetNode()->TransformPoint(local * box->Size() * 0.5f) - o;
    } else if (r % 3 == 0) {
      d[r % 9 / 3] = 0;  // axis-parallel components
    }
    float maxDist = (r % 5 == 0) ? kInfinity : (r % 2 == 0 ? Length(d) * 1.2f : len(rng));
    auto tree = s.Cast(o, d, maxDist);
    auto brute = s.physics.RaycastAllBruteForce(o, d, maxDist);
    ASSERT_EQ(CollidersOf(tree), CollidersOf(brute)) << "ray " << r;
    for (std::size_t i = 0; i < tree.size(); ++i) EXPECT_EQ(tree[i].distance, brute[i].distance);
    total += tree.size();
  }
  EXPECT_GT(total, 600u);  // the rays do run through the scene
}

// The same agreement while the scene is switched about between rays, as placement checks do it:
// grids of small cells switched on and off as a whole, moved while off (onto the place of another
// grid), single colliders switched off and on or moved, nodes changing layer and colliders
// becoming triggers, and a fixed set of rays cast again and again (each twice in a row) with
// different masks. A query must never answer from what the scene was before.
TEST(Raycast, RaysFollowSwitchingAndMoves) {
  QueryScene s;
  std::mt19937 rng(777);
  std::uniform_real_distribution<float> unit(-1, 1);
  const int cb = LayerMask::NameToLayer("ColliderBase");
  const Vec3 places[] = {{0, 0, 0}, {0, 0, 0.1f}, {3, 0, 0}};
  std::vector<Node*> grids;
  std::vector<Collider*> colliders;
  for (int g = 0; g < 3; ++g) {
    Node* grid = s.world.CreateNode("grid");
    grid->SetPosition(places[g % 2]);  // two grids share a place
    for (int i = 0; i < 64; ++i) {
      BoxCollider* cell = s.Box({(i % 8) * 0.1f - 0.35f, (i / 8) * 0.1f - 0.35f, 0}, {0.09f, 0.09f, 0.3f},
                                QuatIdentity(), vec3::one, grid);
      cell->GetNode()->SetLayer(cb);
      colliders.push_back(cell);
    }
    grids.push_back(grid);
  }
  for (int i = 0; i < 40; ++i) {
    Vec3 p{unit(rng) * 2, unit(rng) * 2, unit(rng) * 2};
    colliders.push_back(i % 3 ? static_cast<Collider*>(s.Box(p, {0.3f, 0.3f, 0.3f}))
                              : static_cast<Collider*>(s.Sphere(p, 0.2f)));
  }
  // Rays along z through the grids' cells, and across everything.
  std::vector<Ray> rays;
  for (int i = 0; i < 5; ++i) rays.push_back({{(i % 8) * 0.1f - 0.35f, (i % 5) * 0.1f - 0.2f, -1}, {0, 0, 1}});
  for (int i = 0; i < 3; ++i) rays.push_back({{-3, unit(rng) * 0.4f, unit(rng) * 0.4f}, {1, unit(rng) * 0.1f, 0}});
  const int masks[] = {LayerMask::kDefaultRaycastLayers, LayerMask::Bit(cb), LayerMask::GetMask({"Default"}), -1};

  auto compare = [&](int step) {
    const Ray& r = rays[rng() % rays.size()];
    const int mask = masks[rng() % 4];
    const float maxDist = rng() % 2 ? kInfinity : 1.2f;
    for (int again = 0; again < 2; ++again) {  // the second time the same query, as it stands
      auto tree = s.physics.RaycastAll(r, maxDist, mask);
      auto brute = s.physics.RaycastAllBruteForce(r.origin, r.direction, maxDist, mask);
      ASSERT_EQ(CollidersOf(tree), CollidersOf(brute)) << "step " << step << " cast " << again;
      for (std::size_t i = 0; i < tree.size(); ++i) {
        EXPECT_EQ(tree[i].distance, brute[i].distance);
        EXPECT_EQ(tree[i].normal, brute[i].normal);
      }
    }
  };
  std::size_t hits = 0;
  for (int step = 0; step < 1500; ++step) {
    switch (rng() % 9) {
      case 0:
        grids[rng() % 3]->SetActive(rng() % 2);
        break;
      case 1: {  // moved while switched off, then switched on where it now is
        Node* grid = grids[rng() % 3];
        grid->SetActive(false);
        grid->SetPosition(places[rng() % 3]);
        break;
      }
      case 2:
        colliders[rng() % colliders.size()]->SetEnabled(rng() % 4 != 0);
        break;
      case 3:
        colliders[rng() % colliders.size()]->GetNode()->SetLayer(rng() % 2 ? cb : 0);
        break;
      case 4:
        colliders[rng() % colliders.size()]->SetTrigger(rng() % 3 == 0);
        break;
      case 5:
        s.physics.queriesHitTriggers = rng() % 4 != 0;
        break;
      case 6:
        s.physics.SetReverseHitOrderForTests(rng() % 2);
        break;
      case 7: {  // a collider moved while on
        Node* n = colliders[rng() % colliders.size()]->GetNode();
        n->SetPosition(n->Position() + Vec3{unit(rng), unit(rng), unit(rng)} * 0.3f);
        break;
      }
      default:
        break;
    }
    for (int k = 0; k < 4; ++k) {
      compare(step);
      if (HasFatalFailure()) return;
    }
    hits += s.physics.RaycastAll(rays[step % rays.size()], kInfinity, -1).size();
  }
  EXPECT_GT(hits, 1000u);  // the rays do meet the grids
}

namespace {

class TriggerLog : public Component {
  QT_COMPONENT(TriggerLog)
 public:
  std::vector<std::string>* log = nullptr;
  void OnTriggerEnter(Collider* other) override { Note("enter", other); }
  void OnTriggerExit(Collider* other) override { Note("exit", other); }
  void Note(const char* what, Collider* other) {
    if (log) log->push_back(GetNode()->Name() + " " + what + " " + other->GetNode()->Name());
  }
};

struct TriggerScene : QueryScene {
  std::vector<std::string> log;
  float dt = world.GetTime().fixedDeltaTime;  // one fixed step per frame
  BoxCollider* Named(const char* name, Vec3 pos, Quat rot = QuatIdentity()) {
    BoxCollider* b = Box(pos, vec3::one, rot);
    b->GetNode()->SetName(name);
    b->GetNode()->AddComponent<TriggerLog>()->log = &log;
    return b;
  }
  std::vector<std::string> StepAndTake() {
    world.Step(dt);
    return std::exchange(log, {});
  }
};

using Lines = std::vector<std::string>;

}  // namespace

TEST(Triggers, EnterAndExitOnceAsAColliderPassesThrough) {
  TriggerScene s;
  s.Named("gate", {0, 0, 0})->SetTrigger(true);
  Node* mover = s.Named("mover", {-3, 0, 0})->GetNode();
  const Lines enter{"gate enter mover", "mover enter gate"};
  const Lines exit{"gate exit mover", "mover exit gate"};
  const struct {
    float x;
    Lines expected;
  } steps[] = {{-2.0f, {}},   {-1.0f, {}},  // touching faces is not overlap
               {-0.9f, enter}, {0.0f, {}}, {0.5f, {}}, {0.99f, {}}, {1.0f, exit}, {3.0f, {}}, {0.2f, enter}};
  for (const auto& st : steps) {
    SCOPED_TRACE(st.x);
    mover->SetPosition({st.x, 0, 0});
    EXPECT_EQ(s.StepAndTake(), st.expected);
  }
  // Switching the mover off ends the contact with exit calls; destroying it ends it silently.
  mover->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(s.StepAndTake(), exit);
  mover->GetComponent<BoxCollider>()->SetEnabled(true);
  EXPECT_EQ(s.StepAndTake(), enter);
  s.world.DestroyImmediate(mover);
  EXPECT_EQ(s.StepAndTake(), Lines{});
}

// One step with a trigger at the origin and another collider placed near it: exact shapes decide,
// not bounding boxes.
TEST(Triggers, OverlapIsExact) {
  struct Case {
    const char* name;
    bool sphereTrigger;
    Quat triggerRot;
    bool sphereOther;
    Vec3 otherPos;
    Quat otherRot;
    bool overlap;
  };
  const Quat diamond = Euler(0, 0, 45), tilted = Euler(35, 25, 0), id = QuatIdentity();
  const Case cases[] = {
      {"inside a diamond's bounds only", false, diamond, false, {0.9f, 0.9f, 0}, id, false},
      {"corner into a diamond", false, diamond, false, {0.6f, 0.6f, 0}, id, true},
      {"apart only across two edges", false, id, false, {1.1f, 1.1f, 0}, tilted, false},
      {"edges crossing", false, id, false, {1.0f, 1.0f, 0}, tilted, true},
      {"sphere off a box corner", false, id, true, {0.9f, 0.9f, 0}, id, false},
      {"sphere on a box corner", false, id, true, {0.8f, 0.8f, 0}, id, true},
      {"box on a sphere trigger", true, id, false, {0.8f, 0.8f, 0}, id, true},
      {"spheres apart", true, id, true, {1.01f, 0, 0}, id, false},
      {"spheres overlapping", true, id, true, {0.99f, 0, 0}, id, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriggerScene s;
    Collider* trigger = c.sphereTrigger ? static_cast<Collider*>(s.Sphere({0, 0, 0}, 0.5f))
                                        : static_cast<Collider*>(s.Box({0, 0, 0}, vec3::one, c.triggerRot));
    trigger->SetTrigger(true);
    trigger->GetNode()->SetName("trigger");
    Collider* other = c.sphereOther ? static_cast<Collider*>(s.Sphere(c.otherPos, 0.5f))
                                    : static_cast<Collider*>(s.Box(c.otherPos, vec3::one, c.otherRot));
    other->GetNode()->SetName("other");
    other->GetNode()->AddComponent<TriggerLog>()->log = &s.log;
    EXPECT_EQ(s.StepAndTake(), c.overlap ? Lines{"other enter trigger"} : Lines{});
  }
}

// Two triggers hear each other once per start and end.
TEST(Triggers, TwoTriggersMakeOnePair) {
  TriggerScene s;
  s.Named("a", {0, 0, 0})->SetTrigger(true);
  BoxCollider* b = s.Named("b", {3, 0, 0});
  b->SetTrigger(true);
  EXPECT_EQ(s.StepAndTake(), Lines{});
  b->GetNode()->SetPosition({0.5f, 0, 0});
  EXPECT_EQ(s.StepAndTake(), (Lines{"a enter b", "b enter a"}));
  EXPECT_EQ(s.StepAndTake(), Lines{});
  b->GetNode()->SetPosition({3, 0, 0});
  EXPECT_EQ(s.StepAndTake(), (Lines{"a exit b", "b exit a"}));
}

// With no trigger switched on the step has nothing to do; a trigger switched on later (by its
// switch, its component or its node) sees where everything has moved meanwhile.
TEST(Triggers, ATriggerSwitchedOnLaterSeesWhereEverythingIsNow) {
  struct Case {
    const char* name;
    std::function<void(BoxCollider&)> off, on;
    Lines exit;  // a node switched off hears nothing itself
  };
  const Lines bothExit{"gate exit mover", "mover exit gate"};
  const Case cases[] = {
      {"trigger switch", [](BoxCollider& c) { c.SetTrigger(false); }, [](BoxCollider& c) { c.SetTrigger(true); },
       bothExit},
      {"component", [](BoxCollider& c) { c.SetEnabled(false); }, [](BoxCollider& c) { c.SetEnabled(true); },
       bothExit},
      {"node", [](BoxCollider& c) { c.GetNode()->SetActive(false); },
       [](BoxCollider& c) { c.GetNode()->SetActive(true); }, Lines{"mover exit gate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriggerScene s;
    BoxCollider* gate = s.Named("gate", {0, 0, 0});
    gate->SetTrigger(true);
    c.off(*gate);
    Node* mover = s.Named("mover", {5, 0, 0})->GetNode();
    for (float x : {4.0f, 2.0f, 0.5f}) {  // moves through where the gate is, unheard
      mover->SetPosition({x, 0, 0});
      EXPECT_EQ(s.StepAndTake(), Lines{});
    }
    c.on(*gate);
    EXPECT_EQ(s.StepAndTake(), (Lines{"gate enter mover", "mover enter gate"}));
    c.off(*gate);  // the contact ends with exit calls, though no trigger is left on
    EXPECT_EQ(s.StepAndTake(), c.exit);
    EXPECT_EQ(s.StepAndTake(), Lines{});
  }
}
