// The press relay of blocks and the dispatcher's block paths: which target a press on a block
// reaches, the staging press that passes the touch lock, the relay's ignore rules, the pillar
// block lifted by a press near its group's edge, and the targets that stay pressable.
#include "blocks/KlocekClickScript.h"

#include "blocks/KlocekScript.h"
#include "blocks/NadKlocekScript.h"
#include "cubes/KostkaEdgeScript.h"
#include "cubes/SideScript.h"
#include "engine/Collider.h"
#include "engine/World.h"
#include "flow/LayersAndTags.h"
#include "input/TouchManager.h"
#include "support/BlockFixture.h"
#include "support/TouchScene.h"
#include "ui/UIScript.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace testsupport;

namespace {

const bool kHitOrders[] = {false, true};

TEST(KlocekClickCreation, TagsItsNodeAndFindsItsBlockAndEdgeTargetsStayOn) {
  BlockScene s;
  GroupSpec spec;
  spec.position = s.Staging();
  KlocekClickScript* onEdge = nullptr;
  spec.decorate = [&](BuiltGroup& b) {
    KostkaEdgeScript* edge = AddEdge(s.world, b.blocks[0].node, b.blocks[0].node->Position());
    edge->GetNode()->GetComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
    onEdge = edge->GetNode()->AddComponent<KlocekClickScript>();
  };
  BuiltGroup g = s.AddGroup(spec);
  s.Finish();
  KlocekClickScript* plain = g.blocks[0].click;
  EXPECT_EQ(g.blocks[0].clickNode->Tag(), LayersAndTags::Tag::KLOCEK_CLICK);
  EXPECT_EQ(plain->klocekParent.Get(), g.Block());
  EXPECT_TRUE(plain->canDisableCollider);
  EXPECT_EQ(onEdge->klocekParent.Get(), g.Block()) << "found from the edge's parent";
  EXPECT_FALSE(onEdge->canDisableCollider);
  ASSERT_EQ(g.Block()->clickScripts.size(), 2u);

  g.Block()->SetTouchEnabled(false);
  EXPECT_FALSE(plain->collider->Enabled());
  EXPECT_TRUE(onEdge->collider->Enabled()) << "a target on an edge piece is never switched off";
  EXPECT_TRUE(plain->Enabled()) << "the component itself stays on";
  g.Block()->SetTouchEnabled(true);
  EXPECT_TRUE(plain->collider->Enabled());
}

TEST(KlocekClickDispatch, ABlockWinsAnExactScreenDistanceTieWithASideInEitherHitOrder) {
  struct Case {
    const char* what;
    float blockZ;  // the block's click target, the side's press collider being at z = 0
    bool blockWins;
  };
  const Case cases[] = {{"the same screen distance", 0, true}, {"the block one unit deeper", 1, false}};
  for (const Case& c : cases) {
    for (bool reversed : kHitOrders) {
      SCOPED_TRACE(std::string(c.what) + (reversed ? ", reversed hits" : ""));
      TouchScene ts;
      TouchScene::Side side = ts.AddSide("Side", {0, 0, 0}, /*withTarget=*/false);
      GroupSpec spec;
      spec.position = {0, 0, c.blockZ};
      BuiltGroup g = BuildGroup(ts.world, spec);
      ts.ReverseHitOrder(reversed);
      ts.Press();
      EXPECT_EQ(side.press->downs, c.blockWins ? 0 : 1);
      EXPECT_EQ(g.Block()->IsSnappingToFinger(), c.blockWins);
      EXPECT_EQ(ts.touch->clickedSide.Get() == g.blocks[0].click, c.blockWins);
    }
  }
}

TEST(KlocekClickDispatch, AStagingPressPassesTheTouchLockButOnlyForBlocksInTheStagingArea) {
  struct Case {
    const char* what;
    bool onStaging;
    bool grabbed;
  };
  const Case cases[] = {{"a block in the staging area", true, true}, {"a block out of it", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockScene s;
    GroupSpec spec;
    spec.position = s.Staging();
    BuiltGroup g = s.AddGroup(spec);
    s.Finish();
    g.Block()->isOnStaging = c.onStaging;
    s.touch->SetTouchLock(true);
    EXPECT_EQ(s.touch->DetectKlocekOnStagingClick(), false) << "nothing under the pointer yet";
    s.world.Service<Input>().Scripted()->MovePointer(
        {s.ScreenOf(g.blocks[0].clickNode->Position()).x, s.ScreenOf(g.blocks[0].clickNode->Position()).y});
    s.Step();
    EXPECT_EQ(s.touch->DetectKlocekOnStagingClick(), c.onStaging);
    s.Press(s.ScreenOf(g.blocks[0].clickNode->Position()));
    EXPECT_EQ(g.Block()->IsSnappingToFinger(), c.grabbed);
    EXPECT_EQ(s.touch->IsTouchHeld(), c.grabbed) << "a locked press that is not a staging press goes nowhere";
  }
}

TEST(KlocekClickDispatch, ABlockStandingOnASideIsNeverThePressCandidate) {
  for (bool reversed : kHitOrders) {
    SCOPED_TRACE(reversed ? "reversed hits" : "registration order");
    BlockScene s;
    GroupSpec spec;
    spec.position = s.OnRayOf(s.SideCentre(SideSlot::Left));
    // The click target reaches out beside the cube, where no side lies under it.
    spec.blocks[0].clickOffset = s.camera->GetNode()->Right() * -4.0f;
    BuiltGroup g = s.AddGroup(spec);
    s.Finish();
    g.Block()->wasClicked = true;
    g.Block()->ClickUp({0, 0, 0}, false);
    s.StepSeconds(1.0f);
    ASSERT_TRUE(g.Block()->isOnSide);
    s.world.Service<PhysicsWorld>().SetReverseHitOrderForTests(reversed);
    s.Press(s.ScreenOf(g.blocks[0].clickNode->Position()));
    EXPECT_FALSE(s.touch->clickedSide);
    EXPECT_FALSE(s.touch->isDraggingKlocek);
  }
}

TEST(KlocekClickRelay, AnOpenHudMenuRefusesPressesOnBlocks) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "menu open" : "menu closed");
    BlockScene s;
    GroupSpec spec;
    spec.position = s.Staging();
    BuiltGroup g = s.AddGroup(spec);
    s.Finish();
    s.world.CreateNode("HUD")->AddComponent<UIScript>()->isMenuVisible = open;
    g.blocks[0].click->OnClickDown();
    EXPECT_EQ(g.Block()->IsSnappingToFinger(), !open);
    EXPECT_EQ(s.touch->isDraggingKlocek, !open);
  }
}

