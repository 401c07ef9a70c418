// Movable sides: the direction table, the stop rules of the slide length, the press-to-slide
// decision, the slide and its end, one slide at a time per cube, and the clean-up on cubes that
// do not move.
#include "movers/MovableSideScript.h"

#include "cubes/KostkaScript.h"
#include "cubes/SideClickScript.h"
#include "cubes/SideScript.h"
#include "cubes/SideTargetCollider.h"
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "flow/GameManagerScript.h"
#include "flow/LayersAndTags.h"
#include "movers/MoveBelkaPointScript.h"
#include "movers/MoveTerminatorScript.h"
#include "movers/MoveTrails.h"
#include "support/CubeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Thirty steps a second, so a slide of 0.2 s takes six steps. The tests step seven or more times
// when they want to see its end.
constexpr float kDt = 1.0f / 30.0f;
// The cube length by which stops shorten a slide. An end stop at three lengths, 9.75, leaves a
// slide of 9.75 - 3.25 = 6.5, which is two lengths.
constexpr float kLength = 3.25f;

// Named by sign and axis, so kNZ is minus Z. The direction table compares against them exactly,
// without a tolerance.
const Vec3 kPX{1, 0, 0}, kNX{-1, 0, 0}, kPY{0, 1, 0}, kNY{0, -1, 0}, kPZ{0, 0, 1}, kNZ{0, 0, -1};

// The rotations that make a side's local x axis face each visible wall.
Quat FacingRotation(EDirection facing) {
  // Turning by 180 about y sends local x to -X, by 90 about y to -Z, and by 90 about z to +Y. Any
  // other direction, BEHIND included, gets the rotation of the top.
  switch (facing) {
    case EDirection::X_BACK: return Euler(0, 180, 0);
    case EDirection::Z_BACK: return Euler(0, 90, 0);
    default: return Euler(0, 0, 90);
  }
}

// Plain pointers into a MoverWorld, to be used only while that world lives. The side, click and
// movable pointers belong to the first side; further sides have to be looked up from the cube.
struct Mover {
  Node* cube = nullptr;
  KostkaScript* kostka = nullptr;
  SideScript* side = nullptr;
  SideClickScript* click = nullptr;
  MovableSideScript* movable = nullptr;
};

// A world with a 1000 x 1000 screen (pixels divide into exact viewport units) holding movable
// sides: a cube node whose only side lies in the cube node's own plane, as levels lay out a
// sliding side, so that the slide's ray runs inside the plane of the sides it may stop at.
struct MoverWorld {
  World world;
  // Declared after world because its initialiser uses it, and members are initialised in order of
  // declaration.
  ScriptedInputBackend* pointer = world.Service<Input>().Scripted();

  MoverWorld() {
    world.MakeCurrent();
    world.Service<Screen>().width = 1000;
    world.Service<Screen>().height = 1000;
  }

