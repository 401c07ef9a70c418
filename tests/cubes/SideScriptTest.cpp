// Side facing, the rotation-axis tables, the press threshold, visibility and the press target.
#include "cubes/SideScript.h"

#include "cubes/ArrowHelperScript.h"
#include "cubes/ArrowSpriteHelper.h"
#include "cubes/ArrowsHelperGroup.h"
#include "cubes/KostkaScript.h"
#include "cubes/MathHelper.h"
#include "cubes/SideClickScript.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"
#include "presentation/AssetsHolder.h"
#include "support/CubeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace engine;
using testsupport::SideSlot;

namespace {

constexpr float kDt = 1.0f / 30.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The smallest radian angle whose conversion to degrees (x 57.29578 in single precision) reaches
// `deg`: the edge itself where the conversion can hit it, else the first angle past it (115
// degrees, for one, has no radian angle that converts to exactly 115).
float RadAtOrAbove(float deg) {
  if (std::isnan(deg)) return deg;
  float r = deg / kRad2Deg;
  while (r * kRad2Deg < deg) r = std::nextafter(r, 10.0f);
  while (std::nextafter(r, -10.0f) * kRad2Deg >= deg) r = std::nextafter(r, -10.0f);
  return r;
}

// A world with a 1000 x 1000 screen, so that pixel distances divide into exact viewport units.
struct SideWorld {
  World world;
  ScriptedInputBackend* pointer = world.Service<Input>().Scripted();
  SideWorld() {
    world.Service<Screen>().width = 1000;
    world.Service<Screen>().height = 1000;
  }
  void Point(bool down, Vec2 pixels) {
    pointer->SetPointer(down, pixels);
    world.Service<Input>().Resample();
  }
  std::vector<std::string> Cues() {
    std::vector<std::string> out;
    for (const AudioCall& c : *world.Service<AudioManager>().Recorded()) {
      if (c.call == "play") out.push_back(c.cue);
    }
    return out;
  }
};

}  // namespace

TEST(SideFacing, RoundedLocalXAxisAgainstTheWallVectors) {
  struct Case {
    const char* what;
    Quat rotation;
    EDirection facing;
    EDirection behind;  // facingBehindDirection afterwards (starts as Z_BACK)
  };
  const std::vector<Case> cases = {
      {"left wall", Euler(0, 180, 0), EDirection::X_BACK, EDirection::Z_BACK},
      {"right wall", Euler(0, 90, 0), EDirection::Z_BACK, EDirection::Z_BACK},
      {"top", Euler(0, 0, 90), EDirection::Y_FRONT, EDirection::Z_BACK},
      {"a few degrees off the left wall rounds onto it", Euler(0, 180, 0) * AngleAxis(2.5f, vec3::forward),
       EDirection::X_BACK, EDirection::Z_BACK},
      {"away from the left wall", QuatIdentity(), EDirection::BEHIND, EDirection::X_BACK},
      {"a few degrees off (1, 0, 0) still points away from the left wall", AngleAxis(2.5f, vec3::forward),
       EDirection::BEHIND, EDirection::X_BACK},
      {"away from the right wall", Euler(0, -90, 0), EDirection::BEHIND, EDirection::Z_BACK},
      {"bottom", Euler(0, 0, -90), EDirection::BEHIND, EDirection::Y_FRONT},
      {"between walls keeps the last behind direction", AngleAxis(45, vec3::forward), EDirection::BEHIND,
       EDirection::Z_BACK},
  };
  World w;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node* n = w.CreateNode("side");
    n->SetRotation(c.rotation);
    auto* side = n->AddComponent<SideScript>();
    side->facingBehindDirection = EDirection::Z_BACK;
    EXPECT_EQ(side->DetectFacingDirection(), c.facing);
    EXPECT_EQ(side->facingBehindDirection, c.behind);
    const Vec3 rounded = side->currentFacingVector;
    EXPECT_EQ(rounded, MathHelper::RoundVector(n->Right(), 1));
  }
}