TEST(KlocekClickRelay, IgnoresPressesWhileItsBlockLiftsAndGrabsOnlyBlocksOffTheSides) {
  BlockScene s;
  GroupSpec staged;
  staged.position = s.Staging();
  BuiltGroup a = s.AddGroup(staged);
  GroupSpec placed;
  placed.position = s.OnRayOf(s.SideCentre(SideSlot::Left));
  BuiltGroup b = s.AddGroup(placed);
  s.Finish();
  b.Block()->wasClicked = true;
  b.Block()->ClickUp({0, 0, 0}, false);
  s.StepSeconds(1.0f);
  ASSERT_TRUE(b.Block()->isOnSide);

  // A block standing on a side is not grabbed, and no drag is marked for it.
  b.blocks[0].click->OnClickDown();
  EXPECT_FALSE(b.Block()->IsSnappingToFinger());
  EXPECT_FALSE(s.touch->isDraggingKlocek);

  // A block that is rising or sinking takes no press.
  a.Block()->isLifting = true;
  a.blocks[0].click->OnClickDown();
  EXPECT_FALSE(a.Block()->IsSnappingToFinger());
  a.Block()->isLifting = false;
  a.blocks[0].click->OnClickDown();
  EXPECT_TRUE(a.Block()->IsSnappingToFinger());
  EXPECT_TRUE(s.touch->isDraggingKlocek);
}

// A pillar block standing on the left wall, with an edge piece in its group.
struct PillarScene {
  BlockScene s;
  BuiltGroup g;
  PillarScene() {
    GroupSpec spec;
    spec.position = s.OnRayOf(s.SideCentre(SideSlot::Left));
    spec.blocks[0].pillarType = EPillarType::LEFT;
    spec.decorate = [this](BuiltGroup& b) {
      AddEdge(s.world, b.blocks[0].node, b.blocks[0].node->Position() + s.camera->GetNode()->Up() * 0.4f);
    };
    g = s.AddGroup(spec);
    s.Finish();
    g.Block()->wasClicked = true;
    g.Block()->ClickUp({0, 0, 0}, false);
    s.StepSeconds(1.0f);
  }
  SideScript* Left() { return s.cube.Side(SideSlot::Left); }
  Vec3 OnBlock() { return s.ScreenOf(g.blocks[0].clickNode->Position()); }
};

TEST(KlocekClickPillar, APressNearThePillarsEdgeLiftsItAndMovingAwayCancelsTheLift) {
  for (const bool moveAway : {false, true}) {
    SCOPED_TRACE(moveAway ? "moved by more than the click threshold" : "released in place");
    PillarScene p;
    KlocekScript* k = p.g.Block();
    ASSERT_TRUE(k->isOnSide);
    ASSERT_EQ(k->GetSideKlocekIsOn(), p.Left());

    p.s.Press(p.OnBlock());
    EXPECT_TRUE(p.s.touch->foundPillarToLift);
    EXPECT_EQ(p.s.touch->klocekFoundToLift.Get(), p.g.blocks[0].click);
    EXPECT_EQ(p.Left()->klocekToLiftByPillar.Get(), k);
    EXPECT_FALSE(k->IsSnappingToFinger()) << "a placed pillar block is not grabbed";
    if (moveAway) {
      p.s.MoveTo(p.OnBlock() + Vec3{0.06f * 1280, 0, 0});
      EXPECT_FALSE(p.s.touch->foundPillarToLift);
      EXPECT_FALSE(p.s.touch->klocekFoundToLift);
    }
    p.s.Release();
    p.s.StepSeconds(0.3f);
    EXPECT_EQ(k->IsSelected(), !moveAway);
    EXPECT_EQ(p.g.group->IsLifted(), !moveAway);
  }
}

TEST(KlocekClickPillar, ItsReleaseTapsItsSideAndTheDragMarkCoolsDownAfterAFixedStep) {
  PillarScene p;
  KlocekScript* k = p.g.Block();
  p.g.blocks[0].click->OnClickDown();
  EXPECT_TRUE(p.s.touch->isDraggingKlocek) << "the side, not the cube, handles this press";
  p.g.blocks[0].click->OnClickUp();
  EXPECT_TRUE(k->IsSelected()) << "the side lifted its block";
  EXPECT_TRUE(p.s.touch->isDraggingKlocek);
  p.s.Step(2);
  EXPECT_FALSE(p.s.touch->isDraggingKlocek);
}

}  // namespace