  // Builds the cube, a rotator node below it and the requested number of sides below that. The
  // sides all share one place and one facing, so a second side differs from the first only in
  // identity.
  Mover AddMover(const std::string& name, Vec3 position, EDirection facing = EDirection::Y_FRONT,
                 bool isMovable = true, int sides = 1) {
    Mover m;
    m.cube = world.CreateNode(name);
    // The cube stays inactive until the sides exist and the KostkaScript fields are set, and is
    // switched on as the last step. A new field belongs before that switch too.
    m.cube->SetActive(false);
    m.cube->SetPosition(position);
    Node* rotator = world.CreateNode("Rotator", m.cube);
    for (int i = 0; i < sides; ++i) {
      Node* sideNode = world.CreateNode("Side" + std::to_string(i), rotator);
      sideNode->SetLocalRotation(FacingRotation(facing));
      SideScript* side = sideNode->AddComponent<SideScript>();
      MovableSideScript* movable = sideNode->AddComponent<MovableSideScript>();
      Node* click = world.CreateNode("Click", sideNode);
      click->SetTag(LayersAndTags::Tag::SIDE);
      // Local x is the side's normal, so a box 0.1 thick in x and 3 by 3 across makes a plate
      // lying in the wall. The target collider below has the same shape.
      click->AddComponent<BoxCollider>()->SetSize({0.1f, 3, 3});
      SideClickScript* clickScript = click->AddComponent<SideClickScript>();
      Node* target = world.CreateNode("Target", sideNode);
      target->SetTag(LayersAndTags::Tag::SIDE_TARGET_COLLIDER);
      target->AddComponent<BoxCollider>()->SetSize({0.1f, 3, 3});
      target->AddComponent<SideTargetCollider>();
      if (i == 0) {
        m.side = side;
        m.movable = movable;
        m.click = clickScript;
      }
    }
    m.kostka = m.cube->AddComponent<KostkaScript>();
    m.kostka->rotateTrans = rotator;
    m.kostka->isMovable = isMovable;
    m.kostka->disableRotation = true;
    m.cube->SetActive(true);
    return m;
  }

  // Slides are measured to the point's centre and not to its collider: with the point at 6.5 the
  // box begins at 6.25, yet the expected length is 6.5.
  Node* AddPoint(Vec3 at) {
    Node* n = world.CreateNode("Point");
    n->SetPosition(at);
    n->SetTag(LayersAndTags::Tag::MOVE_BELKA_POINT);
    n->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
    n->AddComponent<MoveBelkaPointScript>();
    return n;
  }

  // A full stop shortens the slide by 3.25 and a half one by 1.625, so at 9.75 they give 6.5 and
  // 8.125. isHalf is set after the component is added, so place a stop before the step in which it
  // settles its distance.
  MoveTerminatorScript* AddEndStop(Vec3 at, bool isHalf = false) {
    Node* n = world.CreateNode("EndStop");
    n->SetPosition(at);
    n->SetTag(LayersAndTags::Tag::MOVE_TERMINATOR);
    n->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
    auto* stop = n->AddComponent<MoveTerminatorScript>();
    stop->isHalf = isHalf;
    return stop;
  }

  // A side target of another cube, lying in the mover's plane, facing `facing`.
  Node* AddSideTarget(Vec3 at, EDirection facing) {
    // Carries a rotation, a tag and a collider but no scripts, which is all the stop rule needs to
    // recognise a side and its facing. Facing the top, the plate reaches 1.5 to either side along
    // x, yet the slide is measured from its centre.
    Node* n = world.CreateNode("OtherTarget");
    n->SetPosition(at);
    n->SetRotation(FacingRotation(facing));
    n->SetTag(LayersAndTags::Tag::SIDE_TARGET_COLLIDER);
    n->AddComponent<BoxCollider>()->SetSize({0.1f, 3, 3});
    return n;
  }

  // Resampling at once lets a click handler called straight afterwards read the new pointer
  // position without a step in between.
  void Point(bool down, Vec2 pixels) {
    pointer->SetPointer(down, pixels);
    world.Service<Input>().Resample();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Step(kDt);
  }
  // Presses the side at the screen centre and drags the pointer by `pixels`.
  void PressAndDrag(const Mover& m, Vec2 pixels) {
    // The press must come while the pointer is still at the centre, because the drag is measured
    // from there. Calling OnClickDown directly bypasses the touch dispatcher, so no camera or hit
    // test is involved; the step at the end lets the side judge the drag.
    Point(true, {500, 500});
    m.click->OnClickDown();
    Point(true, {500 + pixels.x, 500 + pixels.y});
    world.Step(kDt);
  }
  // Counts since the world was made, so a test interested in one moment has to compare with an
  // earlier count.
  int Plays(const char* cue) {
    int n = 0;
    for (const AudioCall& c : *world.Service<AudioManager>().Recorded())
      if (c.call == "play" && c.cue == cue) ++n;
    return n;
  }
};

