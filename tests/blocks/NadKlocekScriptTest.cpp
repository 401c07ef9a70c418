// Block groups: the release decision (anchor, visibility, candidate sides, placement checks,
// outcome), the pairing of a landed group's signs, the lift of a whole group, and the places a
// group returns to and shows the revert button at.
#include "blocks/NadKlocekScript.h"

#include "blocks/KlocekScript.h"
#include "blocks/MiniKlocekScript.h"
#include "blocks/RevertButtonPosition.h"
#include "constraints/SignPillarScript.h"
#include "cubes/KostkaCornerScript.h"
#include "cubes/SideScript.h"
#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "presentation/AssetsHolder.h"
#include "flow/GameManagerScript.h"
#include "input/TouchManager.h"
#include "support/BlockFixture.h"
#include "support/SignFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;
using namespace testsupport;

namespace {

// Where a block stands while its placement check holds it on the left wall.
constexpr Vec3 kLeftRestSpot{-1.625f, 0, 0};

void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// A point of the left wall's plane, `up` units along the camera's up axis from the wall's centre,
// as the camera ray through it meets the wall (the wall is 3 x 3, so |up| below 1.22 stays on it).
Vec3 OverLeftWall(BlockScene& s, float up) {
  return s.OnRayOf(s.SideCentre(SideSlot::Left)) + s.camera->GetNode()->Up() * up;
}

// The whole release, as the press relay starts it: the pressed block asks its group.
void Release(KlocekScript* pressed) {
  pressed->wasClicked = true;
  pressed->ClickUp({0, 0, 0}, false);
}

struct Outcome {
  bool landed = false;        // every block of the group stands on a side afterwards
  bool denied = false;        // the deny cue played
  bool returnedAtOnce = false;  // a return was under way right after the release
};

Outcome Play(BlockScene& s, const BuiltGroup& g) {
  Outcome o;
  Release(g.Block());
  for (const BuiltBlock& b : g.blocks) o.returnedAtOnce = o.returnedAtOnce || b.klocek->isReverting;
  s.StepSeconds(1.0f);
  o.landed = true;
  for (const BuiltBlock& b : g.blocks) o.landed = o.landed && b.klocek->isOnSide && b.klocek->GetSideKlocekIsOn();
  o.denied = s.CueCount("KLOCEK_DENY_MOVE") == 1;
  return o;
}

TEST(NadKlocekRelease, DecisionTable) {
  struct Case {
    const char* what;
    std::function<BuiltGroup(BlockScene&)> build;
    Outcome expected;
  };
  const std::vector<Case> cases = {
      {"one block over the side it faces lands",
       [](BlockScene& s) {
         GroupSpec g;
         g.position = OverLeftWall(s, 0);
         return s.AddGroup(g);
       },
       {true, false, false}},
      {"one block over a side it does not face goes back at once, without the deny cue",
       [](BlockScene& s) {
         GroupSpec g;
         g.position = OverLeftWall(s, 0);
         g.blocks[0].rotation = FacingRightWall();
         return s.AddGroup(g);
       },
       {false, false, true}},
      {"a block of the group that sees no side sends the whole group back",
       [](BlockScene& s) {
         GroupSpec g;
         g.position = OverLeftWall(s, 0);
         g.blocks.push_back(BlockSpec{"Far", s.Staging() - g.position});
         return s.AddGroup(g);
       },
       {false, false, true}},
      {"a refused placement sends the group back later, with the deny cue",
       [](BlockScene& s) {
         GroupSpec g;
         g.position = OverLeftWall(s, 0);
         g.decorate = [&s](BuiltGroup& b) { AddEdge(s.world, b.blocks[0].node, b.blocks[0].node->Position()); };
         AddEdge(s.world, nullptr, kLeftRestSpot);  // an edge already on that seam
         return s.AddGroup(g);
       },
       {false, true, false}},
      {"blocks 1 apart both land: centred on the anchor's side, the other stays on its own",
       [](BlockScene& s) {
         GroupSpec g;
         g.position = OverLeftWall(s, -0.5f);
         g.blocks.push_back(BlockSpec{"Upper", s.camera->GetNode()->Up() * 1.0f});
         return s.AddGroup(g);
       },
       {true, false, false}},
      {"blocks 1.4 apart on one side: centred on the anchor's side, the other falls off it",
       [](BlockScene& s) {
         GroupSpec g;
         g.position = OverLeftWall(s, -0.7f);
         g.blocks.push_back(BlockSpec{"Upper", s.camera->GetNode()->Up() * 1.4f});
         return s.AddGroup(g);
       },
       {false, false, true}},
      {"a side taken by an earlier block: the later block is not checked, and both land",
       [](BlockScene& s) {
         GroupSpec g;
         g.position = OverLeftWall(s, -0.3f);
         g.blocks.push_back(BlockSpec{"Edged", s.camera->GetNode()->Up() * 0.6f});
         g.decorate = [&s](BuiltGroup& b) { AddEdge(s.world, b.blocks[1].node, b.blocks[1].node->Position()); };
         AddEdge(s.world, nullptr, kLeftRestSpot);
         return s.AddGroup(g);
       },
       {true, false, false}},
      {"the same pair with the edged block first: it is checked, and the group is refused",
       [](BlockScene& s) {
         GroupSpec g;
         g.position = OverLeftWall(s, -0.3f);
         g.blocks.push_back(BlockSpec{"Plain", s.camera->GetNode()->Up() * 0.6f});
         g.decorate = [&s](BuiltGroup& b) { AddEdge(s.world, b.blocks[0].node, b.blocks[0].node->Position()); };
         AddEdge(s.world, nullptr, kLeftRestSpot);
         return s.AddGroup(g);
       },
       {false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockScene s;
    BuiltGroup g = c.build(s);
    s.Finish();
    const Vec3 home = g.node->Position();
    const Outcome o = Play(s, g);
    EXPECT_EQ(o.landed, c.expected.landed);
    EXPECT_EQ(o.denied, c.expected.denied);
    EXPECT_EQ(o.returnedAtOnce, c.expected.returnedAtOnce);
    if (!c.expected.landed) {
      ExpectNear(g.node->Position(), home);
      for (const BuiltBlock& b : g.blocks) {
        EXPECT_TRUE(b.klocek->IsOnStaging());
        EXPECT_FALSE(b.klocek->GetSideKlocekIsOn());
        EXPECT_EQ(b.node->Parent(), g.node);
      }
      EXPECT_FALSE(g.group->IsReverting());
      EXPECT_FALSE(s.touch->IsTouchLock()) << "the return ended and let go of the touch lock";
    } else {
      for (const BuiltBlock& b : g.blocks) EXPECT_EQ(b.klocek->GetSideKlocekIsOn(), s.cube.Side(SideSlot::Left));
    }
  }
}

TEST(NadKlocekRelease, ARefusedReturnStartsAfterTheCheckAndEndsOnTheGroupsPlace) {
  BlockScene s;
  GroupSpec spec;
  spec.position = OverLeftWall(s, 0);
  spec.decorate = [&s](BuiltGroup& b) { AddEdge(s.world, b.blocks[0].node, b.blocks[0].node->Position()); };
  AddEdge(s.world, nullptr, kLeftRestSpot);
  BuiltGroup g = s.AddGroup(spec);
  s.Finish();
  KlocekScript* k = g.Block();
  Release(k);
  EXPECT_FALSE(k->isReverting) << "the refusal's return waits 0.05 s";
  EXPECT_FALSE(k->IsMovingToSide());
  s.Step();
  EXPECT_FALSE(k->isReverting) << "0.033 s after the check";
  s.Step();
  EXPECT_TRUE(k->isReverting) << "0.067 s after the check";
  EXPECT_TRUE(g.group->IsReverting());
  EXPECT_TRUE(s.touch->IsTouchLock()) << "a return keeps touches away";
  s.StepSeconds(0.5f);
  EXPECT_FALSE(k->isReverting);
  EXPECT_FALSE(s.touch->IsTouchLock());
}

TEST(NadKlocekRelease, AnchorIsTheLastBlockWhenEveryRayMeetsOneMatchingSide) {
  struct Case {
    const char* what;
    bool secondFacesAway;
    bool expectAnchor;
  };
  const Case cases[] = {{"both blocks over the left wall", false, true},
                        {"the second block faces away from the side under it", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockScene s;
    GroupSpec spec;
    spec.position = OverLeftWall(s, -0.5f);
    BlockSpec second{"Second", s.camera->GetNode()->Up() * 1.0f};
    if (c.secondFacesAway) second.rotation = FacingRightWall();
    spec.blocks.push_back(second);
    BuiltGroup g = s.AddGroup(spec);
    s.Finish();
    KlocekScript* anchor = nullptr;
    SideScript* anchorSide = nullptr;
    g.group->FindAnchor(anchor, anchorSide);
    EXPECT_EQ(anchor, c.expectAnchor ? g.Block(1) : nullptr);
    EXPECT_EQ(anchorSide, c.expectAnchor ? s.cube.Side(SideSlot::Left) : nullptr);
  }
}

// A block sign for the pairing: its corner's collider stays off (block corners that carry a sign
// never cover cube signs), and a sphere sign of the cube stands where it comes to rest.
void AddPairedSigns(BlockScene& s, const BuiltBlock& block, Vec3 offset) {
  SignOptions blockSign;
  blockSign.parent = block.node;
  blockSign.position = block.node->Position() + offset;
  blockSign.right = {-1, 0, 0};
  blockSign.colliderOn = false;
  BuiltSign b = BuildCornerSign(s.world, blockSign);
  b.corner->GetComponent<BoxCollider>()->SetEnabled(false);
  SignOptions cubeSign;
  cubeSign.parent = CornersOf(s.world, s.cube.rotator);
  cubeSign.position = kLeftRestSpot + offset + Vec3{0.125f, 0, 0};
  cubeSign.right = {-1, 0, 0};
  BuiltSign c = BuildCornerSign(s.world, cubeSign);
  c.corner->GetComponent<BoxCollider>()->SetEnabled(false);
}

std::vector<float> PairCuePitches(BlockScene& s) {
  std::vector<float> out;
  for (const AudioCall& c : *s.world.Service<AudioManager>().Recorded()) {
    if (c.call == "play" && c.cue == "PILLAR_SIGN_PAIR") out.push_back(c.pitch);
  }
  return out;
}

TEST(NadKlocekRelease, ALandedGroupPairsEachOfItsSignsOnceWithRisingPitch) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "landed");
    BlockScene s;
    GroupSpec spec;
    spec.position = OverLeftWall(s, 0);
    spec.decorate = [&s, refused](BuiltGroup& b) {
      AddPairedSigns(s, b.blocks[0], {0, 0.6f, 0.6f});
      AddPairedSigns(s, b.blocks[0], {0, -0.6f, -0.6f});
      if (refused) AddEdge(s.world, b.blocks[0].node, b.blocks[0].node->Position());
    };
    if (refused) AddEdge(s.world, nullptr, kLeftRestSpot);
    BuiltGroup g = s.AddGroup(spec);
    s.Finish();
    ASSERT_EQ(g.group->signPillars.size(), 2u);
    Release(g.Block());
    s.StepSeconds(1.5f);
    const std::vector<float> pitches = PairCuePitches(s);
    if (refused) {
      EXPECT_TRUE(pitches.empty());
    } else {
      EXPECT_EQ(pitches, (std::vector<float>{1.0f, 1.5f})) << "pitches 0 and 1 of the pairing";
    }
  }
}

TEST(NadKlocekLift, LiftsEveryBlockOutOfItsOwnSideAndListsThemInGroupOrder) {
  BlockScene s;
  GroupSpec spec;
  spec.position = OverLeftWall(s, 0);
  spec.blocks[0].offset = Vec3{0, 0, 0};
  // The second block faces the right wall, which lies beside the left wall on screen.
  spec.blocks.push_back(BlockSpec{"Right", s.OnRayOf(s.SideCentre(SideSlot::Right)) - spec.position,
                                  FacingRightWall()});
  BuiltGroup g = s.AddGroup(spec);
  s.Finish();
  Release(g.Block());
  s.StepSeconds(1.0f);
  ASSERT_TRUE(g.Block(0)->isOnSide);
  ASSERT_TRUE(g.Block(1)->isOnSide);
  const Vec3 rest0 = g.blocks[0].node->Position();
  const Vec3 rest1 = g.blocks[1].node->Position();

  // A tap on the left wall lifts the group: both blocks rise, each out of its own side.
  g.Block(0)->SetLifted(true, false);
  EXPECT_TRUE(g.group->IsLifted());
  EXPECT_TRUE(s.touch->isLiftingKlocek);
  EXPECT_TRUE(s.touch->isLiftingKlocekUp);
  s.StepSeconds(0.4f);
  ExpectNear(g.blocks[0].node->Position(), rest0 + Vec3{-0.25f, 0, 0});
  ExpectNear(g.blocks[1].node->Position(), rest1 + Vec3{0, 0, -0.25f});
  ASSERT_EQ(s.gm->GetSelectedKloceksOnKostka().size(), 2u);
  EXPECT_EQ(s.gm->GetSelectedKloceksOnKostka()[0].Get(), g.Block(0));
  EXPECT_EQ(s.gm->GetSelectedKloceksOnKostka()[1].Get(), g.Block(1));
  EXPECT_EQ(s.cube.Side(SideSlot::Left)->selectedKlocek.Get(), g.Block(0));
  EXPECT_FALSE(s.touch->isLiftingKlocek);
  EXPECT_FALSE(s.touch->isLiftingKlocekUp);

  // A lift of a lifted group is ignored; a drop brings both back and empties the list.
  g.Block(1)->SetLifted(true, false);
  EXPECT_FALSE(g.Block(1)->IsLifting());
  g.Block(1)->SetLifted(false, false);
  EXPECT_FALSE(g.group->IsLifted());
  EXPECT_TRUE(s.touch->isLiftingKlocekDown);
  s.StepSeconds(0.4f);
  ExpectNear(g.blocks[0].node->Position(), rest0);
  ExpectNear(g.blocks[1].node->Position(), rest1);
  EXPECT_TRUE(s.gm->GetSelectedKloceksOnKostka().empty());
  EXPECT_FALSE(s.cube.Side(SideSlot::Left)->selectedKlocek);
  EXPECT_FALSE(s.touch->isLiftingKlocekDown);
}

TEST(NadKlocekPlaces, ReturnPlaceRevertButtonSpotAndAnchor) {
  BlockScene s;
  GroupSpec withMarkers;
  withMarkers.position = s.Staging(0);
  withMarkers.anchorOffset = {0, 0.5f, 0};
  BuiltGroup marked = s.AddGroup(withMarkers);
  Node* spot = s.world.CreateNode("ButtonSpot", marked.node);
  spot->SetPosition(withMarkers.position + Vec3{1, 2, 3});
  spot->AddComponent<RevertButtonPosition>();
  GroupSpec plain;
  plain.position = s.Staging(1);
  plain.withAnchor = false;
  BuiltGroup bare = s.AddGroup(plain);
  // A group whose list the level filled returns to the fixed place, not to where it stood.
  GroupSpec filled;
  filled.position = s.Staging(2);
  BuiltGroup listed = s.AddGroup(filled);
  listed.group->klocki.emplace_back(listed.Block());
  s.Finish();

  ExpectNear(marked.group->GetOriginalPosition(), withMarkers.position);
  ExpectNear(marked.group->GetPositionWithStagingDelta(), withMarkers.position + Vec3{1, 2, 3});
  ExpectNear(marked.group->GetFingetSnapTargetPosition(), withMarkers.position + Vec3{0, 0.5f, 0});
  ExpectNear(bare.group->GetPositionWithStagingDelta(), plain.position);
  ExpectNear(bare.group->GetFingetSnapTargetPosition(), {0, 0, 0});
  ExpectNear(listed.group->GetOriginalPosition(), NadKlocekScript::kFilledListReturnPosition);
  ASSERT_EQ(listed.group->klocki.size(), 1u) << "the level's list is kept as it is";
}

TEST(NadKlocekCreation, CollectsEdgesCornersWithoutSignsAndSignsAndHidesItsSprite) {
  BlockScene s;
  s.Finish();
  Node* node = s.world.CreateNode("Group");
  node->SetActive(false);
  Node* block = s.world.CreateNode("Klocek", node);
  AddEdge(s.world, block, {0, 0, 0});
  KostkaCornerScript* plain = BuildPlainCorner(s.world, {1, 0, 0}, false, block);
  SignOptions withSign;
  withSign.parent = block;
  BuiltSign sign = BuildCornerSign(s.world, withSign);
  auto* sprite = node->AddComponent<SpriteRenderer>();
  auto* group = node->AddComponent<NadKlocekScript>();
  node->SetActive(true);
  ASSERT_EQ(group->edges.size(), 1u);
  ASSERT_EQ(group->corners.size(), 1u);
  EXPECT_EQ(group->corners[0].Get(), plain);
  ASSERT_EQ(group->signPillars.size(), 1u);
  EXPECT_EQ(group->signPillars[0].Get(), sign.sign);
  EXPECT_FALSE(sprite->Enabled());
}

}  // namespace