TEST(SideFacing, SidesOfAFreshCubeFaceTheirWallsOnTheFirstFrame) {
  World w;
  auto cube = testsupport::BuildCube(w);
  w.Step(kDt);
  EXPECT_EQ(cube.Side(SideSlot::Left)->facingDirection, EDirection::X_BACK);
  EXPECT_EQ(cube.Side(SideSlot::Right)->facingDirection, EDirection::Z_BACK);
  EXPECT_EQ(cube.Side(SideSlot::Top)->facingDirection, EDirection::Y_FRONT);
  for (SideSlot s : {SideSlot::BehindLeft, SideSlot::BehindRight, SideSlot::Bottom}) {
    EXPECT_FALSE(cube.Side(s)->IsActive());
  }
  EXPECT_EQ(cube.Side(SideSlot::BehindLeft)->facingBehindDirection, EDirection::X_BACK);
  EXPECT_EQ(cube.Side(SideSlot::Bottom)->facingBehindDirection, EDirection::Y_FRONT);
  EXPECT_EQ(cube.Side(SideSlot::Left)->GetKostkaParent(), cube.kostka);
  EXPECT_EQ(cube.kostka->sides.size(), 6u);
}

TEST(SideAxis, TablesAtTheirBandEdges) {
  using A = ERotationAxis;
  using D = EDirection;
  enum class Table { LeftRight, Up };
  struct Case {
    bool outer;
    D facing;  // the side's own facing
    Table table;
    float deg;
    D directionIn;
    A expected;
  };
  const std::vector<Case> cases = {
      // Left wall: horizontal band -80..35, up band 35..100, left band from 100 round to -145.
      {false, D::X_BACK, Table::LeftRight, 0, D::X_BACK, A::Y_RIGHT},
      {false, D::X_BACK, Table::LeftRight, 35, D::X_BACK, A::Y_RIGHT},
      {false, D::X_BACK, Table::LeftRight, -80, D::X_BACK, A::Y_RIGHT},
      {false, D::X_BACK, Table::LeftRight, 36, D::X_BACK, A::Z_UP},
      {false, D::X_BACK, Table::LeftRight, 90, D::X_BACK, A::Z_UP},
      {false, D::X_BACK, Table::LeftRight, 99.9f, D::X_BACK, A::Z_UP},
      {false, D::X_BACK, Table::LeftRight, 100, D::X_BACK, A::Y_LEFT},
      {false, D::X_BACK, Table::LeftRight, 180, D::X_BACK, A::Y_LEFT},
      {false, D::X_BACK, Table::LeftRight, -180, D::X_BACK, A::Y_LEFT},
      {false, D::X_BACK, Table::LeftRight, -145.1f, D::X_BACK, A::Y_LEFT},
      {false, D::X_BACK, Table::LeftRight, -145, D::X_BACK, A::Z_DOWN},
      {false, D::X_BACK, Table::LeftRight, -80.1f, D::X_BACK, A::Z_DOWN},
      {false, D::X_BACK, Table::LeftRight, 60, D::Z_BACK, A::X_UP},  // directionIn decides X or Z
      {false, D::X_BACK, Table::LeftRight, kNaN, D::X_BACK, A::Z_UP},
      // Right wall: horizontal band -35..80, up band 80..145.
      {false, D::Z_BACK, Table::LeftRight, -35, D::Z_BACK, A::Y_RIGHT},
      {false, D::Z_BACK, Table::LeftRight, 80, D::Z_BACK, A::Y_RIGHT},
      {false, D::Z_BACK, Table::LeftRight, 80.1f, D::Z_BACK, A::X_UP},
      {false, D::Z_BACK, Table::LeftRight, 144.9f, D::Z_BACK, A::X_UP},
      {false, D::Z_BACK, Table::LeftRight, 145, D::Z_BACK, A::Y_LEFT},
      {false, D::Z_BACK, Table::LeftRight, -100.1f, D::Z_BACK, A::Y_LEFT},
      {false, D::Z_BACK, Table::LeftRight, -100, D::Z_BACK, A::X_DOWN},
      {false, D::Z_BACK, Table::LeftRight, -35.1f, D::Z_BACK, A::X_DOWN},
      {false, D::Z_BACK, Table::LeftRight, 120, D::X_BACK, A::Z_UP},
      // Outer cube: symmetric bands; a side facing away turns the other way.
      {true, D::X_BACK, Table::LeftRight, 65, D::X_BACK, A::Y_RIGHT},
      {true, D::X_BACK, Table::LeftRight, -65, D::X_BACK, A::Y_RIGHT},
      {true, D::X_BACK, Table::LeftRight, 65.1f, D::X_BACK, A::Z_UP},
      {true, D::X_BACK, Table::LeftRight, 115, D::X_BACK, A::Y_LEFT},
      {true, D::X_BACK, Table::LeftRight, -115, D::X_BACK, A::Z_DOWN},
      {true, D::X_BACK, Table::LeftRight, -115.1f, D::X_BACK, A::Y_LEFT},
      {true, D::Z_BACK, Table::LeftRight, 90, D::Z_BACK, A::X_UP},
      {true, D::BEHIND, Table::LeftRight, 0, D::Z_BACK, A::Y_LEFT},
      {true, D::BEHIND, Table::LeftRight, 90, D::Z_BACK, A::X_DOWN},
      {true, D::BEHIND, Table::LeftRight, 180, D::Z_BACK, A::Y_RIGHT},
      {true, D::BEHIND, Table::LeftRight, -90, D::X_BACK, A::Z_UP},
      {true, D::BEHIND, Table::LeftRight, kNaN, D::X_BACK, A::Z_UP},
      // Top: quadrants from 0, 90, -180, -90; exactly 180 falls through.
      {false, D::Y_FRONT, Table::Up, 0, D::Y_FRONT, A::Z_UP},
      {false, D::Y_FRONT, Table::Up, 89.9f, D::Y_FRONT, A::Z_UP},
      {false, D::Y_FRONT, Table::Up, 90, D::Y_FRONT, A::X_UP},
      {false, D::Y_FRONT, Table::Up, 180, D::Y_FRONT, A::Z_UP},
      {false, D::Y_FRONT, Table::Up, -180, D::Y_FRONT, A::Z_DOWN},
      {false, D::Y_FRONT, Table::Up, -90.1f, D::Y_FRONT, A::Z_DOWN},
      {false, D::Y_FRONT, Table::Up, -90, D::Y_FRONT, A::X_DOWN},
      {false, D::Y_FRONT, Table::Up, -0.1f, D::Y_FRONT, A::X_DOWN},
      {true, D::Y_FRONT, Table::Up, 90, D::Y_FRONT, A::X_UP},
      {true, D::BEHIND, Table::Up, 0, D::Y_FRONT, A::Z_DOWN},
      {true, D::BEHIND, Table::Up, 90, D::Y_FRONT, A::X_DOWN},
      {true, D::BEHIND, Table::Up, -180, D::Y_FRONT, A::Z_UP},
      {true, D::BEHIND, Table::Up, -90, D::Y_FRONT, A::X_UP},
      {true, D::BEHIND, Table::Up, 180, D::Y_FRONT, A::Z_UP},
  };

  World w;
  auto inner = testsupport::BuildCube(w, {.name = "Inner"});
  auto outer = testsupport::BuildCube(
      w, {.name = "Outer", .parent = inner.node, .localPosition = {testsupport::kCubeLength, 0, 0}, .isOuterCube = true});
  w.Step(kDt);
  ASSERT_EQ(outer.kostka->GetParentKostka(), inner.kostka);

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.outer ? "outer " : "") + ToString(c.facing) + " at " + std::to_string(c.deg) +
                 " in " + ToString(c.directionIn));
    const float rad = RadAtOrAbove(c.deg);
    SideScript* side = (c.outer ? outer : inner).Side(SideSlot::Left);
    side->facingDirection = c.facing;
    const A got = c.table == Table::Up ? side->DetectRotationAxisUpWall(rad)
                                       : side->DetectRotationAxisLeftRightWall(rad, c.directionIn);
    EXPECT_EQ(got, c.expected) << ToString(got);
  }
}