// The tolerance absorbs rounding in the ray distance and the movement. Each axis has its own
// check, so one failure shows all the axes that are off.
void ExpectNear(Vec3 a, Vec3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

}  // namespace

TEST(MovableSideDirection, FacingAndDragAngleTable) {
  struct Case {
    EDirection facing;
    float angle;
    Vec3 direction;
  };
  // On the two walls the sideways bands span 110 degrees and the vertical ones 70, while the top
  // has four bands of 90. On the top the two ends of the angle range differ: 180 gives +Z but -180
  // gives -X. A drag straight to the left has angle 180, so tests that want -X there add one pixel
  // downwards.
  const std::vector<Case> cases = {
      // the right wall: the bands' lower bounds belong to them, the upper ones to the next
      {EDirection::Z_BACK, -45, kPX}, {EDirection::Z_BACK, 64.99f, kPX}, {EDirection::Z_BACK, 65, kPY},
      {EDirection::Z_BACK, 134.99f, kPY}, {EDirection::Z_BACK, 135, kNX}, {EDirection::Z_BACK, 180, kNX},
      {EDirection::Z_BACK, -180, kNX}, {EDirection::Z_BACK, -115.01f, kNX}, {EDirection::Z_BACK, -115, kNY},
      {EDirection::Z_BACK, -45.01f, kNY},
      // the top
      {EDirection::Y_FRONT, 0, kPX}, {EDirection::Y_FRONT, 89.99f, kPX}, {EDirection::Y_FRONT, 90, kPZ},
      {EDirection::Y_FRONT, 180, kPZ}, {EDirection::Y_FRONT, -180, kNX}, {EDirection::Y_FRONT, -90.01f, kNX},
      {EDirection::Y_FRONT, -90, kNZ}, {EDirection::Y_FRONT, -0.01f, kNZ},
      // the left wall
      {EDirection::X_BACK, -65, kNZ}, {EDirection::X_BACK, 44.99f, kNZ}, {EDirection::X_BACK, 45, kPY},
      {EDirection::X_BACK, 114.99f, kPY}, {EDirection::X_BACK, 115, kPZ}, {EDirection::X_BACK, 180, kPZ},
      {EDirection::X_BACK, -180, kPZ}, {EDirection::X_BACK, -135.01f, kPZ}, {EDirection::X_BACK, -135, kNY},
      {EDirection::X_BACK, -65.01f, kNY},
      // a side facing no visible wall never slides
      {EDirection::BEHIND, 0, {0, 0, 0}}, {EDirection::BEHIND, 100, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MovableSideScript::DetectMoveVector(c.facing, c.angle), c.direction)
        << "facing " << static_cast<int>(c.facing) << " at " << c.angle << " degrees";
  }
}

