// Edge and corner pieces of blocks, edge fills of cubes, and the small pieces set up when created.
#include "cubes/EdgeFillContainer.h"
#include "cubes/EdgeFillPart.h"
#include "cubes/InnerCubeScript.h"
#include "cubes/KostkaBlinkScript.h"
#include "cubes/KostkaCornerScript.h"
#include "cubes/KostkaEdgeScript.h"

#include "engine/Collider.h"
#include "engine/Layers.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "flow/LayersAndTags.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 30.0f;

void ExpectNear(Vec3 actual, Vec3 expected, float tol = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

struct PiecesWorld {
  World world;
  PiecesWorld() { world.MakeCurrent(); }

  // A component of type T on a new node, set up by `configure` before its creation calls run.
  template <class T>
  T* Make(const std::string& name, const std::function<void(Node&, T&)>& configure = {}, Node* parent = nullptr) {
    Node* n = world.CreateNode(name, parent);
    n->SetActive(false);
    T* c = n->AddComponent<T>();
    if (configure) configure(*n, *c);
    n->SetActive(true);
    return c;
  }

  // An edge piece: a thin bar along z with its x axis (across the seam) turned onto `across`.
  KostkaEdgeScript* Edge(Vec3 position, Vec3 across = vec3::right, bool neverCollide = false) {
    return Make<KostkaEdgeScript>("Edge", [&](Node& n, KostkaEdgeScript& e) {
      n.SetPosition(position);
      n.SetRotation(FromToRotation(vec3::right, across));
      n.AddComponent<BoxCollider>()->SetSize({0.1f, 0.1f, 3});
      e.neverCollide = neverCollide;
    });
  }

  // An edge fill with a mesh renderer below it, its forward axis turned onto `forward`.
  EdgeFillContainer* Fill(bool isOn, bool isFlexi, Vec3 forward = vec3::forward) {
    return Make<EdgeFillContainer>("Fill", [&](Node& n, EdgeFillContainer& f) {
      n.SetRotation(LookRotation(forward, std::abs(forward.y) > 0.9f ? vec3::forward : vec3::up));
      world.CreateNode("Mesh", &n)->AddComponent<MeshRenderer>();
      f.isOn = isOn;
      f.isFlexi = isFlexi;
    });
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
};

TEST(KostkaEdgeScript, TakesTheEdgeTagAndTheColliderBaseLayerWhenCreated) {
  PiecesWorld w;
  KostkaEdgeScript* edge = w.Edge({0, 0, 0});
  EXPECT_EQ(edge->GetNode()->Tag(), LayersAndTags::Tag::KOSTKA_EDGE);
  EXPECT_EQ(edge->GetNode()->Layer(), LayerMask::NameToLayer(LayersAndTags::Layer::COLLIDER_BASE));
  EXPECT_TRUE(edge->isRounded);
  EXPECT_FALSE(edge->isPillar);
  EXPECT_EQ(edge->GetTransform(), edge->GetNode());
  edge->SetEdgeType(EEdgeType{});
  EXPECT_EQ(edge->GetEdgeType(), EEdgeType{});
}

TEST(KostkaEdgeScript, CheckCollisionFindsAnotherEdgeOnTheSameSeam) {
  struct Case {
    const char* what;
    bool otherEdge;      // another piece exists
    Vec3 otherPosition;  // where it lies
    bool otherIsEdge;    // it carries the edge component (else only a collider, untagged)
    bool neverCollide;   // on the piece under test
    bool expected;
  };
  const Case cases[] = {
      {"alone: its own collider does not count", false, {}, true, false, false},
      {"another edge on the seam", true, {0, 0, 0}, true, false, true},
      {"another edge slightly off the seam", true, {0.15f, 0, 0}, true, false, true},
      {"another edge beyond the probe", true, {0.4f, 0, 0}, true, false, false},
      {"a plain collider on the seam", true, {0, 0, 0}, false, false, false},
      {"another edge on the seam, never colliding", true, {0, 0, 0}, true, true, false},
  };
  for (const Case& c : cases) {
    PiecesWorld w;
    KostkaEdgeScript* edge = w.Edge({1, 2, 3}, vec3::up, c.neverCollide);
    // Across the seam is world +y here, so offsets are along y.
    const Vec3 other = Vec3{1, 2, 3} + Vec3{0, c.otherPosition.x, 0};
    if (c.otherEdge && c.otherIsEdge) w.Edge(other, vec3::up);
    if (c.otherEdge && !c.otherIsEdge) {
      Node* n = w.world.CreateNode("Plain");
      n->SetPosition(other);
      n->AddComponent<BoxCollider>()->SetSize({3, 0.1f, 0.1f});
    }
    edge->isCollision = !c.expected;  // stale result from an earlier test
    edge->CheckCollision();
    EXPECT_EQ(edge->IsCollision(), c.expected) << c.what;
  }
}

TEST(KostkaEdgeScript, CheckCollisionClearsTheResultOnceTheOtherEdgeHasGone) {
  PiecesWorld w;
  KostkaEdgeScript* edge = w.Edge({0, 0, 0});
  KostkaEdgeScript* other = w.Edge({0, 0, 0});
  edge->CheckCollision();
  other->CheckCollision();
  EXPECT_TRUE(edge->IsCollision());
  EXPECT_TRUE(other->IsCollision());
  other->GetNode()->SetPosition({0, 0, 10});
  edge->CheckCollision();
  EXPECT_FALSE(edge->IsCollision());
}

TEST(KostkaCornerScript, SwitchesItsBoxColliderForRayCasts) {
  PiecesWorld w;
  KostkaCornerScript* corner = w.Make<KostkaCornerScript>("Corner", [](Node& n, KostkaCornerScript&) {
    n.SetPosition({0, 0, 5});
    n.AddComponent<BoxCollider>();
  });
  EXPECT_EQ(corner->GetNode()->Tag(), LayersAndTags::Tag::KOSTKA_CORNER);
  ASSERT_EQ(corner->collider.Get(), corner->GetComponent<BoxCollider>());
  auto& physics = w.world.Service<PhysicsWorld>();
  auto hits = [&] { return physics.RaycastAll(Vec3{0, 0, 0}, vec3::forward, 10).size(); };
  EXPECT_EQ(hits(), 1u);
  corner->DeactivateCollider();
  EXPECT_EQ(hits(), 0u);
  corner->ActivateCollider();
  EXPECT_EQ(hits(), 1u);
  corner->SetPairType(EPairType{});
  EXPECT_EQ(corner->GetPairType(), EPairType{});
}

TEST(EdgeFillContainer, StartingScaleFollowsOnAndFlexi) {
  struct Case {
    bool isOn;
    bool isFlexi;
    Vec3 forward;
    Vec3 expected;  // after the creation calls and one frame (the instant grow lands then)
  };
  const Case cases[] = {
      {true, false, {0, 0, 1}, {1, 1, 1}},
      {true, false, {0, 1, 0}, {1, 1, 1}},   // a fixed fill shows whatever way it faces
      {true, true, {0, 0, 1}, {1, 1, 1}},    // flexible, facing an allowed way: grown at once
      {true, true, {0, 1, 0}, {1, 1, 0}},    // flexible, facing elsewhere: stays flat
      {false, false, {0, 0, 1}, {0, 0, 0}},
      {false, true, {0, 0, 1}, {0, 0, 0}},   // off stays off, flexible or not
  };
  for (const Case& c : cases) {
    PiecesWorld w;
    EdgeFillContainer* fill = w.Fill(c.isOn, c.isFlexi, c.forward);
    ASSERT_NE(fill->meshRenderer.Get(), nullptr);
    ExpectNear(fill->allowedForwardVectorThree, {0, -1, 0});
    w.Step();
    ExpectNear(fill->GetNode()->LocalScale(), c.expected);
  }
}

TEST(EdgeFillContainer, IsGoodForFlexiComparesTheRoundedForwardAxis) {
  struct Case {
    Vec3 forward;
    bool good;
  };
  const Case cases[] = {
      {{0, 0, 1}, true},       {{1, 0, 0}, true},         {{0, -1, 0}, true},
      {{0, 1, 0}, false},      {{-1, 0, 0}, false},       {{0, 0, -1}, false},
      {{0, 0.96f, 0.02f}, false},  // rounds to (0, 1, 0) after a turn
      {{0.02f, -1, 0}, true},      // rounds to (0, -1, 0)
      {{0.7071f, 0, 0.7071f}, false},
  };
  PiecesWorld w;
  EdgeFillContainer* fill = w.Fill(true, true);
  for (const Case& c : cases) {
    const Vec3 f = Normalize(c.forward);
    fill->GetNode()->SetRotation(LookRotation(f, std::abs(f.y) > 0.9f ? vec3::forward : vec3::up));
    EXPECT_EQ(fill->IsGoodForFlexi(), c.good) << c.forward.x << "," << c.forward.y << "," << c.forward.z;
  }
}

TEST(EdgeFillContainer, FlexiFillFlattensDuringATurnAndReturnsOnlyWhereAllowed) {
  struct Case {
    Vec3 forwardAfterTurn;
    bool shown;
  };
  const Case cases[] = {{{0, 0.96f, 0.02f}, false}, {{0.02f, -1, 0}, true}};
  for (const Case& c : cases) {
    PiecesWorld w;
    EdgeFillContainer* fill = w.Fill(true, true);
    MeshRenderer* renderer = fill->meshRenderer.Get();
    w.Step();
    ExpectNear(fill->GetNode()->LocalScale(), {1, 1, 1});

    fill->AnimateFlexiOut(0.2f);
    w.Step(3);
    const float z = fill->GetNode()->LocalScale().z;
    EXPECT_GT(z, 0.0f);
    EXPECT_LT(z, 1.0f);
    EXPECT_TRUE(renderer->Enabled()) << "switched off only once flat";
    w.Step(4);
    ExpectNear(fill->GetNode()->LocalScale(), {1, 1, 0});
    EXPECT_FALSE(renderer->Enabled());

    const Vec3 f = Normalize(c.forwardAfterTurn);
    fill->GetNode()->SetRotation(LookRotation(f, vec3::forward));
    fill->AnimateFlexiIn(0.2f);
    EXPECT_EQ(fill->isGood, c.shown);
    w.Step(8);
    EXPECT_EQ(renderer->Enabled(), c.shown);
    ExpectNear(fill->GetNode()->LocalScale(), c.shown ? Vec3{1, 1, 1} : Vec3{1, 1, 0});
  }
}

TEST(EdgeFillContainer, ATurnEndingBeforeTheFlattenFinishesKeepsTheFillShown) {
  PiecesWorld w;
  EdgeFillContainer* fill = w.Fill(true, true);
  w.Step();
  fill->AnimateFlexiOut(0.2f);
  w.Step(2);
  fill->AnimateFlexiIn(0.2f);  // the flatten is stopped, its switch-off never comes
  w.Step(10);
  EXPECT_TRUE(fill->meshRenderer->Enabled());
  ExpectNear(fill->GetNode()->LocalScale(), {1, 1, 1});
}

TEST(EdgeFillContainer, FixedAndSwitchedOffFillsIgnoreTurns) {
  PiecesWorld w;
  EdgeFillContainer* fixed = w.Fill(true, false);
  EdgeFillContainer* off = w.Fill(false, true);
  w.Step();
  for (EdgeFillContainer* fill : {fixed, off}) {
    const Vec3 before = fill->GetNode()->LocalScale();
    fill->AnimateFlexiOut(0.2f);
    w.Step(8);
    fill->AnimateFlexiIn(0.2f);
    w.Step(8);
    ExpectNear(fill->GetNode()->LocalScale(), before);
    EXPECT_TRUE(fill->meshRenderer->Enabled());
  }
}

TEST(SmallPieces, FlattenShrinkOrRemoveThemselvesWhenCreated) {
  PiecesWorld w;
  EdgeFillPart* face = w.Make<EdgeFillPart>("Face", [](Node& n, EdgeFillPart&) { n.SetLocalScale({2, 3, 4}); });
  ExpectNear(face->GetNode()->LocalScale(), {2, 0.005f, 4});

  KostkaBlinkScript* blink =
      w.Make<KostkaBlinkScript>("Blink", [](Node& n, KostkaBlinkScript&) { n.SetLocalScale({3, 3, 3}); });
  ExpectNear(blink->GetNode()->LocalScale(), {0, 0, 0});

  // Each inner cube draws its body on a node of its own (in the cube prefab, on the turning node).
  Handle<Node> hiddenBody(w.world.CreateNode("Hidden body"));
  Handle<Node> keptBody(w.world.CreateNode("Kept body"));
  InnerCubeScript* hidden = w.Make<InnerCubeScript>("Hidden", [&](Node&, InnerCubeScript& i) {
    i.turnInvisible = true;
    i.body = hiddenBody;
  });
  InnerCubeScript* kept = w.Make<InnerCubeScript>("Kept", [&](Node&, InnerCubeScript& i) {
    i.colorIndex = 2;
    i.body = keptBody;
  });
  Handle<Node> hiddenNode(hidden->GetNode());
  Handle<Node> keptNode(kept->GetNode());
  EXPECT_TRUE(hiddenNode) << "removed on its first frame, not when created";
  w.Step();
  EXPECT_FALSE(hiddenNode);
  EXPECT_FALSE(hiddenBody) << "an invisible inner cube takes its body with it";
  EXPECT_TRUE(keptNode);
  EXPECT_TRUE(keptBody);
  EXPECT_EQ(kept->GetColor(), 2);
}

}  // namespace
