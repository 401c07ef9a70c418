// Transform hierarchy, re-parenting, lookups and template copies.
#include "engine/Assert.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;

namespace {

void ExpectVec(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

class CounterComponent : public Component {
  QT_COMPONENT(CounterComponent)
 public:
  int count = 7;
  Handle<Node> target;
  Handle<CounterComponent> peer;
  std::vector<float> weights;
  void Fields(FieldVisitor& v) override {
    Field(v, "count", count);
    Field(v, "target", target);
    Field(v, "peer", peer);
    Field(v, "weights", weights);
  }
};

}  // namespace

TEST(Node, WorldPoseFollowsParentChain) {
  World w;
  Node* parent = w.CreateNode("parent");
  parent->SetLocalPosition({10, 0, 0});
  parent->SetLocalRotation(Euler(0, 90, 0));
  parent->SetLocalScale({2, 2, 2});
  Node* child = w.CreateNode("child", parent);
  child->SetLocalPosition({1, 0, 0});
  // Local x of the parent points to world -z, scaled by 2.
  ExpectVec(child->Position(), {10, 0, -2});
  ExpectVec(child->LossyScale(), {2, 2, 2});
  ExpectVec(child->Right(), {0, 0, -1});
  ExpectVec(child->Forward(), {1, 0, 0});
  ExpectVec(parent->InverseTransformPoint(child->Position()), {1, 0, 0});
  ExpectVec(parent->TransformDirection({1, 0, 0}), {0, 0, -1});
  ExpectVec(parent->TransformVector({1, 0, 0}), {0, 0, -2});

  // Moving the root moves the whole subtree.
  parent->SetPosition({0, 5, 0});
  ExpectVec(child->Position(), {0, 5, -2});
  child->SetPosition({0, 5, 4});
  ExpectVec(child->LocalPosition(), {-2, 0, 0});
}

// A child turned a quarter inside an unevenly scaled parent: its lossy scale takes the parent's
// stretch along the world direction each of its axes points in, and its box collider and the
// points it transforms agree with where its corners really are.
TEST(Node, LossyScaleOfATurnedChildFollowsTheParentsStretchAlongItsAxes) {
  struct Case {
    Vec3 parentScale;
    Vec3 childEuler;
    Vec3 childScale;
    Vec3 lossy;
  } cases[] = {
      // The collider cell of a shape plate: turned -90 about x, so its z (depth) lies along the
      // plate's y, which is not stretched.
      {{3.222222f, 1, 3.222222f}, {-90, 0, 0}, {0.09f, 0.09f, 0.3f}, {0.29f, 0.29f, 0.3f}},
      {{2, 3, 4}, {0, 90, 0}, {1, 1, 1}, {4, 3, 2}},
      {{2, 3, 4}, {0, 0, 90}, {1, 2, -1}, {3, 4, -4}},
      {{2, 3, 4}, {0, 0, 0}, {1, 2, 3}, {2, 6, 12}},
      {{2, 2, 2}, {10, 20, 30}, {1, 2, 3}, {2, 4, 6}},
  };
  for (const Case& c : cases) {
    World w;
    Node* parent = w.CreateNode("parent");
    parent->SetLocalRotation(Euler(0, 45, 0));
    parent->SetLocalScale(c.parentScale);
    Node* child = w.CreateNode("child", parent);
    child->SetLocalRotation(Euler(c.childEuler.x, c.childEuler.y, c.childEuler.z));
    child->SetLocalScale(c.childScale);
    ExpectVec(child->LossyScale(), c.lossy, 1e-3f);
    // A point on the child's local x lands where the parent's own transform puts the turned,
    // scaled offset.
    Node* tip = w.CreateNode("tip", child);
    tip->SetLocalPosition({1, 0, 0});
    const Vec3 offset = child->LocalRotation() * Vec3(c.childScale.x, 0, 0);
    ExpectVec(tip->Position(), parent->TransformPoint(offset), 1e-3f);
  }
}

TEST(Node, SetParentKeepsOrReplacesWorldPose) {
  World w;
  Node* parent = w.CreateNode("parent");
  parent->SetLocalPosition({10, 0, 0});
  parent->SetLocalRotation(Euler(0, 90, 0));
  parent->SetLocalScale({2, 2, 2});
  Node* child = w.CreateNode("child");
  child->SetPosition({10, 0, 2});
  child->SetRotation(Euler(0, 90, 0));

  child->SetParent(parent, true);
  ExpectVec(child->LocalPosition(), {-1, 0, 0});
  ExpectVec(child->Position(), {10, 0, 2});
  EXPECT_TRUE(ApproxEqual(child->LocalRotation(), QuatIdentity()));
  ExpectVec(child->LocalScale(), {0.5f, 0.5f, 0.5f});

  child->SetParent(nullptr, true);
  ExpectVec(child->LocalPosition(), {10, 0, 2});
  ExpectVec(child->Position(), {10, 0, 2});

  // Without keeping the world pose the local values stay and the world pose moves.
  child->SetLocalPosition({1, 0, 0});
  child->SetParent(parent, false);
  ExpectVec(child->LocalPosition(), {1, 0, 0});
  ExpectVec(child->Position(), {10, 0, -2});
  EXPECT_EQ(parent->ChildCount(), 1u);

  // Refuses cycles, as a mistake of the calling code.
  int reported = 0;
  ScopedAssertHandler handler([&](AssertSite&) { ++reported; });
  parent->SetParent(child);
  EXPECT_EQ(parent->Parent(), nullptr);
  EXPECT_EQ(reported, 1);
}

TEST(Node, RotateAroundAndLocalVersusWorldRotate) {
  World w;
  Node* n = w.CreateNode("n");
  n->SetPosition({2, 0, 0});
  n->RotateAround({1, 0, 0}, vec3::up, 90);
  ExpectVec(n->Position(), {1, 0, -1});
  ExpectVec(n->Forward(), {1, 0, 0});

  Node* a = w.CreateNode("a");
  a->SetLocalRotation(Euler(0, 90, 0));
  a->Rotate({90, 0, 0});  // about its own x
  ExpectVec(a->Forward(), {0, -1, 0});
  Node* b = w.CreateNode("b");
  b->SetLocalRotation(Euler(0, 90, 0));
  b->Rotate({90, 0, 0}, true);  // about world x
  ExpectVec(b->Forward(), {1, 0, 0});
}

TEST(Node, FindsByNamePathAndDumpPath) {
  World w;
  Node* level = w.CreateNode("Level");
  Node* sides = w.CreateNode("Sides", level);
  Node* s1 = w.CreateNode("Side", sides);
  Node* s2 = w.CreateNode("Side", sides);
  EXPECT_EQ(level->Find("Sides/Side"), s1);
  EXPECT_EQ(level->FindDescendant("Side"), s1);
  EXPECT_EQ(level->Find("Sides/Nope"), nullptr);
  EXPECT_EQ(w.FindByPath("Level/Sides/Side"), s1);
  EXPECT_EQ(w.FindByPath("Level/Sides/Side#2"), s2);
  EXPECT_EQ(w.FindByPath("Level/Sides/Side#3"), nullptr);
  s2->SetSiblingIndex(0);
  EXPECT_EQ(w.FindByPath("Level/Sides/Side"), s2);
}

TEST(Node, ComponentLookupsSkipInactiveDescendants) {
  World w;
  Node* root = w.CreateNode("root");
  Node* a = w.CreateNode("a", root);
  Node* b = w.CreateNode("b", a);
  auto* cb = b->AddComponent<CounterComponent>();
  EXPECT_EQ(root->GetComponentInChildren<CounterComponent>(), cb);
  EXPECT_EQ(b->GetComponentInParent<CounterComponent>(), cb);
  EXPECT_EQ(root->GetComponent<CounterComponent>(), nullptr);
  a->SetActive(false);
  EXPECT_FALSE(b->ActiveInHierarchy());
  EXPECT_TRUE(b->ActiveSelf());
  EXPECT_EQ(root->GetComponentInChildren<CounterComponent>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<CounterComponent>(true), cb);
  EXPECT_TRUE(w.FindObjectsOfType<CounterComponent>().empty());
  a->SetActive(true);
  EXPECT_EQ(w.FindObjectsOfType<CounterComponent>().size(), 1u);
}

TEST(Node, InstantiateCopiesTreeAndRemapsInnerReferences) {
  World w;
  Node* outside = w.CreateNode("outside");
  Node* tmpl = w.CreateNode("tmpl");
  tmpl->SetPosition({1, 2, 3});
  Node* inner = w.CreateNode("inner", tmpl);
  inner->SetActive(false);
  auto* c = tmpl->AddComponent<CounterComponent>();
  auto* d = inner->AddComponent<CounterComponent>();
  c->count = 42;
  c->target = inner;
  c->peer = d;
  c->weights = {0.5f, 1.5f};
  d->target = outside;

  Node* copy = w.Instantiate(*tmpl);
  ASSERT_NE(copy, tmpl);
  ExpectVec(copy->Position(), {1, 2, 3});
  auto* cc = copy->GetComponent<CounterComponent>();
  ASSERT_NE(cc, nullptr);
  EXPECT_EQ(cc->count, 42);
  EXPECT_EQ(cc->weights, (std::vector<float>{0.5f, 1.5f}));
  Node* innerCopy = copy->FindChild("inner");
  ASSERT_NE(innerCopy, nullptr);
  EXPECT_FALSE(innerCopy->ActiveSelf());
  EXPECT_EQ(cc->target.Get(), innerCopy);
  EXPECT_EQ(cc->peer.Get(), innerCopy->GetComponent<CounterComponent>());
  EXPECT_EQ(innerCopy->GetComponent<CounterComponent>()->target.Get(), outside);

  Node* under = w.Instantiate(*tmpl, outside);
  EXPECT_EQ(under->Parent(), outside);
  ExpectVec(under->LocalPosition(), {1, 2, 3});
}

namespace {
class Tagged : public Component {
  QT_COMPONENT(Tagged)
};

// A small tree with components, a template copy and a removed node; the ids of what is left.
std::vector<std::uint64_t> BuildAndListIds(World& w) {
  Node* root = w.CreateNode("root");
  root->AddComponent<Tagged>();
  Node* child = w.CreateNode("child", root);
  child->AddComponent<Tagged>();
  w.DestroyImmediate(w.CreateNode("gone"));
  Node* copy = w.Instantiate(*root);
  std::vector<std::uint64_t> ids;
  for (Node* n : {root, child, copy, copy->Child(0)}) {
    ids.push_back(n->InstanceId());
    for (auto& c : n->Components()) ids.push_back(c->InstanceId());
  }
  return ids;
}
}  // namespace

TEST(Node, ObjectIdsBelongToTheWorldSoTheSameStepsGiveTheSameIds) {
  World first;
  const std::vector<std::uint64_t> ids = BuildAndListIds(first);
  // Work done since, in another world and in the first one, does not shift the ids of a new
  // world built the same way.
  {
    World busy;
    for (int i = 0; i < 50; ++i) busy.CreateNode("filler")->AddComponent<Tagged>();
  }
  BuildAndListIds(first);
  World second;
  EXPECT_EQ(BuildAndListIds(second), ids);
  // Within a world the ids stay unique.
  std::vector<std::uint64_t> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_GT(sorted.front(), 0u);
}