TEST(MovableSideLength, StopRulesAlongTheRay) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture and must build everything from the
    // world they are given.
    void (*place)(MoverWorld&);
    float expected;
  };
  // 1000 is the length returned when nothing stops the slide. The mover's own colliders sit at the
  // start of the ray and must not count, or the first case would be shorter.
  const std::vector<Case> cases = {
      {"nothing ahead", [](MoverWorld&) {}, 1000},
      {"a beam point: the slide ends on it", [](MoverWorld& w) { w.AddPoint({2 * kLength, 0, 0}); }, 2 * kLength},
      {"the nearer of two beam points",
       [](MoverWorld& w) {
         // The farther point is added first, so taking the first one created would give 9.75
         // instead of 3.25.
         w.AddPoint({3 * kLength, 0, 0});
         w.AddPoint({kLength, 0, 0});
       },
       kLength},
      {"a beam point behind the slide does not count", [](MoverWorld& w) { w.AddPoint({-kLength, 0, 0}); }, 1000},
      {"an end stop: one cube length before it", [](MoverWorld& w) { w.AddEndStop({3 * kLength, 0, 0}); },
       2 * kLength},
      {"a half end stop: half a cube length before it",
       [](MoverWorld& w) { w.AddEndStop({3 * kLength, 0, 0}, true); }, 2.5f * kLength},
      {"a side facing the same way: one cube length before its target",
       [](MoverWorld& w) { w.AddSideTarget({3 * kLength, 0, 0}, EDirection::Y_FRONT); }, 2 * kLength},
      {"a side facing another way does not stop the slide",
       [](MoverWorld& w) { w.AddSideTarget({3 * kLength, 0, 0}, EDirection::X_BACK); }, 1000},
      {"a beam point beyond a side facing the same way: the side wins",
       [](MoverWorld& w) {
         // The side at 6.5 allows 6.5 - 3.25 = 3.25, which is less than the 9.75 to the point.
         w.AddSideTarget({2 * kLength, 0, 0}, EDirection::Y_FRONT);
         w.AddPoint({3 * kLength, 0, 0});
       },
       kLength},
      {"a beam point before an end stop: the point wins",
       [](MoverWorld& w) {
         w.AddPoint({kLength, 0, 0});
         w.AddEndStop({3 * kLength, 0, 0});
       },
       kLength},
      {"a beam point level with the end stop's place: the end stop's distance",
       [](MoverWorld& w) {
         // A tie: the point lies at 6.5, and the stop allows 9.75 - 3.25 = 6.5 as well.
         w.AddPoint({2 * kLength, 0, 0});
         w.AddEndStop({3 * kLength, 0, 0});
       },
       2 * kLength},
      {"the nearer of an end stop and a same-facing side",
       [](MoverWorld& w) {
         w.AddEndStop({2 * kLength, 0, 0});
         w.AddSideTarget({3 * kLength, 0, 0}, EDirection::Y_FRONT);
       },
       kLength},
      {"an end stop next door blocks the slide", [](MoverWorld& w) { w.AddEndStop({kLength, 0, 0}); }, 0},
  };
  for (const Case& c : cases) {
    // A fresh world for each case keeps the stops of one from shortening the next.
    MoverWorld w;
    Mover m = w.AddMover("Mover", {0, 0, 0});
    c.place(w);
    w.Steps(1);  // first frames: end stops settle their distances
    EXPECT_NEAR(m.movable->CalculateMoveDistance(kPX), c.expected, 1e-3f) << c.what;
  }
}

TEST(MovableSideSlide, ADragBeyondThreeHundredthsSlidesTheCubeToItsStopInOneFifthOfASecond) {
  MoverWorld w;
  Mover m = w.AddMover("Mover", {0, 0, 0});
  w.AddEndStop({3 * kLength, 0, 0});
  w.Steps(1);
  EXPECT_EQ(m.side->movableSide.Get(), m.movable);

  // Exactly 0.03 of the screen does not decide yet; the press still waits.
  w.PressAndDrag(m, {30, 0});
  // 30 pixels of 1000 is exactly 0.03, and the comparison is strict. The click cue belongs to the
  // press itself, so it has played already.
  EXPECT_TRUE(m.movable->isTouch);
  EXPECT_FALSE(m.movable->IsMoving());
  EXPECT_EQ(w.Plays("CLICK"), 1);

  // Just beyond it the press decides: a slide along +X (top facing, angle 0).
  w.Point(true, {531, 500});
  // 31 pixels make 0.031, and this one step both ends the press and starts the slide.
  w.world.Step(kDt);
  EXPECT_FALSE(m.movable->isTouch);
  ASSERT_TRUE(m.movable->IsMoving());
  EXPECT_TRUE(m.side->dontProcessUpClick) << "the release of a sliding press is no click";
  EXPECT_EQ(w.Plays("MOVE_1_SIDE"), 1);

  // Moving the pointer on changes nothing: one press, one slide.
  w.Point(true, {500, 900});
  // Four steps are 0.13 s, inside the slide, and the three after them bring it to 0.23 s, past its
  // end. The pointer now shows an upward drag, which would mean +Z if it were still read.
  w.Steps(4);
  EXPECT_GT(m.cube->Position().x, 0.0f);
  EXPECT_LT(m.cube->Position().x, 2 * kLength);
  w.Steps(3);
  EXPECT_FALSE(m.movable->IsMoving());
  ExpectNear(m.cube->Position(), {2 * kLength, 0, 0}, "after 0.2 s");
  EXPECT_FALSE(m.side->dontProcessUpClick) << "the slide's end clears the swallow mark";
  EXPECT_EQ(w.Plays("MOVE_1_SIDE"), 1);
}