TEST(SideDrag, ARotationStartsOnlyPastTheThresholdWithTheAxisOfTheDrag) {
  struct Case {
    SideSlot slot;
    Vec2 to;  // pixels; the press is at (0, 0)
    bool rotates;
    ERotationAxis axis;
  };
  const std::vector<Case> cases = {
      {SideSlot::Left, {40, 0}, false, {}},  // exactly the threshold (0.04) is not enough
      {SideSlot::Left, {41, 0}, true, ERotationAxis::Y_RIGHT},
      {SideSlot::Left, {0, 60}, true, ERotationAxis::Z_UP},
      {SideSlot::Right, {0, 60}, true, ERotationAxis::X_UP},
      {SideSlot::Right, {-60, 0}, true, ERotationAxis::Y_LEFT},
      {SideSlot::Top, {50, 50}, true, ERotationAxis::Z_UP},
      {SideSlot::Top, {-50, 50}, true, ERotationAxis::X_UP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.slot)) + " to " + std::to_string(c.to.x) + "," +
                 std::to_string(c.to.y));
    SideWorld s;
    auto cube = testsupport::BuildCube(s.world);
    s.world.Step(kDt);
    SideScript* side = cube.Side(c.slot);

    s.Point(true, {0, 0});
    side->OnMouseDownX(true);
    EXPECT_TRUE(side->isTouch);
    s.pointer->SetPointer(true, c.to);
    s.world.Step(kDt);
    s.world.Step(kDt);

    EXPECT_EQ(side->isRotating, c.rotates);
    EXPECT_EQ(cube.kostka->IsRotating(), c.rotates);
    if (c.rotates) {
      EXPECT_EQ(cube.kostka->detectedRotationAxis, c.axis) << ToString(cube.kostka->detectedRotationAxis);
      EXPECT_TRUE(cube.kostka->newParent);
      EXPECT_EQ(cube.kostka->firstTouchDownPosition, Vec3(0, 0, 0));
    }
    // The release ends the drag and snaps; a press below the threshold is a tap.
    s.Point(false, c.to);
    side->OnMouseUpX(true);
    EXPECT_FALSE(side->isTouch);
    EXPECT_FALSE(side->isRotating);
    EXPECT_FALSE(cube.kostka->IsRotating());
    EXPECT_EQ(cube.kostka->isSnapping, c.rotates);
  }
}

