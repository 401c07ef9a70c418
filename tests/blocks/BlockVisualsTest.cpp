// The small pieces blocks are drawn from: the mini-cube's nudge and its way back, the connector
// edge's recorded positions and its authoring meshes, the markers that hide authoring geometry
// when play starts, and a side collecting the mini-cubes below it.
#include "blocks/GenerationIndicator.h"
#include "blocks/KlocekBorderScript.h"
#include "blocks/KlocekEmptyLastLevel.h"
#include "blocks/KlocekPlaceScript.h"
#include "blocks/MeshConnectorEdge.h"
#include "blocks/MiniCubeScript.h"
#include "cubes/SideScript.h"
#include "engine/World.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 30.0f;

struct PieceWorld {
  World world;
  PieceWorld() { world.MakeCurrent(); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
  MeshRenderer* Renderer(Node* n) {
    n->AddComponent<MeshFilter>()->SetMesh("Cube");
    return n->AddComponent<MeshRenderer>();
  }
};

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(MiniCubeScript, NudgesAlongMinusXAfterItsDelayAndComesBack) {
  PieceWorld w;
  Node* n = w.world.CreateNode("MiniCube");
  n->SetLocalPosition({0.5f, 0.2f, 0.3f});
  auto* mini = n->AddComponent<MiniCubeScript>();
  mini->Animate(0.2f, 0.3f);
  w.Step(5);  // 0.17 s: still waiting
  ExpectNear(n->LocalPosition(), {0.5f, 0.2f, 0.3f});
  w.Step(10);  // 0.5 s: out
  ExpectNear(n->LocalPosition(), {0.4f, 0.2f, 0.3f});
  w.Step(10);  // 0.83 s: back
  ExpectNear(n->LocalPosition(), {0.5f, 0.2f, 0.3f});
  w.Step(30);
  ExpectNear(n->LocalPosition(), {0.5f, 0.2f, 0.3f});  // once only
}

TEST(MeshConnectorEdge, RecordsWhereItStoodOnItsFirstFrameAndTakesTheAuthoringMeshes) {
  PieceWorld w;
  Node* parent = w.world.CreateNode("Klocek");
  parent->SetPosition({10, 0, 0});
  Node* n = w.world.CreateNode("Edge", parent);
  n->SetLocalPosition({1, 2, 3});
  w.Renderer(n);
  auto* edge = n->AddComponent<MeshConnectorEdge>();
  w.Step();
  n->SetLocalPosition({0, 0, 0});
  parent->SetPosition({0, 0, 0});
  ExpectNear(edge->GetOriginalLocalPosition(), {1, 2, 3});
  ExpectNear(edge->GetOriginalPosition(), {11, 2, 3});
  edge->CallChangeMeshToRoundedInEditor();
  EXPECT_EQ(n->GetComponent<MeshFilter>()->MeshName(), "Models/Turn");
  edge->CallChangeMeshToCubeInEditor();
  EXPECT_EQ(n->GetComponent<MeshFilter>()->MeshName(), "Models/simple_cube");
}

TEST(BlockMarkers, BorderAndPlaceHideTheirAuthoringMeshOnTheFirstFrame) {
  PieceWorld w;
  // A border hides the renderer on its own node only.
  Node* border = w.world.CreateNode("Border");
  MeshRenderer* borderMesh = w.Renderer(border);
  MeshRenderer* borderChild = w.Renderer(w.world.CreateNode("Child", border));
  auto* borderMarker = border->AddComponent<KlocekBorderScript>();
  // A place hides the first renderer among its node and its active descendants.
  Node* place = w.world.CreateNode("Place");
  Node* off = w.world.CreateNode("Off", place);
  MeshRenderer* offMesh = w.Renderer(off);
  off->SetActive(false);
  Node* a = w.world.CreateNode("A", place);
  MeshRenderer* aMesh = w.Renderer(w.world.CreateNode("Deep", a));
  MeshRenderer* bMesh = w.Renderer(w.world.CreateNode("B", place));
  auto* placeMarker = place->AddComponent<KlocekPlaceScript>();
  // A place with nothing to hide.
  auto* empty = w.world.CreateNode("Empty")->AddComponent<KlocekPlaceScript>();

  EXPECT_TRUE(borderMesh->Enabled());
  EXPECT_TRUE(aMesh->Enabled());
  w.Step();
  EXPECT_FALSE(borderMesh->Enabled());
  EXPECT_TRUE(borderChild->Enabled());
  EXPECT_EQ(borderMarker->meshRenderer.Get(), borderMesh);
  EXPECT_FALSE(aMesh->Enabled());
  EXPECT_TRUE(bMesh->Enabled());
  EXPECT_TRUE(offMesh->Enabled());
  EXPECT_EQ(placeMarker->meshRenderer.Get(), aMesh);
  EXPECT_FALSE(empty->meshRenderer);
}

TEST(BlockMarkers, TheClosingLevelWrapperHandsItsChildrenToItsParentKeepingTheirPlaces) {
  for (bool underParent : {true, false}) {
    SCOPED_TRACE(underParent ? "under a parent" : "at the root");
    PieceWorld w;
    Node* parent = underParent ? w.world.CreateNode("Level") : nullptr;
    if (parent) parent->SetPosition({0, 5, 0});
    Node* wrapper = w.world.CreateNode("Wrapper", parent);
    wrapper->SetActive(false);
    wrapper->SetLocalPosition({1, 0, 0});
    wrapper->SetLocalRotation(Euler(0, 90, 0));
    wrapper->SetLocalScale(Vec3(2.0f));
    std::vector<Node*> children;
    std::vector<Vec3> placed;
    for (const char* name : {"One", "Two", "Three"}) {
      Node* c = w.world.CreateNode(name, wrapper);
      c->SetLocalPosition({float(children.size()), 1, 0});
      children.push_back(c);
    }
    wrapper->AddComponent<KlocekEmptyLastLevel>();
    wrapper->SetActive(true);
    for (Node* c : children) placed.push_back(c->Position());
    w.Step();
    EXPECT_EQ(wrapper->ChildCount(), 0u);
    for (std::size_t i = 0; i < children.size(); ++i) {
      SCOPED_TRACE(children[i]->Name());
      EXPECT_EQ(children[i]->Parent(), parent);
      ExpectNear(children[i]->Position(), placed[i]);
      ExpectNear(children[i]->LossyScale(), Vec3(2.0f));
    }
    if (parent) {
      ASSERT_EQ(parent->ChildCount(), 4u);
      for (std::size_t i = 0; i < children.size(); ++i) EXPECT_EQ(parent->Child(i + 1), children[i]) << "in order";
    }
  }
}

TEST(BlockMarkers, AGenerationIndicatorSwitchesItsNodeOffWhenCreated) {
  PieceWorld w;
  Node* n = w.world.CreateNode("Indicator");
  n->AddComponent<GenerationIndicator>();
  EXPECT_FALSE(n->ActiveSelf());
  w.Step();
  EXPECT_FALSE(n->ActiveSelf());
}

TEST(SideScript, CollectsTheMiniCubesBelowItOnItsFirstFrame) {
  PieceWorld w;
  Node* kostka = w.world.CreateNode("Kostka");
  Node* rotator = w.world.CreateNode("Rotator", kostka);
  Node* sideNode = w.world.CreateNode("Side", rotator);
  auto* side = sideNode->AddComponent<SideScript>();
  Node* holder = w.world.CreateNode("MiniCubes", sideNode);
  auto* first = w.world.CreateNode("A", holder)->AddComponent<MiniCubeScript>();
  auto* second = w.world.CreateNode("B", w.world.CreateNode("Deeper", holder))->AddComponent<MiniCubeScript>();
  // Mini-cubes of another side are not this side's.
  w.world.CreateNode("Other", rotator)->AddComponent<MiniCubeScript>();
  EXPECT_TRUE(side->miniCubes.empty());
  w.Step();
  ASSERT_EQ(side->miniCubes.size(), 2u);
  EXPECT_EQ(side->miniCubes[0].Get(), first);
  EXPECT_EQ(side->miniCubes[1].Get(), second);
}

}  // namespace
