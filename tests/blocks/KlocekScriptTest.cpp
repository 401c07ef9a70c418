// Blocks: the grab with its finger snap and the drag, the snap that must not hand a group to
// another press, the side test, the placement check, the two-leg move, lifting and dropping
// through side taps, and every way back to the staging area.
#include "blocks/KlocekScript.h"

#include "audio/ChordUtil.h"
#include "constraints/PairConnectorScript.h"
#include "blocks/KlocekClickScript.h"
#include "blocks/MiniKlocekScript.h"
#include "blocks/NadKlocekScript.h"
#include "constraints/SignPillarScript.h"
#include "cubes/KostkaCornerScript.h"
#include "cubes/KostkaEdgeScript.h"
#include "cubes/KostkaScript.h"
#include "cubes/SideScript.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Input.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "flow/GameManagerScript.h"
#include "input/TouchManager.h"
#include "support/BlockFixture.h"
#include "support/ConnectorFixture.h"
#include "support/SignFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using namespace testsupport;

namespace {

constexpr Vec3 kLeftRestSpot{-1.625f, 0, 0};

void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

Vec3 OverLeftWall(BlockScene& s, float up = 0) {
  return s.OnRayOf(s.SideCentre(SideSlot::Left)) + s.camera->GetNode()->Up() * up;
}

void Release(KlocekScript* pressed) {
  pressed->wasClicked = true;
  pressed->ClickUp({0, 0, 0}, false);
}

// Lands a one-block group standing over the left wall.
void Land(BlockScene& s, KlocekScript* k) {
  Release(k);
  s.StepSeconds(1.0f);
  ASSERT_TRUE(k->isOnSide);
}

// --- the grab ---

TEST(KlocekGrab, SnapsTheAnchorAbovePointerThenFollowsThePointer) {
  BlockScene s;
  GroupSpec spec;
  spec.position = s.Staging();
  // Off the group's node, at its depth.
  spec.anchorOffset = s.camera->GetNode()->Right() * 0.3f + s.camera->GetNode()->Up() * 0.2f;
  BuiltGroup g = s.AddGroup(spec);
  s.Finish();
  KlocekScript* k = g.Block();
  Camera* cam = s.camera;
  const Vec3 before = cam->WorldToScreenPoint(g.node->Position());
  const Vec3 press = s.ScreenOf(g.blocks[0].clickNode->Position()) + Vec3{12, -7, 0};

  s.Press(press);
  EXPECT_TRUE(k->IsSnappingToFinger());
  EXPECT_TRUE(k->IsSelected());
  EXPECT_TRUE(s.touch->isDraggingKlocek) << "the relay marks the drag at once";
  EXPECT_EQ(s.CueCount("CLICK"), 1);
  s.Step(3);  // 0.1 s: the 0.07 s snap is over
  EXPECT_FALSE(k->IsSnappingToFinger());
  EXPECT_TRUE(k->IsTouch());
  const Vec3 anchor = cam->WorldToScreenPoint(g.anchor->Position());
  EXPECT_NEAR(anchor.y, press.y + 30, 0.05f) << "the anchor is held 30 pixels above the pointer";
  const Vec3 node = cam->WorldToScreenPoint(g.node->Position());
  EXPECT_NEAR(node.x, before.x, 0.05f) << "the group keeps its screen x";
  EXPECT_NEAR(node.z, before.z - 5, 1e-3f) << "and comes 5 units towards the camera";

  // The drag: the anchor keeps its offset from the pointer, set directly every frame.
  const float dx = anchor.x - press.x;
  const Vec3 to = press + Vec3{150, 80, 0};
  s.MoveTo(to);
  const Vec3 dragged = cam->WorldToScreenPoint(g.anchor->Position());
  EXPECT_NEAR(dragged.x, to.x + dx, 0.05f);
  EXPECT_NEAR(dragged.y, to.y + 30, 0.05f);
}

// A press released during the snap, followed by a press on another group before the snap ends:
// the first group must not start following that second press.
TEST(KlocekGrab, TheSnapEndsIntoTheDragOnlyForThisBlocksOwnPress) {
  BlockScene s;
  // The first group stands over the left wall; its click target sits left of the cube on screen,
  // and its anchor on the click target, so that the snap hardly moves it.
  const Vec3 clickOffset = s.camera->GetNode()->Right() * -4.5f;
  GroupSpec first;
  first.name = "First";
  first.position = OverLeftWall(s);
  first.blocks[0].clickOffset = clickOffset;
  first.anchorOffset = clickOffset;
  BuiltGroup a = s.AddGroup(first);
  GroupSpec second;
  second.name = "Second";
  second.position = s.Staging(2);
  BuiltGroup b = s.AddGroup(second);
  s.Finish();

  s.Press(s.ScreenOf(a.blocks[0].clickNode->Position()));
  ASSERT_TRUE(a.Block()->IsSnappingToFinger());
  s.Release();  // 0.067 s into the snap: the group lands from where it is
  ASSERT_TRUE(a.Block()->IsMovingToSide());
  ASSERT_TRUE(a.Block()->IsSnappingToFinger());
  s.Press(s.ScreenOf(b.blocks[0].clickNode->Position()));  // the first snap ends in this frame
  EXPECT_FALSE(a.Block()->IsSnappingToFinger());
  EXPECT_FALSE(a.Block()->IsTouch()) << "the held press is the second group's";
  EXPECT_TRUE(b.Block()->IsSnappingToFinger());

  const Vec3 firstAt = a.node->Position();
  s.Step(3);
  for (int i = 1; i <= 5; ++i) s.MoveTo(s.ScreenOf(b.blocks[0].clickNode->Position()) + Vec3{20.0f * i, 0, 0});
  ExpectNear(a.node->Position(), firstAt, 1e-5f);
  EXPECT_TRUE(b.Block()->IsTouch());
  s.StepSeconds(1.0f);
  EXPECT_TRUE(a.Block()->isOnSide);
}

TEST(KlocekGrab, AReturnAskedForDuringTheSnapWaitsForItsEndWithTouchesLocked) {
  BlockScene s;
  GroupSpec spec;
  spec.position = s.Staging();
  BuiltGroup g = s.AddGroup(spec);
  s.Finish();
  KlocekScript* k = g.Block();
  const Vec3 home = g.node->Position();
  s.Press(s.ScreenOf(g.blocks[0].clickNode->Position()));
  s.Release();  // over nothing, during the snap
  EXPECT_TRUE(k->revertAfterSnap);
  EXPECT_FALSE(k->isReverting);
  EXPECT_TRUE(s.touch->IsTouchLock());
  s.Step();  // the snap ends and the return starts
  EXPECT_FALSE(k->revertAfterSnap);
  EXPECT_TRUE(k->isReverting);
  EXPECT_FALSE(k->IsTouch());
  s.StepSeconds(0.5f);
  ExpectNear(g.node->Position(), home, 1e-4f);
  EXPECT_FALSE(s.touch->IsTouchLock());
  EXPECT_FALSE(k->isReverting);
  EXPECT_FALSE(k->wasClicked);
}

TEST(KlocekGrab, AShrunkGroupIsMeasuredAtFullSizeAndShrinksBackWhenItReturns) {
  BlockScene s;
  GroupSpec spec;
  spec.position = s.Staging();
  spec.isSmaller = true;
  BuiltGroup g = s.AddGroup(spec);
  s.Finish();
  s.Press(s.ScreenOf(g.blocks[0].clickNode->Position()));
  s.Step(3);
  EXPECT_NEAR(g.node->LocalScale().x, 1.0f, 1e-5f);
  s.Release();
  s.StepSeconds(0.5f);
  EXPECT_NEAR(g.node->LocalScale().x, NadKlocekScript::SMALL_SCALE, 1e-5f);
  EXPECT_TRUE(g.Block()->IsOnStaging());
}

// --- the side test ---

TEST(KlocekSideTest, OnlyTheNearestSideTargetOnTheRayCounts) {
  BlockScene s;
  // A second cube whose left wall lies behind the first cube's top on one camera ray.
  CubeOptions behind;
  behind.name = "Behind";
  behind.localPosition = Vec3{1.5f, 1.5f, 0} + Normalize({1, -1, 1}) * 6.92820323f;  // k = 4 along (1,-1,1)
  BuiltCube other = BuildCube(s.world, behind);
  struct Case {
    const char* what;
    Vec3 over;
    Quat rotation;
    SideScript* expected;
  };
  const Case cases[] = {
      {"the left wall under a block facing it", s.SideCentre(SideSlot::Left), FacingLeftWall(),
       s.cube.Side(SideSlot::Left)},
      {"the top in front of a facing left wall hides it", s.SideCentre(SideSlot::Top), FacingLeftWall(), nullptr},
      {"the top under a block facing it", s.SideCentre(SideSlot::Top), FacingTop(), s.cube.Side(SideSlot::Top)},
      {"a block facing away from the left wall", s.SideCentre(SideSlot::Left), FacingRightWall(), nullptr},
  };
  std::vector<BuiltGroup> groups;
  for (const Case& c : cases) {
    GroupSpec spec;
    spec.position = s.OnRayOf(c.over);
    spec.blocks[0].rotation = c.rotation;
    groups.push_back(s.AddGroup(spec));
  }
  s.Finish();
  for (std::size_t i = 0; i < groups.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    // Both hit orders: the nearest side target decides either way.
    for (bool reversed : {false, true}) {
      s.world.Service<PhysicsWorld>().SetReverseHitOrderForTests(reversed);
      EXPECT_EQ(groups[i].Block()->FindSideToMove({0, 0, 0}), cases[i].expected);
    }
  }
  // The offset moves the tested point: the block over the top, tested as if over the left wall.
  s.world.Service<PhysicsWorld>().SetReverseHitOrderForTests(false);
  EXPECT_EQ(groups[2].Block()->FindSideToMove(s.SideCentre(SideSlot::Left) - s.SideCentre(SideSlot::Top)), nullptr);
  EXPECT_EQ(groups[0].Block()->FindSideToMove(s.SideCentre(SideSlot::Top) - s.SideCentre(SideSlot::Left)), nullptr);
  ASSERT_NE(other.kostka, nullptr);
}

TEST(KlocekSideTest, AxesAreComparedRoundedToOneDecimal) {
  BlockScene s;
  GroupSpec spec;
  spec.position = OverLeftWall(s);
  // 2.5 degrees off the left wall's axis: every component within 0.05 of it.
  spec.blocks[0].rotation = FacingLeftWall() * AngleAxis(2.5f, vec3::up);
  BuiltGroup g = s.AddGroup(spec);
  GroupSpec far = spec;
  far.blocks[0].rotation = FacingLeftWall() * AngleAxis(6.0f, vec3::up);
  BuiltGroup g2 = s.AddGroup(far);
  s.Finish();
  EXPECT_TRUE(g.Block()->IsFacedBy(*s.cube.Side(SideSlot::Left)));
  EXPECT_FALSE(g2.Block()->IsFacedBy(*s.cube.Side(SideSlot::Left)));
}

// --- the placement check ---

TEST(KlocekPlacement, CheckTable) {
  struct Case {
    const char* what;
    // Adds pieces to the block (before it wakes) and around the left wall.
    std::function<void(BlockScene&, BuiltGroup&)> decorate;
    bool refused;
  };
  const Vec3 signSpot{0, 0.6f, 0.6f};
  auto blockSign = [signSpot](BlockScene& s, BuiltGroup& b, EPairType type) {
    SignOptions o;
    o.parent = b.blocks[0].node;
    o.type = type;
    o.position = b.blocks[0].node->Position() + signSpot;
    o.right = {-1, 0, 0};
    o.colliderOn = false;
    BuildCornerSign(s.world, o).corner->GetComponent<BoxCollider>()->SetEnabled(false);
  };
  auto cubeSign = [signSpot](BlockScene& s, EPairType type) {
    SignOptions o;
    o.parent = CornersOf(s.world, s.cube.rotator);
    o.type = type;
    o.position = kLeftRestSpot + signSpot + Vec3{0.125f, 0, 0};
    o.right = {-1, 0, 0};
    BuildCornerSign(s.world, o).corner->GetComponent<BoxCollider>()->SetEnabled(false);
  };
  const std::vector<Case> cases = {
      {"nothing in the way", [](BlockScene&, BuiltGroup&) {}, false},
      {"an edge of the block on an edge already on the seam",
       [](BlockScene& s, BuiltGroup& b) {
         AddEdge(s.world, b.blocks[0].node, b.blocks[0].node->Position());
         AddEdge(s.world, nullptr, kLeftRestSpot);
       },
       true},
      {"the same with the block's edge set never to collide",
       [](BlockScene& s, BuiltGroup& b) {
         AddEdge(s.world, b.blocks[0].node, b.blocks[0].node->Position(), {1, 0, 0}, true);
         AddEdge(s.world, nullptr, kLeftRestSpot);
       },
       false},
      {"a block sign facing a cube sign of its type",
       [&](BlockScene& s, BuiltGroup& b) {
         blockSign(s, b, EPairType::SPHERE);
         cubeSign(s, EPairType::SPHERE);
       },
       false},
      {"a block sign facing no sign", [&](BlockScene& s, BuiltGroup& b) { blockSign(s, b, EPairType::SPHERE); },
       true},
      {"a block sign facing a cube sign of another type",
       [&](BlockScene& s, BuiltGroup& b) {
         blockSign(s, b, EPairType::SPHERE);
         cubeSign(s, EPairType::CUBE);
       },
       true},
      {"a plain corner of the group over a cube sign",
       [&](BlockScene& s, BuiltGroup& b) {
         BuildPlainCorner(s.world, b.blocks[0].node->Position() + signSpot, false, b.blocks[0].node)
             ->GetNode()->GetComponent<BoxCollider>()->SetEnabled(false);
         cubeSign(s, EPairType::SPHERE);
       },
       true},
      {"the same corner set never to collide",
       [&](BlockScene& s, BuiltGroup& b) {
         BuildPlainCorner(s.world, b.blocks[0].node->Position() + signSpot, true, b.blocks[0].node)
             ->GetNode()->GetComponent<BoxCollider>()->SetEnabled(false);
         cubeSign(s, EPairType::SPHERE);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockScene s;
    GroupSpec spec;
    spec.position = OverLeftWall(s);
    spec.decorate = [&](BuiltGroup& b) { c.decorate(s, b); };
    BuiltGroup g = s.AddGroup(spec);
    s.Finish();
    KlocekScript* k = g.Block();
    const Vec3 at = k->GetNode()->Position();
    EXPECT_EQ(k->ShouldRevert(s.cube.Side(SideSlot::Left)), c.refused);
    ExpectNear(k->GetNode()->Position(), at, 1e-5f);
    for (auto& sign : k->signPillars) EXPECT_FALSE(sign->collider->Enabled()) << "sign colliders off again";
    for (auto& corner : g.group->corners) EXPECT_FALSE(corner->collider->Enabled()) << "corner colliders off again";
    EXPECT_FALSE(k->isReverting) << "a refusal's return waits";
    s.Step(2);
    EXPECT_EQ(k->isReverting, c.refused);
  }
}

// --- the move ---

TEST(KlocekMove, TwoLegsWithTheTouchLockReleasedAtTheHalfMove) {
  BlockScene s;
  GroupSpec spec;
  spec.position = OverLeftWall(s);
  BuiltGroup g = s.AddGroup(spec);
  s.Finish();
  KlocekScript* k = g.Block();
  SideScript* left = s.cube.Side(SideSlot::Left);
  Release(k);
  EXPECT_TRUE(k->IsMovingToSide());
  EXPECT_FALSE(k->IsOnStaging());
  EXPECT_EQ(k->GetSideKlocekIsOn(), left);
  ASSERT_EQ(left->kloceksOnSide.size(), 1u);
  EXPECT_EQ(k->GetNode()->Parent(), left->GetNode()->Parent()) << "re-parented to the side's parent";
  EXPECT_TRUE(s.touch->IsTouchLock());
  left->SetSelectedKlocek(k);
  EXPECT_FALSE(left->selectedKlocek) << "a block moving onto a side cannot be selected there";
  s.Step(5);  // 0.167 s: the first leg runs
  EXPECT_TRUE(s.touch->IsTouchLock());
  s.Step(2);  // 0.233 s: past the half move, on the second leg from 0.365 in front of the side
  EXPECT_FALSE(s.touch->IsTouchLock());
  EXPECT_TRUE(k->IsMovingToSide());
  EXPECT_FALSE(k->isOnSide);
  const Vec3 onSecondLeg = k->GetNode()->Position();
  EXPECT_GT(onSecondLeg.x, -1.5f - 0.365f);
  EXPECT_LT(onSecondLeg.x, kLeftRestSpot.x - 0.1f);
  EXPECT_NEAR(onSecondLeg.y, 0, 1e-3f);
  EXPECT_NEAR(onSecondLeg.z, 0, 1e-3f);
  s.StepSeconds(0.5f);
  EXPECT_FALSE(k->IsMovingToSide());
  EXPECT_TRUE(k->isOnSide);
  EXPECT_FALSE(k->wasClicked);
  ExpectNear(k->GetNode()->Position(), kLeftRestSpot, 1e-4f);
  EXPECT_EQ(s.gm->HowManyKlockiOnPlaces(), 1);
  EXPECT_TRUE(s.gm->CheckKlockiOnPlaces());
}

TEST(KlocekMove, TheBlockCompletingTheCountGetsTheChordsRoot) {
  struct Case {
    const char* what;
    bool thirdBlockWaits;
    int notesAdvanced;  // notes the chord moved on by, one per block not asking for the root
  };
  const Case cases[] = {{"the group holds every block of the level", false, 1},
                        {"another block still waits in the staging area", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockScene s;
    ChordUtil* chord = s.AddChordUtil();
    GroupSpec spec;
    spec.position = OverLeftWall(s, -0.3f);
    spec.blocks.push_back(BlockSpec{"Second", s.camera->GetNode()->Up() * 0.6f});
    BuiltGroup g = s.AddGroup(spec);
    if (c.thirdBlockWaits) {
      GroupSpec other;
      other.position = s.Staging();
      s.AddGroup(other);
    }
    s.Finish();
    Release(g.Block());
    EXPECT_EQ(chord->currentNoteInChordIndex, c.notesAdvanced);
    const std::vector<std::string> cues = s.Cues();
    ASSERT_EQ(cues.size(), 2u);
    if (!c.thirdBlockWaits) {
      EXPECT_EQ(cues[1], chord->GetRootNoteFromChord());
    }
  }
}

TEST(KlocekMove, ABlockSentToAnotherSideLeavesTheOldSidesListAndSelection) {
  BlockScene s;
  CubeOptions second;
  second.name = "Second";
  second.localPosition = {0, 0, 6.5f};
  BuiltCube other = BuildCube(s.world, second);
  GroupSpec spec;
  spec.position = OverLeftWall(s);
  BuiltGroup g = s.AddGroup(spec);
  s.Finish();
  KlocekScript* k = g.Block();
  Land(s, k);
  SideScript* oldSide = s.cube.Side(SideSlot::Left);
  SideScript* newSide = other.Side(SideSlot::Left);
  oldSide->SetSelectedKlocek(k);
  k->GetNode()->SetPosition(s.OnRayOf(newSide->GetNode()->Position()));
  k->OnMouseUpX({0, 0, 0});
  EXPECT_TRUE(oldSide->kloceksOnSide.empty());
  EXPECT_FALSE(oldSide->selectedKlocek);
  ASSERT_EQ(newSide->kloceksOnSide.size(), 1u);
  EXPECT_EQ(k->GetSideKlocekIsOn(), newSide);
  s.StepSeconds(1.0f);
  ExpectNear(k->GetNode()->Position(), newSide->GetNode()->Position() + Vec3{-0.125f, 0, 0}, 1e-4f);
}

TEST(KlocekMove, LandingConnectsTheBlocksConnectorsAndAReturnBreaksThem) {
  BlockScene s;
  // A second cube with a connector on its left wall, looking out of it.
  CubeOptions second;
  second.name = "Second";
  second.localPosition = {0, 0, 6.5f};
  second.activate = false;
  BuiltCube other = BuildCube(s.world, second);
  const Vec3 offset{0, 0.8f, 0.8f};
  ConnectorOptions onCube;
  onCube.name = "CubeConnector";
  onCube.parent = other.rotator;
  onCube.position = Vec3{-1.5f, 0, 0} + offset;
  onCube.rotation = FromToRotation(vec3::up, {-1, 0, 0});
  BuiltConnector cubeConnector = BuildConnector(s.world, onCube);
  other.node->SetActive(true);
  SideScript* wall = other.Side(SideSlot::Left);
  // The block's connector looks back at it from where the block comes to rest.
  GroupSpec spec;
  spec.position = s.OnRayOf(wall->GetNode()->Position());
  BuiltConnector blockConnector;
  spec.decorate = [&](BuiltGroup& b) {
    ConnectorOptions onBlock;
    onBlock.name = "BlockConnector";
    onBlock.parent = b.blocks[0].node;
    blockConnector = BuildConnector(s.world, onBlock);
    blockConnector.node->SetPositionAndRotation(spec.position + offset, FromToRotation(vec3::up, {1, 0, 0}));
  };
  BuiltGroup g = s.AddGroup(spec);
  AddConnectionBarTemplate(s.world);
  s.Finish();
  cubeConnector.connector->Init();
  blockConnector.connector->Init();
  KlocekScript* k = g.Block();
  ASSERT_EQ(k->pairConnectors.size(), 1u);

  Land(s, k);
  ASSERT_EQ(k->GetSideKlocekIsOn(), wall);
  EXPECT_TRUE(blockConnector.connector->IsSolved()) << "tested when the move completes";
  EXPECT_TRUE(cubeConnector.connector->IsSolved());

  k->RevertPosition();
  s.StepSeconds(0.6f);
  ASSERT_TRUE(k->IsOnStaging());
  EXPECT_FALSE(blockConnector.connector->IsSolved()) << "re-tested when the return ends";
  EXPECT_FALSE(cubeConnector.connector->IsSolved());

  // A grab switches the block's connectors off, so the connections it made break at once.
  EXPECT_TRUE(blockConnector.connector->collider->Enabled());
  k->ClickDown(false);
  EXPECT_FALSE(blockConnector.connector->collider->Enabled());
}

// --- lifting through side taps ---

TEST(KlocekLift, TapsOnASideCycleThroughItsBlocks) {
  BlockScene s;
  std::vector<BuiltGroup> groups;
  for (int i = 0; i < 3; ++i) {
    GroupSpec spec;
    spec.name = "Group" + std::to_string(i);
    spec.position = OverLeftWall(s, 0.4f * (i - 1));
    groups.push_back(s.AddGroup(spec));
  }
  s.Finish();
  for (auto& g : groups) Land(s, g.Block());
  SideScript* left = s.cube.Side(SideSlot::Left);
  ASSERT_EQ(left->kloceksOnSide.size(), 3u);

  auto lifted = [&] {
    std::vector<bool> out;
    for (auto& g : groups) out.push_back(g.Block()->IsSelected());
    return out;
  };
  const std::vector<std::vector<bool>> afterEachTap = {
      {true, false, false}, {false, true, false}, {false, false, true}, {false, false, false}, {true, false, false}};
  for (std::size_t tap = 0; tap < afterEachTap.size(); ++tap) {
    SCOPED_TRACE("tap " + std::to_string(tap + 1));
    left->OnClickConfirmed(false);
    s.StepSeconds(0.3f);
    EXPECT_EQ(lifted(), afterEachTap[tap]);
  }
  EXPECT_EQ(left->selectedKlocek.Get(), groups[0].Block());
}

TEST(KlocekLift, SignsShowWhileLiftedAndHideWhenTheDropEnds) {
  BlockScene s;
  GroupSpec spec;
  spec.position = OverLeftWall(s);
  MeshRenderer* signMesh = nullptr;
  spec.decorate = [&](BuiltGroup& b) {
    SignOptions o;
    o.parent = CornersOf(s.world, b.blocks[0].node);  // sign / corner / corners / block
    o.position = b.blocks[0].node->Position() + Vec3{0, 0.6f, 0.6f};
    o.right = {-1, 0, 0};
    o.colliderOn = false;
    BuiltSign sign = BuildCornerSign(s.world, o);
    sign.corner->GetComponent<BoxCollider>()->SetEnabled(false);
    signMesh = sign.mesh;
    SignOptions c = o;
    c.parent = CornersOf(s.world, s.cube.rotator);
    c.position = kLeftRestSpot + Vec3{0.125f, 0.6f, 0.6f};
    c.colliderOn = true;
    BuildCornerSign(s.world, c).corner->GetComponent<BoxCollider>()->SetEnabled(false);
  };
  BuiltGroup g = s.AddGroup(spec);
  s.Finish();
  KlocekScript* k = g.Block();
  Land(s, k);
  s.StepSeconds(3.0f);  // the pairing ends and hides the landed block's sign
  ASSERT_FALSE(signMesh->Enabled());
  k->SetLifted(true, false);
  EXPECT_TRUE(signMesh->Enabled());
  EXPECT_EQ(s.CueCount("LIFT_UP"), 1);
  s.StepSeconds(0.3f);
  k->SetLifted(false, false);
  EXPECT_EQ(s.CueCount("LIFT_DOWN"), 1);
  EXPECT_TRUE(signMesh->Enabled()) << "until the drop ends";
  s.StepSeconds(0.3f);
  EXPECT_FALSE(signMesh->Enabled());
}

TEST(KlocekLift, ABlockLiftedOnASideLetsADragOfAThirdOfTheThresholdTurnTheCube) {
  for (const bool lifted : {false, true}) {
    SCOPED_TRACE(lifted ? "a block lifted on the side" : "no block lifted");
    BlockScene s;
    GroupSpec spec;
    spec.position = OverLeftWall(s);
    BuiltGroup g = s.AddGroup(spec);
    s.Finish();
    Land(s, g.Block());
    if (lifted) {
      g.Block()->SetLifted(true, false);
      s.StepSeconds(0.3f);
    }
    SideScript* left = s.cube.Side(SideSlot::Left);
    auto* pointer = s.world.Service<Input>().Scripted();
    pointer->SetPointer(true, {640, 360});
    s.Step();
    left->OnMouseDownX(true);
    pointer->MovePointer({640 + 0.02f * 1280, 360});  // half the rotation threshold, in viewport units
    s.Step();
    EXPECT_EQ(left->isRotating, lifted);
  }
}

// --- the ways back ---

TEST(KlocekRevert, TheRevertButtonSinksTheLiftedGroupPausesAndSendsItHome) {
  BlockScene s;
  GroupSpec spec;
  spec.position = OverLeftWall(s);
  BuiltGroup g = s.AddGroup(spec);
  s.Finish();
  KlocekScript* k = g.Block();
  const Vec3 home = g.node->Position();
  const Quat rotation = k->GetNode()->Rotation();
  Land(s, k);
  k->SetLifted(true, false);
  s.StepSeconds(0.3f);
  ASSERT_TRUE(g.group->IsLifted());
  ASSERT_EQ(s.gm->GetSelectedKloceksOnKostka().size(), 1u);

  s.gm->GetSelectedKloceksOnKostka()[0]->RevertByButton();
  EXPECT_EQ(k->GetNode()->Parent(), g.node) << "gathered under the group first";
  EXPECT_TRUE(k->revertAfterSnap);
  EXPECT_FALSE(k->IsSelected());
  s.Step(2);  // 0.067 s: sinking back, the pause still running
  EXPECT_FALSE(k->isReverting);
  s.Step(2);
  EXPECT_TRUE(k->isReverting) << "the pause ended into the return";
  EXPECT_TRUE(s.touch->IsTouchLock());
  s.StepSeconds(0.6f);
  ExpectNear(g.node->Position(), home, 1e-4f);
  EXPECT_LT(AngleBetween(k->GetNode()->Rotation(), rotation), 0.01f);
  EXPECT_TRUE(k->IsOnStaging());
  EXPECT_FALSE(k->isOnSide);
  EXPECT_FALSE(k->GetSideKlocekIsOn());
  EXPECT_TRUE(s.cube.Side(SideSlot::Left)->kloceksOnSide.empty());
  EXPECT_TRUE(s.gm->GetSelectedKloceksOnKostka().empty());
  EXPECT_FALSE(g.group->IsLifted());
  EXPECT_FALSE(s.touch->IsTouchLock());
  EXPECT_FALSE(s.gm->CheckKlockiOnPlaces());
}

TEST(KlocekRevert, AReturnCompletesTheBlocksRunningTweensAndCancelsTheGroups) {
  BlockScene s;
  GroupSpec spec;
  spec.position = OverLeftWall(s);
  BuiltGroup g = s.AddGroup(spec);
  s.Finish();
  KlocekScript* k = g.Block();
  Land(s, k);
  k->SetLifted(true, false);
  s.Step();
  ASSERT_TRUE(k->IsLifting());
  ASSERT_TRUE(s.touch->isLiftingKlocek);
  const Vec3 home = g.node->Position();
  const Vec3 far{50, 50, 50};
  TweenPosition(s.world.Tweens(), g.node, far, 1.0f);
  const Vec3 liftEnd = kLeftRestSpot + Vec3{-0.25f, 0, 0};
  k->RevertPosition();
  EXPECT_FALSE(k->IsLifting()) << "the lift jumped to its end and completed";
  EXPECT_FALSE(s.touch->isLiftingKlocek);
  ExpectNear(k->GetNode()->Position(), liftEnd, 1e-4f);
  ExpectNear(g.node->Position(), home, 1e-4f);  // the group's tween stopped where it was
  EXPECT_TRUE(k->isReverting);
  s.StepSeconds(0.5f);
  ExpectNear(g.node->Position(), home, 1e-4f);
}

TEST(KlocekRevert, TheLevelsRevertOfAllBlocksIsStaggeredByRegistryIndex) {
  BlockScene s;
  std::vector<BuiltGroup> groups;
  for (int i = 0; i < 4; ++i) {
    GroupSpec spec;
    spec.name = "Group" + std::to_string(i);
    spec.position = s.Staging(i);
    groups.push_back(s.AddGroup(spec));
  }
  s.Finish();
  ASSERT_EQ(s.gm->klocki.size(), 4u);
  // Every block but the registry's second stands outside the staging area.
  for (int i : {0, 2, 3}) s.gm->klocki[i]->isOnStaging = false;
  s.gm->RevertAllKlocki();
  std::vector<float> startedAt(4, -1);
  const float step = 0.005f;
  for (int frame = 1; frame <= 60; ++frame) {
    s.world.Step(step);
    for (int i = 0; i < 4; ++i) {
      if (startedAt[i] < 0 && s.gm->klocki[i]->isReverting) startedAt[i] = frame * step;
    }
  }
  EXPECT_LT(startedAt[1], 0) << "a block in the staging area is skipped";
  ASSERT_GE(startedAt[0], 0);
  EXPECT_NEAR(startedAt[2] - startedAt[0], 0.10f, 0.011f);
  EXPECT_NEAR(startedAt[3] - startedAt[0], 0.15f, 0.011f);
}

// --- the level controller's block operations ---

TEST(KlocekLevel, BlocksOfTheGraphicsDeviceWithBrokenInstancingDrawTheirMeshesAndEdgesWithoutIt) {
  struct Case {
    const char* device;
    bool instancingLeft;
  };
  const Case cases[] = {{"Adreno (TM) 630", false}, {"Adreno (TM) 640", true}, {"llvmpipe", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    BlockScene s;
    s.world.Service<RenderSettings>().graphicsDeviceName = c.device;
    auto material = std::make_shared<Material>("Edge");
    material->enableInstancing = true;
    auto meshMaterial = std::make_shared<Material>("MiniKlocek");
    meshMaterial->enableInstancing = true;
    GroupSpec spec;
    spec.position = s.Staging();
    spec.decorate = [&](BuiltGroup& b) {
      KostkaEdgeScript* edge = AddEdge(s.world, b.blocks[0].node, b.blocks[0].node->Position());
      edge->GetNode()->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
      Node* mesh = s.world.CreateNode("Shape");
      mesh->SetParent(b.blocks[0].node, false);
      mesh->AddComponent<MiniKlocekScript>();
      mesh->AddComponent<MeshRenderer>()->SetSharedMaterial(meshMaterial);
    };
    s.AddGroup(spec);
    s.Finish();
    EXPECT_EQ(material->enableInstancing, c.instancingLeft);
    EXPECT_EQ(meshMaterial->enableInstancing, c.instancingLeft);
  }
}

TEST(KlocekLevel, EmergencyDeselectLowersEveryListedBlockAndLogsEach) {
  BlockScene s;
  GroupSpec spec;
  spec.position = OverLeftWall(s);
  BuiltGroup g = s.AddGroup(spec);
  s.Finish();
  KlocekScript* k = g.Block();
  Land(s, k);
  s.gm->AddSelectedKlocekOnKostka(k);
  s.gm->AddSelectedKlocekOnKostka(k);
  EXPECT_EQ(s.gm->GetSelectedKloceksOnKostka().size(), 2u) << "a block given twice is held twice";
  s.gm->AddSelectedKlocekOnKostka(nullptr);
  EXPECT_TRUE(s.gm->GetSelectedKloceksOnKostka().empty()) << "nothing empties the list";

  k->SetLifted(true, false);
  s.StepSeconds(0.3f);
  ASSERT_EQ(s.gm->GetSelectedKloceksOnKostka().size(), 1u);
  s.gm->AddSelectedKlocekOnKostka(k);
  s.gm->DeselectSelectedKlocekOnKostkasEmergency();
  int lines = 0;
  for (const std::string& line : s.world.LogLines()) lines += line == "DeselectSelectedKlocekOnKostkasEmergency";
  EXPECT_EQ(lines, 2) << "one line per entry";
  EXPECT_FALSE(g.group->IsLifted());
  s.StepSeconds(0.3f);
  ExpectNear(k->GetNode()->Position(), kLeftRestSpot, 1e-4f);
}

}  // namespace