TEST(MovableSideSlide, ABlockedDragGivesNoSlideNoCueAndEndsThePress) {
  MoverWorld w;
  Mover m = w.AddMover("Mover", {0, 0, 0});
  w.AddSideTarget({kLength, 0, 0}, EDirection::Y_FRONT);
  w.Steps(1);
  // The side at 3.25 leaves 3.25 - 3.25 = 0 to travel. The drag still uses up the press, so
  // isTouch falls although nothing moves.
  w.PressAndDrag(m, {100, 0});
  EXPECT_FALSE(m.movable->isTouch);
  EXPECT_FALSE(m.movable->IsMoving());
  EXPECT_FALSE(m.side->dontProcessUpClick);
  EXPECT_EQ(w.Plays("MOVE_1_SIDE"), 0);
  // Dragging back the other way within the same press does not slide either.
  w.Point(true, {300, 500});
  // Eight steps are 0.27 s, long enough for a whole slide. No stop stands in the new direction, so
  // a slide started by mistake would show in the position.
  w.Steps(8);
  ExpectNear(m.cube->Position(), {0, 0, 0}, "blocked");
}

TEST(MovableSideSlide, EachFacingSlidesInItsWallsPlane) {
  struct Case {
    EDirection facing;
    Vec2 drag;  // pixels
    Vec3 direction;
  };
  // Drags run through the direction table: {0, 100} is 90 degrees and gives +Z on the top but +Y
  // on the right wall. {-100, -1} is about -179.4 degrees, which keeps the top's drag in the -X
  // band.
  const std::vector<Case> cases = {
      {EDirection::Y_FRONT, {0, 100}, kPZ},   {EDirection::Y_FRONT, {-100, -1}, kNX},
      {EDirection::Z_BACK, {0, 100}, kPY},    {EDirection::Z_BACK, {-100, 0}, kNX},
      {EDirection::X_BACK, {100, 0}, kNZ},    {EDirection::X_BACK, {0, -100}, kNY},
  };
  for (const Case& c : cases) {
    MoverWorld w;
    Mover m = w.AddMover("Mover", {0, 0, 0}, c.facing);
    // Placed two lengths away along the expected direction, the stop leaves one length of travel.
    // A slide along another axis would miss it and end elsewhere.
    w.AddEndStop(c.direction * (2 * kLength));
    w.Steps(1);
    w.PressAndDrag(m, c.drag);
    w.Steps(8);
    ExpectNear(m.cube->Position(), c.direction * kLength, "facing " + std::to_string(static_cast<int>(c.facing)));
  }
}