namespace {

// The authoring step that gives a group's blocks the material of its shade.
TEST(NadKlocekAuthoring, TheShadesMaterialGoesOnEveryMiniBlockMeshAndNowhereElse) {
  BlockScene s;
  auto dark = s.world.Service<AssetCatalog>().RegisterMaterial(std::make_shared<Material>("Level/BlockDark"));
  auto other = std::make_shared<Material>("Other");
  AssetsHolder* assets = s.world.CreateNode("AssetsHolder")->AddComponent<AssetsHolder>();
  assets->levelKlockiMaterial.name = "Level/Block";
  assets->levelKlockiMaterialDark.name = "Level/BlockDark";
  std::vector<MeshRenderer*> meshes;
  MeshRenderer* plain = nullptr;
  GroupSpec spec;
  spec.position = s.Staging();
  spec.decorate = [&](BuiltGroup& b) {
    for (int i = 0; i < 2; ++i) {
      Node* mesh = s.world.CreateNode("Shape");
      mesh->SetParent(b.blocks[0].node, false);
      mesh->AddComponent<MiniKlocekScript>();
      meshes.push_back(mesh->AddComponent<MeshRenderer>());
      meshes.back()->SetSharedMaterial(other);
    }
    Node* border = s.world.CreateNode("Border");
    border->SetParent(b.blocks[0].node, false);
    plain = border->AddComponent<MeshRenderer>();
    plain->SetSharedMaterial(other);
  };
  BuiltGroup g = s.AddGroup(spec);
  s.Finish();
  g.group->shadeType = EKlocekShade::DARK;
  g.group->ChangeKlockiMaterialInEditor();
  EXPECT_EQ(g.group->klockiMaterial.name, "Level/BlockDark");
  for (MeshRenderer* r : meshes) EXPECT_EQ(r->sharedMaterial(), dark);
  EXPECT_EQ(plain->sharedMaterial(), other) << "only the mini-block meshes take the block material";
}

}  // namespace
