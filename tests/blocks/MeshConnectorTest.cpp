// Stretchable mesh connectors: the first end pairing its partner's bar with its anchor, the bar
// spanning its two points while stretching (along x, or z for the second connector's axis, scaled
// by its factor), putting its length back at once when stretching stops, returning to its
// recorded pose, and staying hidden and still while either point is unset.
#include "blocks/MeshConnector.h"

#include "blocks/MiniKlocekMeshConnectorFirst.h"
#include "blocks/MiniKlocekMeshConnectorSecond.h"
#include "engine/World.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "flow/AnchorY.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 30.0f;

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

struct BarOptions {
  bool withPair = true;
  bool withAnchor = true;
  bool changeAxis = false;
  float factor = 1;
};

// A block with a connector across it: the first end (local z scale 0.4) holds an anchor and its
// own bar from the first end to the anchor; the second end (scale (0.5, 2, 0.8)) holds the bar
// that is to stretch from the second end to the first end's anchor.
struct ConnectorBlock {
  World world;
  Node* block = nullptr;
  Node* first = nullptr;
  Node* second = nullptr;
  Node* anchor = nullptr;
  MiniKlocekMeshConnectorFirst* firstEnd = nullptr;
  MeshConnector* firstBar = nullptr;
  MeshConnector* secondBar = nullptr;

  explicit ConnectorBlock(BarOptions o = {}) {
    world.MakeCurrent();
    block = world.CreateNode("Klocek");
    block->SetActive(false);
    block->SetPosition({1, 2, 3});
    first = world.CreateNode("First", block);
    first->SetLocalPosition({-1, 0, 0});
    first->SetLocalScale({1, 1, 0.4f});
    if (o.withAnchor) {
      anchor = world.CreateNode("Anchor", first);
      anchor->SetLocalPosition({0.5f, 0, 0});
      anchor->AddComponent<AnchorY>();
    }
    firstBar = AddBar(first, "Bar", first);
    if (anchor) firstBar->end = anchor;
    second = world.CreateNode("Second", block);
    second->SetLocalPosition({2, 0, 0});
    second->SetLocalScale({0.5f, 2, 0.8f});
    auto* secondEnd = second->AddComponent<MiniKlocekMeshConnectorSecond>();
    secondBar = AddBar(second, "Bar", second);
    secondBar->changeAxisToSecondConnector = o.changeAxis;
    secondBar->factor = o.factor;
    firstEnd = first->AddComponent<MiniKlocekMeshConnectorFirst>();
    if (o.withPair) firstEnd->SetPair(secondEnd);
    block->SetActive(true);
  }

