// The shipped block templates as a level places them: cells with a mini-cube, an inset shape and a
// click target; a block whose authoring border and place mark are gone once play starts; and a
// block of two parts whose mesh connector bars stay hidden until they stretch, then span from each
// end to the first end's anchor.
#include "blocks/KlocekBorderScript.h"
#include "blocks/KlocekPlaceScript.h"
#include "blocks/MeshConnector.h"
#include "blocks/MeshConnectorEdge.h"
#include "blocks/MiniCubeScript.h"
#include "blocks/MiniKlocekMeshConnectorFirst.h"
#include "blocks/MiniKlocekMeshConnectorSecond.h"
#include "engine/Collider.h"
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "flow/AnchorY.h"
#include "flow/GameComponents.h"
#include "flow/LayersAndTags.h"
#include "presentation/ShapeMeshes.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 30.0f;

struct PrefabWorld {
  World world;
  PrefabWorld() {
    RegisterGameComponents();
    world.MakeCurrent();
  }
  Node* Place(const char* prefab) {
    std::string error;
    Node* templ = SceneLoader(QT_CONTENT_DIR).LoadPrefab(world, prefab, error);
    EXPECT_NE(templ, nullptr) << error;
    return templ ? world.Instantiate(*templ) : nullptr;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
};

bool Shown(const Renderer* r) { return r && r->IsVisible(); }

TEST(BlockPrefabs, ACellHasAMiniCubeAnInsetShapeAndAClickTarget) {
  PrefabWorld w;
  Node* klocek = w.Place("Klocek");
  ASSERT_NE(klocek, nullptr);
  const std::vector<MiniCubeScript*> minis = klocek->GetComponentsInChildren<MiniCubeScript>();
  EXPECT_EQ(minis.size(), 3u);
  int shapes = 0, clicks = 0;
  klocek->ForEachInTree(false, [&](const Node& n) -> bool {
    if (n.CompareTag(LayersAndTags::Tag::MINI_KLOCEK)) {
      ++shapes;
      const std::string mesh = n.GetComponent<MeshFilter>()->MeshName();
      SCOPED_TRACE(mesh);
      EXPECT_TRUE(mesh.starts_with(kShapeMeshPrefix));
      const std::string shape = mesh.substr(std::string(kShapeMeshPrefix).size());
      EXPECT_TRUE(shape.ends_with("_in")) << "blocks show the inset form";
      EXPECT_TRUE(IsShapeName(shape));
      // The shape's top faces out of the side, against the block's forward axis.
      EXPECT_LT(Dot(n.Rotation() * vec3::up, klocek->Forward()), -0.99f);
    }
    if (n.CompareTag(LayersAndTags::Tag::KLOCEK_CLICK)) {
      ++clicks;
      EXPECT_NE(n.GetComponent<BoxCollider>(), nullptr);
    }
    return true;
  });
  EXPECT_EQ(shapes, 3);
  EXPECT_EQ(clicks, 3);
}

TEST(BlockPrefabs, ABlocksAuthoringBorderAndPlaceMarkAreHiddenOncePlayStarts) {
  PrefabWorld w;
  Node* klocek = w.Place("Klocek");
  ASSERT_NE(klocek, nullptr);
  auto* border = klocek->GetComponentInChildren<KlocekBorderScript>();
  auto* place = klocek->GetComponentInChildren<KlocekPlaceScript>();
  ASSERT_NE(border, nullptr);
  ASSERT_NE(place, nullptr);
  MeshRenderer* borderMesh = border->GetComponent<MeshRenderer>();
  MeshRenderer* mark = place->GetNode()->FindChild("Mark")->GetComponent<MeshRenderer>();
  EXPECT_TRUE(Shown(borderMesh));
  EXPECT_TRUE(Shown(mark));
  w.Step();
  EXPECT_FALSE(Shown(borderMesh));
  EXPECT_FALSE(Shown(mark));
  for (MiniCubeScript* mini : klocek->GetComponentsInChildren<MiniCubeScript>()) {
    EXPECT_TRUE(Shown(mini->GetComponent<MeshRenderer>())) << "the block itself stays";
  }
}

TEST(BlockPrefabs, AConnectedBlocksBarsAreHiddenUntilTheyStretchToTheFirstEndsAnchor) {
  PrefabWorld w;
  Node* klocek = w.Place("KlocekConnected");
  ASSERT_NE(klocek, nullptr);
  auto* first = klocek->GetComponentInChildren<MiniKlocekMeshConnectorFirst>();
  auto* second = klocek->GetComponentInChildren<MiniKlocekMeshConnectorSecond>();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetPair(), second);
  auto* firstBar = first->GetComponentInChildren<MeshConnector>();
  auto* secondBar = second->GetComponentInChildren<MeshConnector>();
  ASSERT_NE(first->GetComponentInChildren<AnchorY>(), nullptr);
  Node* anchor = first->GetComponentInChildren<AnchorY>()->GetNode();
  EXPECT_EQ(klocek->GetComponentsInChildren<MeshConnectorEdge>().size(), 2u);
  w.Step();
  EXPECT_EQ(secondBar->end.Get(), anchor);
  for (MeshConnector* bar : {firstBar, secondBar}) EXPECT_FALSE(Shown(bar->meshRenderer.Get()));

  // The two parts drift apart (as they do when a lift takes each out of its own side).
  Node* partB = second->GetNode()->Parent();
  partB->SetLocalPosition(partB->LocalPosition() + Vec3(0.6f, 0, -0.3f));
  for (MeshConnector* bar : {firstBar, secondBar}) bar->SetUpdateScale(true);
  w.Step();
  for (MeshConnector* bar : {firstBar, secondBar}) {
    SCOPED_TRACE(bar->GetNode()->Parent()->Name());
    EXPECT_TRUE(Shown(bar->meshRenderer.Get()));
    const Vec3 from = bar->start->Position();
    EXPECT_LT(Distance(bar->GetNode()->Position(), (from + anchor->Position()) / 2.0f), 1e-4f);
    EXPECT_NEAR(bar->GetNode()->LossyScale().x, Distance(from, anchor->Position()), 1e-4f);
  }
  // Authored, the two bars just meet at the anchor.
  for (MeshConnector* bar : {firstBar, secondBar}) {
    bar->SetUpdateScale(false);
    bar->RevertOriginalRotationAndPosition();
    EXPECT_NEAR(bar->GetNode()->LocalScale().x, 0.475f, 1e-6f);
  }
}

}  // namespace
