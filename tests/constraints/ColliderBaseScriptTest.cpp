// Collider layout cells: the overlap probe (what it sees, how far, on which layers), and the
// cell's mesh, hidden when created and shown again by the authoring switch.
#include "constraints/ColliderBaseScript.h"

#include "engine/Collider.h"
#include "engine/Layers.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "flow/LayersAndTags.h"
#include "presentation/AssetsHolder.h"
#include "support/LayoutFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;
using testsupport::AddCell;

namespace {

struct CellWorld {
  World world;
  CellWorld() { world.MakeCurrent(); }

  // A thin box tagged and layered like a cell whose near and far faces lie `from` and `to` in
  // front of the origin along +y (the probe's cell sits at the origin facing +y).
  Node* Slab(float from, float to, const char* tag = LayersAndTags::Tag::COLLIDER_BASE,
             int layer = LayerMask::kColliderBase) {
    Node* n = world.CreateNode("Slab");
    n->SetTag(tag);
    n->SetLayer(layer);
    n->SetPosition({0, (from + to) / 2, 0});
    n->AddComponent<BoxCollider>()->SetSize({0.09f, to - from, 0.09f});
    return n;
  }
};

TEST(ColliderBaseScript, ACellThatMeetsOnlyItselfIsNotInCollision) {
  CellWorld w;
  ColliderBaseScript* cell = AddCell(w.world, nullptr, {0, 0, 0});
  // The probe does reach the cell's own box ...
  auto hits = w.world.Service<PhysicsWorld>().RaycastAll(cell->GetNode()->Position() + cell->GetNode()->Forward() * 0.45f,
                                                        -cell->GetNode()->Forward(), 0.4f, LayerMask::Bit(LayerMask::kColliderBase));
  ASSERT_EQ(hits.size(), 1u);
  ASSERT_EQ(hits[0].node, cell->GetNode());
  // ... and that is no collision; a stale result is cleared.
  cell->isCollision = true;
  cell->CheckCollision();
  EXPECT_FALSE(cell->IsCollision());
}

TEST(ColliderBaseScript, ACellFacingAnotherCellIsInCollision) {
  CellWorld w;
  // Two layouts over the same spot, as a block's shape held in a side's shape; the second one
  // turned about the shape's normal, as a block may be.
  ColliderBaseScript* block = AddCell(w.world, nullptr, {0, 0, 0});
  Node* sideShape = w.world.CreateNode("SideShape");
  sideShape->SetLocalEulerAngles({0, 90, 0});
  ColliderBaseScript* side = AddCell(w.world, sideShape, {0, 0, 0});
  block->CheckCollision();
  side->CheckCollision();
  EXPECT_TRUE(block->IsCollision());
  EXPECT_TRUE(side->IsCollision());

  // Switched off, the other cell is not there.
  side->GetNode()->SetActive(false);
  block->CheckCollision();
  EXPECT_FALSE(block->IsCollision());
}

TEST(ColliderBaseScript, TheProbeCoversFromOneToNineTwentiethsOfAUnitInFront) {
  struct Case {
    float from, to;
    bool collision;
  } cases[] = {
      {0.02f, 0.04f, false},  // closer than the probe's end
      {0.06f, 0.08f, true},
      {0.30f, 0.32f, true},
      {0.43f, 0.44f, true},
      {0.46f, 0.50f, false},  // beyond the probe's start
      {0.30f, 0.60f, false},  // the probe starts inside it
      {-0.4f, -0.1f, false},  // behind the cell
  };
  for (const Case& c : cases) {
    CellWorld w;
    ColliderBaseScript* cell = AddCell(w.world, nullptr, {0, 0, 0}, true, 0.02f);
    w.Slab(c.from, c.to);
    cell->CheckCollision();
    EXPECT_EQ(cell->IsCollision(), c.collision) << c.from << " .. " << c.to;
  }
}

TEST(ColliderBaseScript, OnlyCellsOnTheCollidersLayersCount) {
  constexpr int kOtherLayer = 12;
  struct Case {
    const char* what;
    const char* tag;
    int layer;
    bool withAssets;
    int collidersLayer;  // the level's mask, when it has an AssetsHolder
    bool collision;
  } cases[] = {
      {"a cell, no AssetsHolder", LayersAndTags::Tag::COLLIDER_BASE, LayerMask::kColliderBase, false, 0, true},
      {"a cell on another layer, no AssetsHolder", LayersAndTags::Tag::COLLIDER_BASE, kOtherLayer, false, 0, false},
      {"a sign pillar on the cells' layer", LayersAndTags::Tag::SIGN_PILLAR, LayerMask::kColliderBase, false, 0,
       false},
      {"a cell on a layer of the level's mask", LayersAndTags::Tag::COLLIDER_BASE, kOtherLayer, true,
       LayerMask::Bit(kOtherLayer), true},
      {"a cell on the default cells' layer, outside the level's mask", LayersAndTags::Tag::COLLIDER_BASE,
       LayerMask::kColliderBase, true, LayerMask::Bit(kOtherLayer), false},
  };
  for (const Case& c : cases) {
    CellWorld w;
    if (c.withAssets) w.world.CreateNode("Assets")->AddComponent<AssetsHolder>()->collidersLayer = c.collidersLayer;
    ColliderBaseScript* cell = AddCell(w.world, nullptr, {0, 0, 0}, true, 0.02f);
    // The probe's own cell lies on a layer of the mask in every case.
    cell->GetNode()->SetLayer(c.withAssets ? kOtherLayer : LayerMask::kColliderBase);
    w.Slab(0.2f, 0.25f, c.tag, c.layer);
    cell->CheckCollision();
    EXPECT_EQ(cell->IsCollision(), c.collision) << c.what;
  }
}

TEST(ColliderBaseScript, TheMeshIsHiddenWhenCreatedAndToggledForAuthoring) {
  CellWorld w;
  ColliderBaseScript* cell = AddCell(w.world, nullptr, {0, 0, 0});
  auto* renderer = cell->GetNode()->GetComponent<MeshRenderer>();
  EXPECT_EQ(cell->meshRenderer.Get(), renderer);
  EXPECT_FALSE(renderer->Enabled());
  cell->ToggleCollider();
  EXPECT_TRUE(renderer->Enabled());
  cell->ToggleCollider();
  EXPECT_FALSE(renderer->Enabled());

  // A cell created switched off hides its mesh when it is first switched on.
  ColliderBaseScript* later = AddCell(w.world, nullptr, {1, 0, 0}, false);
  auto* laterRenderer = later->GetNode()->GetComponent<MeshRenderer>();
  EXPECT_TRUE(laterRenderer->Enabled());
  later->GetNode()->SetActive(true);
  EXPECT_FALSE(laterRenderer->Enabled());
}

}  // namespace