  MeshConnector* AddBar(Node* under, const char* name, Node* start) {
    Node* n = world.CreateNode(name, under);
    n->SetLocalPosition({0.1f, 0.2f, 0.3f});
    n->SetLocalRotation(Euler(0, 30, 0));
    n->SetLocalScale({0.3f, 0.2f, 0.1f});
    n->AddComponent<MeshFilter>()->SetMesh("Models/simple_cube");
    n->AddComponent<MeshRenderer>();
    auto* bar = n->AddComponent<MeshConnector>();
    bar->start = start;
    return bar;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
  static bool Shown(MeshConnector* bar) { return bar->meshRenderer && bar->meshRenderer->Enabled(); }
};

TEST(MeshConnector, BarsAreHiddenWhenCreatedAndTheFirstEndPairsItsPartnerOnItsFirstFrame) {
  ConnectorBlock b;
  EXPECT_FALSE(ConnectorBlock::Shown(b.firstBar));
  EXPECT_FALSE(ConnectorBlock::Shown(b.secondBar));
  EXPECT_EQ(b.firstEnd->GetPair(), b.second->GetComponent<MiniKlocekMeshConnectorSecond>());
  b.Step();
  EXPECT_EQ(b.secondBar->end.Get(), b.anchor);
  ExpectNear(b.second->LocalScale(), {0.5f, 0.4f, 0.8f});
  EXPECT_FALSE(ConnectorBlock::Shown(b.secondBar)) << "pairing does not show the bar";
  // The bars recorded their authored pose on their first frame.
  ExpectNear(b.secondBar->originalScale, {0.3f, 0.2f, 0.1f});
  ExpectNear(b.secondBar->originalLocalPosition, {0.1f, 0.2f, 0.3f});
}

TEST(MeshConnector, AStretchingBarSpansItsPointsAlongItsAxisAndFollowsThem) {
  struct Case {
    const char* what;
    bool changeAxis;
    float factor;
  };
  const Case cases[] = {{"along x", false, 1}, {"along z", true, 1}, {"factor 2", false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConnectorBlock b({.changeAxis = c.changeAxis, .factor = c.factor});
    b.Step();
    Node* bar = b.secondBar->GetNode();
    b.secondBar->SetUpdateScale(true);
    EXPECT_TRUE(ConnectorBlock::Shown(b.secondBar));
    for (const Vec3 anchorAt : {Vec3{0.5f, 0, 0}, Vec3{0.5f, 3, -1}}) {
      b.anchor->SetLocalPosition(anchorAt);
      b.Step();
      const Vec3 a = b.second->Position(), e = b.anchor->Position();
      ExpectNear(bar->Position(), (a + e) / 2.0f);
      const float length = glm::length(e - a) * c.factor;
      const Vec3 s = bar->LocalScale();
      ExpectNear(s, c.changeAxis ? Vec3{0.3f, 0.2f, length} : Vec3{length, 0.2f, 0.1f});
    }
  }
}

TEST(MeshConnector, StoppingPutsTheLengthBackAtOnceAndStartingAgainStretchesFromTheNextFrame) {
  ConnectorBlock b;
  b.Step();
  Node* bar = b.secondBar->GetNode();
  b.secondBar->SetUpdateScale(true);
  b.Step();
  ASSERT_GT(bar->LocalScale().x, 1.0f);
  b.secondBar->SetUpdateScale(false);
  ExpectNear(bar->LocalScale(), {0.3f, 0.2f, 0.1f});
  EXPECT_FALSE(ConnectorBlock::Shown(b.secondBar));
  b.Step(3);
  {
    SCOPED_TRACE("no stretching while stopped");
    ExpectNear(bar->LocalScale(), {0.3f, 0.2f, 0.1f});
  }
  b.secondBar->SetUpdateScale(true);
  {
    SCOPED_TRACE("not before its next frame");
    ExpectNear(bar->LocalScale(), {0.3f, 0.2f, 0.1f});
  }
  b.Step();
  EXPECT_NEAR(bar->LocalScale().x, glm::length(b.anchor->Position() - b.second->Position()), 1e-4f);
}

TEST(MeshConnector, RevertPutsBackTheRecordedRotationAndPosition) {
  for (bool changeAxis : {false, true}) {
    SCOPED_TRACE(changeAxis ? "second connector's axis" : "plain");
    ConnectorBlock b({.changeAxis = changeAxis});
    Node* bar = b.secondBar->GetNode();
    // The position the bar records on its first frame (before the first end rescales the bar's
    // parent, which was made later): local, or the world offset from the parent.
    const Vec3 recorded = changeAxis ? bar->Position() - b.second->Position() : bar->LocalPosition();
    b.Step();
    ExpectNear(b.secondBar->originalLocalPosition, recorded);
    b.secondBar->SetUpdateScale(true);
    b.Step();
    bar->SetLocalRotation(Euler(10, 20, 30));
    b.secondBar->RevertOriginalRotationAndPosition();
    ExpectNear(bar->LocalPosition(), recorded);
    EXPECT_LT(AngleBetween(bar->LocalRotation(), Euler(0, 30, 0)), 0.01f);
  }
}

// A first end without a pair, or without an anchor, leaves the partner's bar with no far point:
// switched to stretch by a lift or a move, it stays hidden and does not move.
TEST(MeshConnector, ABarWithAnUnsetPointStaysHiddenAndStillWhenSwitchedToStretch) {
  struct Case {
    const char* what;
    BarOptions options;
  };
  const Case cases[] = {{"first end without a pair", {.withPair = false}},
                        {"first end without an anchor", {.withAnchor = false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConnectorBlock b(c.options);
    b.Step();
    EXPECT_FALSE(b.secondBar->end);
    Node* bar = b.secondBar->GetNode();
    const Vec3 at = bar->Position();
    b.secondBar->SetUpdateScale(true);
    b.Step(3);
    EXPECT_FALSE(ConnectorBlock::Shown(b.secondBar));
    ExpectNear(bar->Position(), at);
    ExpectNear(bar->LocalScale(), {0.3f, 0.2f, 0.1f});
    // Given its far point later, it stretches.
    b.secondBar->SetPair(b.first);
    EXPECT_TRUE(ConnectorBlock::Shown(b.secondBar));
    b.Step();
    EXPECT_NEAR(bar->LocalScale().x, glm::length(b.first->Position() - b.second->Position()), 1e-4f);
  }
}

TEST(MeshConnector, ABarWhosePointIsDestroyedHidesAndStops) {
  ConnectorBlock b;
  b.Step();
  b.secondBar->SetUpdateScale(true);
  b.Step();
  ASSERT_TRUE(ConnectorBlock::Shown(b.secondBar));
  Node* bar = b.secondBar->GetNode();
  const Vec3 at = bar->Position(), scale = bar->LocalScale();
  b.world.Destroy(b.anchor);
  b.Step(2);
  EXPECT_FALSE(ConnectorBlock::Shown(b.secondBar));
  ExpectNear(bar->Position(), at);
  ExpectNear(bar->LocalScale(), scale);
}

}  // namespace
