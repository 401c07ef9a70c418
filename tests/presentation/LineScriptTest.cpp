// The marker line: made on the first frame through the markers in hierarchy order, its first two
// points following the first two markers, and no line from fewer than two markers.
#include "presentation/LinePointScript.h"
#include "presentation/LineScript.h"

#include "engine/World.h"
#include "engine/render/LineRenderer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 30.0f;

void ExpectNear(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// A line node moved away from the origin, so local and world positions differ.
struct LineScene {
  World world;
  Node* root = nullptr;
  LineScript* line = nullptr;

  LineScene() {
    world.MakeCurrent();
    root = world.CreateNode("Line holder");
    root->SetPosition({10, 0, 0});
    line = root->AddComponent<LineScript>();
  }
  Node* AddMarker(Node* parent, Vec3 local) {
    Node* n = world.CreateNode("Point", parent);
    n->SetLocalPosition(local);
    n->AddComponent<LinePointScript>();
    return n;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
};

TEST(LineScript, FollowsOnlyItsFirstTwoMarkers) {
  LineScene s;
  // Hierarchy order is depth-first: a, then b below a, then c.
  Node* a = s.AddMarker(s.root, {0, 1, 0});
  Node* b = s.AddMarker(a, {0, 0, 2});
  Node* c = s.AddMarker(s.root, {3, 0, 0});
  const std::vector<Vec3> made = {a->Position(), b->Position(), c->Position()};
  s.Step();

  LineRenderer* r = s.line->line.Get();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetNode()->Name(), "Line");
  EXPECT_TRUE(r->widthInPixels);
  EXPECT_FLOAT_EQ(r->startWidth, 4.0f);
  EXPECT_FLOAT_EQ(r->endWidth, 4.0f);
  EXPECT_EQ(r->startColor, Color::Black());
  EXPECT_EQ(r->endColor, Color::Black());
  ASSERT_EQ(r->PositionCount(), 3u);
  for (std::size_t i = 0; i < 3; ++i) ExpectNear(r->WorldPoint(i), made[i]);

  // Every marker moves; the line's first two points go with the first two.
  a->SetPosition({-4, 5, 1});  // b moves along, below a
  c->SetPosition({7, 7, 7});
  const auto revision = r->Revision();
  s.Step();
  ExpectNear(r->WorldPoint(0), a->Position());
  ExpectNear(r->WorldPoint(1), b->Position());
  ExpectNear(r->WorldPoint(2), made[2]);
  EXPECT_GT(r->Revision(), revision) << "redrawn";

  // Moving the line's owner moves nothing by itself: the points are world positions.
  s.root->SetPosition({0, 0, 0});
  s.Step();
  ExpectNear(r->WorldPoint(0), a->Position());
  ExpectNear(r->WorldPoint(2), made[2]);

  // The line goes with its owner.
  Handle<Node> lineNode(r->GetNode());
  s.world.Destroy(s.line);
  s.Step();
  EXPECT_FALSE(lineNode);
}

TEST(LineScript, FewerThanTwoMarkersMakeNoLine) {
  for (int markers : {0, 1}) {
    SCOPED_TRACE(markers);
    LineScene s;
    if (markers) s.AddMarker(s.root, {1, 2, 3});
    s.Step(3);
    EXPECT_FALSE(s.line->line);
    EXPECT_EQ(s.world.FindObjectOfType<LineRenderer>(), nullptr);
    EXPECT_EQ(s.line->linePoints.size(), static_cast<std::size_t>(markers));
  }
}

}  // namespace