TEST(SideDrag, PressesAreRefusedWhileTheCubeTurnsAndOnSidesFacingAway) {
  SideWorld s;
  auto cube = testsupport::BuildCube(s.world);
  s.world.Step(kDt);
  s.Point(true, {0, 0});

  cube.Side(SideSlot::BehindLeft)->OnMouseDownX(true);
  EXPECT_FALSE(cube.Side(SideSlot::BehindLeft)->isTouch);

  cube.kostka->UpdateRotation(cube.Side(SideSlot::Left), ERotationAxis::Y_RIGHT, true, {}, {});
  ASSERT_TRUE(cube.kostka->IsRotating());
  cube.Side(SideSlot::Right)->OnMouseDownX(true);
  EXPECT_FALSE(cube.Side(SideSlot::Right)->isTouch);
}

TEST(SideDrag, ACubeThatCannotTurnNeitherClicksNorRotates) {
  SideWorld s;
  auto cube = testsupport::BuildCube(s.world, {.disableRotation = true});
  s.world.Step(kDt);
  SideScript* side = cube.Side(SideSlot::Left);
  auto* click = side->GetNode()->GetComponentInChildren<SideClickScript>();
  ASSERT_NE(click, nullptr);
  // The press collider became a thin plate three times the side's size, off the side.
  EXPECT_TRUE(click->isDisabled);
  EXPECT_EQ(click->GetNode()->LocalPosition(), Vec3(0.2f, 0, 0));
  EXPECT_EQ(click->GetNode()->LocalScale(), Vec3(0.1f, 3, 3));

  s.Point(true, {0, 0});
  click->OnClickDown();
  EXPECT_TRUE(side->isTouch);
  s.pointer->SetPointer(true, {200, 0});
  s.world.Step(kDt);
  s.world.Step(kDt);
  EXPECT_FALSE(cube.kostka->IsRotating());
  EXPECT_FALSE(cube.kostka->newParent);
  click->OnClickUp();
  EXPECT_FALSE(side->isTouch);
  for (const std::string& cue : s.Cues()) EXPECT_NE(cue, "CLICK");
}

TEST(SideClick, APressPlaysTheClickAndASwallowedReleaseOnlyClearsItsFlag) {
  SideWorld s;
  auto cube = testsupport::BuildCube(s.world);
  s.world.Step(kDt);
  SideScript* side = cube.Side(SideSlot::Top);
  auto* click = side->GetNode()->GetComponentInChildren<SideClickScript>();
  ASSERT_EQ(click->sideParent.Get(), side);
  EXPECT_EQ(click->GetTransform(), click->GetNode());

  s.Point(true, {0, 0});
  click->OnClickDown();
  EXPECT_TRUE(side->isTouch);
  const auto* calls = s.world.Service<AudioManager>().Recorded();
  ASSERT_EQ(calls->size(), 1u);
  EXPECT_EQ(calls->at(0).cue, "CLICK");
  EXPECT_FLOAT_EQ(calls->at(0).volume, 0.2f);
  EXPECT_FLOAT_EQ(calls->at(0).pitch, 0.5f);

  side->SetDontProcessUpClick(true);
  click->OnClickUp();
  EXPECT_FALSE(side->dontProcessUpClick);
  EXPECT_TRUE(side->isTouch);  // the release was swallowed
  click->OnClickUp();
  EXPECT_FALSE(side->isTouch);
}

