// Typed pillars: the side-choice query of sides, and pillar edges left out of the seam test.
#include "constraints/PillarScript.h"

#include "cubes/KostkaEdgeScript.h"
#include "cubes/SideScript.h"
#include "engine/Collider.h"
#include "engine/World.h"
#include "support/CubeFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

TEST(PillarScript, SidesAskThePillarsOfTheirCube) {
  struct Case {
    EPillarType asked;
    bool expected;
  };
  const std::vector<Case> cases = {
      {EPillarType::LEFT, true}, {EPillarType::FRONT, true}, {EPillarType::RIGHT, false}, {EPillarType::NONE, false}};
  World world;
  world.MakeCurrent();
  testsupport::CubeOptions o;
  o.activate = false;
  auto withPillars = testsupport::BuildCube(world, o);
  for (EPillarType type : {EPillarType::LEFT, EPillarType::FRONT}) {
    world.CreateNode("Pillar", withPillars.rotator)->AddComponent<PillarScript>()->pillarType = type;
  }
  withPillars.node->SetActive(true);
  o.name = "Plain";
  o.localPosition = {10, 0, 0};
  o.activate = true;
  auto plain = testsupport::BuildCube(world, o);

  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.asked));
    for (int slot = 0; slot < testsupport::kSideSlots; ++slot) {
      EXPECT_EQ(withPillars.sides[slot]->HasPillarOfType(c.asked), c.expected);
      EXPECT_FALSE(plain.sides[slot]->HasPillarOfType(c.asked));
    }
  }
}

// Two edges on one seam collide, unless one belongs to a pillar (its grandparent carries the
// pillar component): that one's collider is off from the start.
TEST(PillarScript, PillarEdgesTakeNoPartInTheSeamTest) {
  for (bool inPillar : {false, true}) {
    SCOPED_TRACE(inPillar ? "pillar edge" : "plain edge");
    World world;
    world.MakeCurrent();
    auto edge = [&world](Node* parent, Vec3 position) {
      Node* n = world.CreateNode("Edge", parent);
      n->SetActive(false);
      n->SetPosition(position);
      n->AddComponent<BoxCollider>()->SetSize({0.1f, 0.1f, 3});
      auto* e = n->AddComponent<KostkaEdgeScript>();
      n->SetActive(true);
      return e;
    };
    Node* grandparent = world.CreateNode("Block");
    if (inPillar) grandparent->AddComponent<PillarScript>()->pillarType = EPillarType::RIGHT;
    Node* edges = world.CreateNode("Edges", grandparent);
    KostkaEdgeScript* candidate = edge(edges, {0.05f, 0, 0});
    KostkaEdgeScript* other = edge(nullptr, {0, 0, 0});

    EXPECT_EQ(candidate->isPillar, inPillar);
    EXPECT_EQ(candidate->GetComponent<BoxCollider>()->Enabled(), !inPillar);
    other->CheckCollision();
    EXPECT_EQ(other->IsCollision(), !inPillar);
  }
}