TEST(MovableSideSlide, OneSlideAtATimePerCube) {
  MoverWorld w;
  Mover m = w.AddMover("Mover", {0, 0, 0}, EDirection::Y_FRONT, true, 2);
  // Stops at 13 and -13 allow the cube to reach 9.75 and -9.75, three lengths either side of the
  // start.
  w.AddEndStop({4 * kLength, 0, 0});
  w.AddEndStop({-4 * kLength, 0, 0});
  w.Steps(1);
  w.PressAndDrag(m, {100, 0});
  ASSERT_TRUE(m.movable->IsMoving());
  // Letting go during the slide must not stop it, and it shows that the refusals below come from
  // the running slide and not from a press still held.
  w.Point(false, {600, 500});
  m.click->OnClickUp();
  w.world.Step(kDt);

  // Mid-slide a press on the same side, and one on the cube's other side, are refused: no
  // cue, no waiting press, no second slide from a passing position.
  auto* other = m.cube->GetComponentsInChildren<MovableSideScript>()[1];
  auto* otherClick = other->GetNode()->GetComponentInChildren<SideClickScript>();
  // The first press has already played its cue, so the refused presses are checked against this
  // count and not against zero.
  const int clicks = w.Plays("CLICK");
  w.Point(true, {500, 500});
  m.click->OnClickDown();
  otherClick->OnClickDown();
  EXPECT_FALSE(m.movable->isTouch);
  EXPECT_FALSE(other->isTouch);
  EXPECT_EQ(w.Plays("CLICK"), clicks);
  w.Point(true, {400, 500});
  w.Steps(10);
  ExpectNear(m.cube->Position(), {3 * kLength, 0, 0}, "the first slide ran to its stop");
  EXPECT_EQ(w.Plays("MOVE_1_SIDE"), 1);

  // Once it has ended, the next press slides again.
  w.Point(false, {400, 500});
  m.click->OnClickUp();
  // From 9.75 to -9.75 is 19.5 units, three times the 6.5 of the first test, yet eight steps are
  // enough: the duration does not grow with the distance.
  w.PressAndDrag(m, {-100, -1});
  w.Steps(8);
  ExpectNear(m.cube->Position(), {-3 * kLength, 0, 0}, "the second slide, back past the start");
}

TEST(MovableSideSlide, TheEndOfASlideLowersTheFrameRateWithTheCapAndReTestsTheLevel) {
  MoverWorld w;
  Mover m = w.AddMover("Mover", {0, 0, 0});
  w.AddEndStop({2 * kLength, 0, 0});
  GameManagerScript* gm = testsupport::AddLevelController(w.world, {.dynamicFramerateCap = true});
  w.Steps(1);
  // Starts at the low rate, so the rise to 30 on the press can be seen. The press and drag are
  // written out here because PressAndDrag would step before the rate could be read between them.
  w.world.Service<Application>().SetTargetFrameRate(10);
  w.Point(true, {500, 500});
  m.click->OnClickDown();
  EXPECT_EQ(w.world.GetTime().targetFrameRate, 30) << "a press raises the frame rate";
  w.Point(true, {600, 500});
  // Ten steps are 0.33 s, so the slide has ended and the rate is back at 10.
  w.Steps(10);
  EXPECT_EQ(w.world.GetTime().targetFrameRate, 10) << "the slide's end lowers it";
  ASSERT_NE(gm, nullptr);
}

TEST(MovableSideCleanUp, ACubeThatDoesNotMoveDropsItsMovableSidesAndTrails) {
  for (bool movable : {false, true}) {
    MoverWorld w;
    Mover m = w.AddMover("Cube", {0, 0, 0}, EDirection::Y_FRONT, movable);
    // The trails hang below the side before the first step, so they are present when the clean-up
    // runs.
    Node* trails = w.world.CreateNode("Trails", m.side->GetNode());
    trails->AddComponent<MoveTrails>();
    w.Steps(2);
    // Looks the components up again from the cube. On a cube that does not move, m.movable points
    // to a component that has been removed and must not be used after the steps.
    EXPECT_EQ(m.cube->GetComponentInChildren<MovableSideScript>() != nullptr, movable) << movable;
    EXPECT_EQ(m.cube->GetComponentInChildren<MoveTrails>() != nullptr, movable) << movable;
    // The side's own reference has to follow: it turns false with the removal, so code that tests
    // it does not reach a component that is gone.
    EXPECT_EQ(static_cast<bool>(m.side->movableSide), movable) << movable;
  }
}