TEST(SideVisibility, OnlyTheNearestTargetColliderOnTheCameraRayIsVisible) {
  World w;
  testsupport::AddLevelCamera(w);
  auto cube = testsupport::BuildCube(w);
  w.Step(kDt);
  EXPECT_TRUE(cube.Side(SideSlot::Left)->IsVisible());
  EXPECT_TRUE(cube.Side(SideSlot::Right)->IsVisible());
  EXPECT_TRUE(cube.Side(SideSlot::Top)->IsVisible());
  EXPECT_FALSE(cube.Side(SideSlot::BehindLeft)->IsVisible());
  EXPECT_FALSE(cube.Side(SideSlot::Bottom)->IsVisible());
}

namespace {

// The level's arrow templates: a group with one arrow (on a holder below the root), and a
// highlight sprite.
struct ArrowTemplates {
  Node* group;
  Node* highlight;
  explicit ArrowTemplates(World& w) {
    Scene& prefabs = w.CreateHolderScene("Prefabs");
    group = w.CreateNodeIn(prefabs, "ArrowsHelperGroup");
    group->AddComponent<ArrowsHelperGroup>();
    Node* holder = w.CreateNode("Holder", group);
    w.CreateNode("Arrow", holder)->AddComponent<ArrowHelperScript>();
    highlight = w.CreateNodeIn(prefabs, "TouchHighlight");
    highlight->AddComponent<SpriteRenderer>();
    highlight->AddComponent<ArrowSpriteHelper>();
    auto* assets = w.CreateNode("Assets")->AddComponent<AssetsHolder>();
    assets->arrowsHelperGroupTemplate = group;
    assets->touchHighlightSpriteTemplate = highlight;
  }
};

Vec3 ArrowScale(Node* group) { return group->GetComponentInChildren<ArrowHelperScript>()->GetNode()->LocalScale(); }

}  // namespace

TEST(SideArrows, APressShowsArrowsAndHighlightsEverySideTurningWithIt) {
  struct Case {
    const char* what;
    bool trailer;          // the level shows no hint arrows
    bool memberTurnsWithHead;  // a family member shares the head's turning node
    std::size_t highlights;
  };
  const std::vector<Case> cases = {
      {"a lone cube", false, false, 1},
      {"hint arrows off", true, false, 1},
      {"a member on its own turning node", false, false, 1},
      {"a member turning with the head", false, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SideWorld s;
    ArrowTemplates templates(s.world);
    auto head = testsupport::BuildCube(s.world, {.name = "Head", .isSuperParent = true, .activate = false});
    auto member = testsupport::BuildCube(
        s.world, {.name = "Member", .parent = head.rotator, .localPosition = {testsupport::kCubeLength, 0, 0}});
    if (c.memberTurnsWithHead) member.kostka->rotateTrans = head.rotator;
    head.node->SetActive(true);
    testsupport::AddLevelController(s.world, {.isTrailer2 = c.trailer});
    s.world.Step(kDt);

    SideScript* side = head.Side(SideSlot::Left);
    s.Point(true, {0, 0});
    side->OnMouseDownX(true);
    Node* group = side->arrowsHelperGrouop.Get();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Parent(), side->GetNode());
    EXPECT_LT(Distance(group->Position(), side->GetNode()->Position()), 1e-5f);
    EXPECT_EQ(group->GetComponent<ArrowsHelperGroup>()->originalClickedSide.Get(), side);

    std::vector<Node*> highlights;
    for (std::size_t i = 0; i < group->ChildCount(); ++i) {
      if (group->Child(i)->GetComponent<ArrowSpriteHelper>()) highlights.push_back(group->Child(i));
    }
    ASSERT_EQ(highlights.size(), c.highlights);
    // Each highlight stands 0.3 off its side, along the side's facing.
    EXPECT_LT(Distance(highlights[0]->Position(), side->GetNode()->Position() + Vec3(-0.3f, 0, 0)), 1e-5f);

    s.world.Step(kDt);
    s.world.Step(kDt);
    s.world.Step(kDt);
    s.world.Step(kDt);
    EXPECT_EQ(ArrowScale(group), c.trailer ? vec3::zero : vec3::one);

    // The release hides the group, which removes itself a quarter of a second later.
    side->OnMouseUpX(true);
    EXPECT_FALSE(side->arrowsHelperGrouop);
    Handle<Node> hidden(group);
    for (int i = 0; i < 10; ++i) s.world.Step(kDt);
    EXPECT_FALSE(hidden);
  }
}
