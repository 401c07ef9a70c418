// The graphics-device workaround on block materials: which devices and scenes it applies to, and
// that it switches instancing off on the shared material of the first matching piece of each block
// (so every renderer sharing that material is affected, and other materials are not).
#include "blocks/InstancingWorkaround.h"

#include "cubes/KostkaEdgeScript.h"
#include "engine/Assets.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;

namespace {

TEST(InstancingWorkaround, AppliesToAdreno630DevicesInAnyCaseAndAlwaysInScene49) {
  struct Case {
    const char* device;
    int buildIndex;
    bool applies;
  };
  const Case cases[] = {
      {"Adreno (TM) 630", 5, true},
      {"ADRENO630", 0, true},
      {"adreno (tm) 640", 5, false},
      {"Mali-G630", 5, false},
      {"", 49, true},
      {"Mesa llvmpipe", 49, true},
      {"", 48, false},
      {"", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " in " + std::to_string(c.buildIndex));
    EXPECT_EQ(NeedsInstancingWorkaround(c.device, c.buildIndex), c.applies);
  }
}

struct MaterialWorld {
  World world;
  MaterialWorld() { world.MakeCurrent(); }
  std::shared_ptr<Material> NewMaterial(const char* name) {
    auto m = world.Service<AssetCatalog>().CreateMaterial(name);
    m->enableInstancing = true;
    return m;
  }
  // A piece under `parent` drawn with `material`, carrying an edge when asked.
  Node* Piece(Node* parent, const char* name, const std::shared_ptr<Material>& material, bool edge) {
    Node* n = world.CreateNode(name, parent);
    n->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    if (edge) n->AddComponent<KostkaEdgeScript>();
    return n;
  }
};

TEST(InstancingWorkaround, TheFirstMatchingPieceOfEachBlockLosesInstancingOnItsSharedMaterial) {
  MaterialWorld w;
  auto plain = w.NewMaterial("Plain");
  auto firstEdge = w.NewMaterial("FirstEdge");
  auto laterEdge = w.NewMaterial("LaterEdge");
  auto ownEdge = w.NewMaterial("OwnEdge");
  // Block A: a plain piece, then two edges; its first edge shares its material with a renderer
  // elsewhere in the level.
  Node* a = w.world.CreateNode("A");
  w.Piece(a, "Shape", plain, false);
  Node* holder = w.world.CreateNode("Edges", a);
  w.Piece(holder, "Edge1", firstEdge, true);
  w.Piece(holder, "Edge2", laterEdge, true);
  MeshRenderer* elsewhere = w.world.CreateNode("Elsewhere")->AddComponent<MeshRenderer>();
  elsewhere->SetSharedMaterial(firstEdge);
  // Block B carries the edge on its own node, which comes before its descendants.
  Node* b = w.Piece(nullptr, "B", ownEdge, true);
  w.Piece(b, "Edge", laterEdge, true);
  // Block C has no edge; an empty entry is skipped.
  Node* c = w.world.CreateNode("C");
  w.Piece(c, "Shape", plain, false);

  SwitchInstancingOffOnFirst<KostkaEdgeScript>({a, nullptr, b, c});
  EXPECT_FALSE(firstEdge->enableInstancing);
  EXPECT_FALSE(elsewhere->sharedMaterial()->enableInstancing) << "the material is shared";
  EXPECT_FALSE(ownEdge->enableInstancing);
  EXPECT_TRUE(laterEdge->enableInstancing) << "only the first edge of each block";
  EXPECT_TRUE(plain->enableInstancing);
}

TEST(InstancingWorkaround, APieceWithoutRendererOrMaterialIsLeftAlone) {
  MaterialWorld w;
  Node* bare = w.world.CreateNode("Bare");
  bare->AddComponent<KostkaEdgeScript>();
  Node* empty = w.world.CreateNode("Empty");
  empty->AddComponent<MeshRenderer>();
  empty->AddComponent<KostkaEdgeScript>();
  SwitchInstancingOffOnFirst<KostkaEdgeScript>({bare, empty});
  SwitchInstancingOff(nullptr);
  EXPECT_EQ(empty->GetComponent<MeshRenderer>()->sharedMaterial(), nullptr);
}

}  // namespace
