// Cube turning: the overshoot a cube sets as it wakes, the snap and limit tables, the X mirror of
// the snap, the drag step (travel, smoothing, reversal, cues, pivot sense), quick flicks and the
// collision limits of families.
#include "cubes/KostkaScript.h"

#include "cubes/SideScript.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "flow/GameManagerScript.h"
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

// Signed angle of a rotation about a unit axis, in (-180, 180].
float Twist(Quat q, Vec3 axis) {
  float a = 2.0f * std::atan2(q.x * axis.x + q.y * axis.y + q.z * axis.z, q.w) * kRad2Deg;
  if (a > 180) a -= 360;
  if (a <= -180) a += 360;
  return a;
}

// Drives cubes directly with a scripted pointer. The screen is square so that pixels divide
// into viewport units exactly when the size is a power of two.
struct TurnWorld {
  World world;
  ScriptedInputBackend* pointer = world.Service<Input>().Scripted();
  float size;

  explicit TurnWorld(int screen = 1000) : size(static_cast<float>(screen)) {
    world.Service<Screen>().width = screen;
    world.Service<Screen>().height = screen;
  }
  Vec3 Viewport(Vec2 px) const { return {px.x / size, px.y / size, 0}; }
  // Starts a drag turn with the pointer at `now`, the side having been pressed at `press`.
  void StartDrag(KostkaScript* k, ERotationAxis axis, Vec2 press = {0, 0}, Vec2 now = {0, 0}) {
    pointer->SetPointer(true, now);
    world.Service<Input>().Resample();
    k->UpdateRotation(nullptr, axis, true, Viewport(now), Viewport(press));
  }
  // One frame with the pointer at `px`.
  void MoveTo(Vec2 px) {
    pointer->SetPointer(true, px);
    world.Step(kDt);
  }
  void Release(KostkaScript* k) { k->UpdateRotation(nullptr, ERotationAxis::X_DOWN, false, {}, {}); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kDt);
  }
  std::vector<AudioCall> Plays() {
    std::vector<AudioCall> out;
    for (const AudioCall& c : *world.Service<AudioManager>().Recorded()) {
      if (c.call == "play") out.push_back(c);
    }
    return out;
  }
};

}  // namespace

// Back-eased tweens copy the overshoot current when they are made; the level animator sets 2 and
// every cube sets 0.9 as it wakes, so tweens made after a cube's creation calls ease with 0.9.
TEST(KostkaWake, WakingSetsTheBackEaseOvershootToPointNine) {
  World world;
  world.Tweens().SetBackOvershoot(2.0f);  // the level animator's value
  testsupport::BuiltCube cube = testsupport::BuildCube(world, {.activate = false});
  EXPECT_FLOAT_EQ(world.Tweens().BackOvershoot(), 2.0f) << "a cube that has not woken leaves it alone";
  cube.node->SetActive(true);
  EXPECT_FLOAT_EQ(world.Tweens().BackOvershoot(), 0.9f) << "set in the creation calls, not on the first frame";

  world.Tweens().SetBackOvershoot(2.0f);
  testsupport::BuildCube(world, {.name = "Second"});
  EXPECT_FLOAT_EQ(world.Tweens().BackOvershoot(), 0.9f) << "each cube sets it as it wakes";
}

TEST(KostkaSnap, DetectSnapAngleTable) {
  struct Case {
    float a;
    bool over;
    float expected;
  };
  // A pivot read back a hair below 0 is normalised into [0, 360) first.
  const float justBelowZero = ToEuler360(AngleAxis(-0.003f, vec3::up)).y;
  const std::vector<Case> cases = {
      {0, false, 0},       {0, true, 0},  // exactly 0 never carries on
      {10, false, 0},      {10, true, 90},     {44.9f, false, 0},    {45, false, 90},     {45, true, 90},
      {134.9f, false, 90}, {135, false, 180},  {135, true, 270},     {224.9f, true, 270}, {225, false, 270},
      {314.9f, true, 270}, {315, false, 0},    {315, true, 270},     {350, true, 270},    {359.9f, false, 0},
      {justBelowZero, false, 0},               {justBelowZero, true, 270},
  };
  EXPECT_GT(justBelowZero, 359.0f);
  for (const Case& c : cases) {
    EXPECT_EQ(KostkaScript::DetectSnapAngle(c.a, c.over), c.expected) << c.a << (c.over ? " over" : "");
  }
}

TEST(KostkaLimits, RoundMaxRotationAngleTable) {
  struct Case {
    float in, expected;
  };
  // The sweep feeds 30 * (i - 1) for the first blocked step i = 0 .. 11.
  const std::vector<Case> cases = {
      {-30, 0},  {0, 0},     {30, 0},     {60, 90},   {90, 90},    {120, 90},    {150, 180},  {180, 180},
      {210, 180}, {240, 270}, {270, 270}, {300, 360}, {45, 0},     {45.1f, 90},  {29.96f, 0}, {119.96f, 90},
      {360, 360}, {360.1f, 0}, {kNaN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KostkaScript::RoundMaxRotationAngle(c.in), c.expected) << c.in;
}

// A drag stays inside [-O, M] (or [-M, O] for the axes whose angles run negative), whichever
// way it has reversed: it never jumps across zero to the far limit.
TEST(KostkaLimits, ClampTable) {
  struct Case {
    bool signChanged;
    float m, o;
    bool revert;
    float a, expected;
  };
  const std::vector<Case> cases = {
      // not reversed, M < O
      {false, 90, 180, false, 50, 50},    {false, 90, 180, false, 90, 90},    {false, 90, 180, false, 100, 90},
      {false, 90, 180, false, -100, -100}, {false, 90, 180, false, -200, -180},
      {false, 90, 180, true, 200, 180},   {false, 90, 180, true, 100, 100},   {false, 90, 180, true, 90, 90},
      {false, 90, 180, true, -50, -50},   {false, 90, 180, true, -100, -90},
      // not reversed, M >= O
      {false, 90, 0, false, -10, 0},      {false, 90, 0, false, 50, 50},      {false, 90, 0, false, 100, 90},
      {false, 90, 90, false, 50, 50},     {false, 90, 90, false, -120, -90},
      {false, 90, 0, true, 10, 0},        {false, 90, 0, true, -50, -50},     {false, 90, 0, true, -100, -90},
      // reversed, M < O
      {true, 90, 180, false, 100, 90},    {true, 90, 180, false, -100, -100}, {true, 90, 180, false, -200, -180},
      {true, 90, 180, true, 50, 50},      {true, 90, 180, true, -100, -90},      {true, 90, 180, true, 100, 100},    {true, 90, 180, true, 200, 180},
      // reversed, M >= O
      {true, 90, 0, false, 100, 90},      {true, 90, 0, false, 50, 50},       {true, 90, 0, false, -10, 0},
      {true, 90, 90, false, 50, 50},      {true, 90, 90, false, -100, -90},
      {true, 90, 0, true, -100, -90},     {true, 90, 0, true, -50, -50},      {true, 90, 0, true, 10, 0},
      {true, 90, 0, true, 100, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KostkaScript::ClampToRotationLimits(c.a, c.m, c.o, c.signChanged, c.revert), c.expected)
        << "signChanged " << c.signChanged << " M " << c.m << " O " << c.o << " revert " << c.revert << " A " << c.a;
  }
}

TEST(KostkaSnap, TurnsAboutXLandOnTheQuarterTurnThroughTheMirrorTest) {
  struct Case {
    float turn;  // the pivot's turn about x at the release
    bool singleSwipe;
    float expected;  // the final turn about x
  };
  const std::vector<Case> cases = {
      {100, false, 90.01f}, {130, false, 90.01f}, {170, false, 180.01f}, {190, false, 180.01f},
      {260, false, 270.01f}, {80, false, 90},     {50, false, 90},       {300, false, 270},
      {10, true, 90},
      // Near a quarter turn (in and just outside the read-back's gimbal band).
      {89, false, 90},      {91, false, 90.01f},  {89.5f, false, 90},    {90.6f, false, 90},
      {269.5f, false, 270}, {270.7f, false, 270},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.turn) + (c.singleSwipe ? " single swipe" : ""));
    TurnWorld t;
    auto cube = testsupport::BuildCube(t.world);
    t.Frames(1);
    KostkaScript* k = cube.kostka;
    t.StartDrag(k, ERotationAxis::X_UP);
    ASSERT_TRUE(k->newParent);
    k->newParent->SetLocalRotation(AngleAxis(c.turn, vec3::right));
    k->isSingleSwipe = c.singleSwipe;
    k->wasNoRotationInUpdate = false;
    t.Release(k);
    ASSERT_TRUE(k->isSnapping);

    // 0.3 s, or 0.375 s after a single swipe.
    t.Frames(c.singleSwipe ? 11 : 8);
    EXPECT_TRUE(k->isSnapping);
    t.Frames(2);
    ASSERT_FALSE(k->isSnapping);

    EXPECT_EQ(cube.rotator->Parent(), cube.node);
    EXPECT_FALSE(k->newParent);
    const Quat r = cube.rotator->LocalRotation();
    EXPECT_NEAR(Repeat360(Twist(r, vec3::right)), c.expected, 0.002f);
    EXPECT_LT(AngleBetween(r, AngleAxis(c.expected, vec3::right)), 0.01f);
    const float quarter = std::round(c.expected / 90.0f) * 90.0f;
    EXPECT_LE(std::fabs(Repeat360(Twist(r, vec3::right)) - quarter), 0.02f);
  }
}

TEST(KostkaDrag, FingerTravelAddsToTheTargetAndTheAppliedAngleFollowsIt) {
  struct Case {
    const char* what;
    int frames;  // the 0.1 viewport units of travel split over this many frames
  };
  for (const Case& c : {Case{"in one frame", 1}, Case{"over ten frames", 10}}) {
    SCOPED_TRACE(c.what);
    TurnWorld t;
    auto cube = testsupport::BuildCube(t.world);
    t.Frames(1);
    KostkaScript* k = cube.kostka;
    t.StartDrag(k, ERotationAxis::Y_RIGHT);
    for (int i = 1; i <= c.frames; ++i) t.MoveTo({100.0f * static_cast<float>(i) / static_cast<float>(c.frames), 0});
    EXPECT_NEAR(k->destAngle, 60.0f, 1e-3f);
    EXPECT_LT(k->currentAngle, k->destAngle);
    EXPECT_NEAR(Twist(k->newParent->Rotation(), vec3::up), -k->angle, 1e-3f);
    if (c.frames == 1) {
      // One frame of 1/30 s against the 0.09 s smoothing, then a still frame.
      EXPECT_NEAR(k->currentAngle, 60.0f * kDt / 0.09f, 1e-3f);
      t.Frames(1);
      EXPECT_NEAR(k->currentAngle, 60.0f * kDt / 0.09f + (60.0f - 60.0f * kDt / 0.09f) * kDt / 0.09f, 1e-3f);
    }
    t.Frames(40);
    EXPECT_NEAR(k->currentAngle, 60.0f, 0.01f);
  }
}

TEST(KostkaDrag, TheFingerTurningBackBySixtyDegreesOrMoreReversesTheTurn) {
  struct Case {
    const char* what;
    Vec2 second;  // the second move, pixels on a 1024-pixel screen (the first is (16, 0))
    bool reverses;
  };
  const float c595 = std::cos(59.5f * kDeg2Rad), s595 = std::sin(59.5f * kDeg2Rad);
  const std::vector<Case> cases = {
      {"59.5 degrees", {16 * c595, 16 * s595}, false},
      {"60 degrees", {8, 16 * 0.8660254f}, true},
      {"90 degrees", {0, 16}, true},
      {"straight back", {-16, 0}, true},
      {"straight back by less than 0.005", {-4, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TurnWorld t(1024);
    auto cube = testsupport::BuildCube(t.world);
    t.Frames(1);
    KostkaScript* k = cube.kostka;
    t.StartDrag(k, ERotationAxis::Y_RIGHT);
    t.MoveTo({16, 0});
    // The first moving frame has no earlier movement to compare with.
    EXPECT_TRUE(k->isSingleSwipe);
    const float destBefore = k->destAngle;
    const float currentBefore = k->currentAngle;
    t.MoveTo(Vec2{16, 0} + c.second);
    EXPECT_EQ(k->signChanged, c.reverses);
    EXPECT_EQ(k->changeAngleSign, c.reverses ? -1.0f : 1.0f);
    EXPECT_EQ(k->isSingleSwipe, !c.reverses);
    // A reversal restarts the target from the smoothed angle and turns back from there.
    const float travel = std::hypot(c.second.x, c.second.y) / 1024.0f * k->rotationSpeed;
    EXPECT_NEAR(k->destAngle, c.reverses ? currentBefore - travel : destBefore + travel, 1e-3f);
  }
}

TEST(KostkaDrag, NinetyDegreesOfTravelReplayTheRotateCues) {
  TurnWorld t;
  auto cube = testsupport::BuildCube(t.world);
  t.Frames(1);
  KostkaScript* k = cube.kostka;
  t.StartDrag(k, ERotationAxis::Y_RIGHT);
  ASSERT_EQ(t.Plays().size(), 2u);

  // 0.03 viewport units per frame: 18 degrees of travel each.
  t.MoveTo({30, 0});
  EXPECT_TRUE(k->isFirstRotation);
  t.MoveTo({60, 0});
  EXPECT_FALSE(k->isFirstRotation);  // 30 degrees travelled
  t.MoveTo({90, 0});
  t.MoveTo({120, 0});
  EXPECT_EQ(t.Plays().size(), 2u);
  EXPECT_TRUE(k->isSingleSwipe);
  t.MoveTo({150, 0});
  t.MoveTo({180, 0});

  const auto plays = t.Plays();
  ASSERT_EQ(plays.size(), 4u);
  for (int i : {0, 2}) {
    EXPECT_EQ(plays[i].cue, "ROTATE");
    EXPECT_FLOAT_EQ(plays[i].volume, 1.0f);
    EXPECT_FLOAT_EQ(plays[i].pitch, 0.5f);
    EXPECT_EQ(plays[i + 1].cue, "ROTATE_1");
    EXPECT_FLOAT_EQ(plays[i + 1].volume, 1.0f);
    EXPECT_FLOAT_EQ(plays[i + 1].pitch, 0.7f);
  }
  EXPECT_FALSE(k->isSingleSwipe);
}

TEST(KostkaDrag, ThePivotTurnsInTheSenseOfEachAxis) {
  struct Case {
    ERotationAxis axis;
    Vec3 worldAxis;
    float pivotSign;  // the pivot's turn about worldAxis, relative to |angle|
    float angleSign;
  };
  const std::vector<Case> cases = {
      {ERotationAxis::Y_RIGHT, vec3::up, -1, 1},      {ERotationAxis::Y_LEFT, vec3::up, 1, -1},
      {ERotationAxis::X_UP, vec3::right, 1, 1},       {ERotationAxis::X_DOWN, vec3::right, -1, -1},
      {ERotationAxis::Z_UP, vec3::forward, -1, 1},    {ERotationAxis::Z_DOWN, vec3::forward, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.axis));
    TurnWorld t;
    auto cube = testsupport::BuildCube(t.world);
    t.Frames(1);
    KostkaScript* k = cube.kostka;
    t.StartDrag(k, c.axis);
    t.MoveTo({50, 0});
    const float expected = 30.0f * kDt / 0.09f;
    EXPECT_NEAR(k->angle, c.angleSign * expected, 1e-3f);
    EXPECT_LT(AngleBetween(k->newParent->Rotation(), AngleAxis(c.pivotSign * expected, c.worldAxis)), 1e-3f);
    // The turning node hangs under the pivot and turns with it.
    EXPECT_EQ(cube.rotator->Parent(), k->newParent.Get());
    EXPECT_LT(AngleBetween(cube.rotator->Rotation(), k->newParent->Rotation()), 1e-3f);
  }
}

TEST(KostkaSnap, AQuickFlickTurnsAFullQuarterInItsDirection) {
  struct Case {
    ERotationAxis axis;
    Vec3 worldAxis;
    float expected;  // the final turn about worldAxis
  };
  const std::vector<Case> cases = {
      {ERotationAxis::Y_RIGHT, vec3::up, -90},
      {ERotationAxis::Y_LEFT, vec3::up, 90},
      {ERotationAxis::X_UP, vec3::right, 90},
      {ERotationAxis::Z_DOWN, vec3::forward, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.axis));
    TurnWorld t;
    auto cube = testsupport::BuildCube(t.world);
    testsupport::AddLevelController(t.world);
    t.Frames(1);
    KostkaScript* k = cube.kostka;
    // Pressed at the origin; the drag became a rotation 0.05 away and ended at once.
    t.StartDrag(k, c.axis, {0, 0}, {50, 0});
    EXPECT_TRUE(k->wasNoRotationInUpdate);
    t.Release(k);
    EXPECT_NEAR(std::fabs(k->angle), 2.0f, 1e-6f);
    t.Frames(13);
    ASSERT_FALSE(k->isSnapping);
    EXPECT_NEAR(Twist(cube.rotator->LocalRotation(), c.worldAxis), c.expected, 0.01f);
    EXPECT_TRUE(k->isSingleSwipe);  // reset for the next turn
    EXPECT_EQ(k->changeAngleSign, 1.0f);
  }
}

TEST(KostkaSnap, SidesFaceTheirNewWallsAfterTheSnap) {
  TurnWorld t;
  auto cube = testsupport::BuildCube(t.world);
  testsupport::AddLevelController(t.world);
  t.Frames(1);
  t.StartDrag(cube.kostka, ERotationAxis::Y_RIGHT);
  t.MoveTo({120, 0});
  t.Frames(20);
  t.Release(cube.kostka);
  t.Frames(12);
  ASSERT_FALSE(cube.kostka->isSnapping);
  // A turn to the right about up carries the left wall's side onto the right wall.
  EXPECT_EQ(cube.Side(SideSlot::Left)->facingDirection, EDirection::Z_BACK);
  EXPECT_EQ(cube.Side(SideSlot::BehindRight)->facingDirection, EDirection::X_BACK);
  EXPECT_EQ(cube.Side(SideSlot::Top)->facingDirection, EDirection::Y_FRONT);
  EXPECT_EQ(cube.Side(SideSlot::Right)->facingDirection, EDirection::BEHIND);
}

namespace {

// A family head at the origin with two members hanging on its turning node: A on the +x place and
// B on the place diagonally behind the head, so that A turning right about up meets B's body
// between 90 and 120 degrees, and turning left meets it between 150 and 180.
struct Family {
  testsupport::BuiltCube head, a, b;
  explicit Family(World& w) {
    head = testsupport::BuildCube(w, {.name = "Head", .isSuperParent = true, .activate = false});
    const float l = testsupport::kCubeLength;
    a = testsupport::BuildCube(w, {.name = "A", .parent = head.rotator, .localPosition = {l, 0, 0}});
    b = testsupport::BuildCube(w, {.name = "B", .parent = head.rotator, .localPosition = {-l, 0, l}});
    head.node->SetActive(true);
  }
};

}  // namespace

TEST(KostkaFamily, AMemberStopsAtItsCollisionLimitAndTheFamilyWaitsForItsSnap) {
  TurnWorld t;
  Family f(t.world);
  testsupport::AddLevelController(t.world);
  t.Frames(1);
  ASSERT_EQ(f.head.kostka->kostkas.size(), 3u);
  EXPECT_EQ(f.a.kostka->GetParentKostka(), f.head.kostka);
  EXPECT_EQ(f.head.kostka->GetParentKostka(), f.head.kostka);

  KostkaScript* a = f.a.kostka;
  t.StartDrag(a, ERotationAxis::Y_RIGHT);
  EXPECT_EQ(a->maxRotationAngle, 90.0f);
  EXPECT_EQ(a->maxRotationAngleOpposite, 180.0f);
  EXPECT_FALSE(a->revertRotationDetectionSigns);

  // 300 degrees of finger travel: the target follows the finger, the pivot stops at 90.
  for (int i = 1; i <= 10; ++i) t.MoveTo({50.0f * static_cast<float>(i), 0});
  t.Frames(20);
  EXPECT_NEAR(a->destAngle, 300.0f, 0.01f);
  EXPECT_EQ(a->angle, 90.0f);
  EXPECT_NEAR(Twist(a->newParent->Rotation(), vec3::up), -90.0f, 1e-3f);

  t.Release(a);
  ASSERT_TRUE(a->isSnapping);
  // While A snaps its family refuses new turns and presses.
  t.StartDrag(f.b.kostka, ERotationAxis::Y_LEFT);
  EXPECT_FALSE(f.b.kostka->IsRotating());
  EXPECT_FALSE(f.b.kostka->newParent);
  f.b.Side(SideSlot::Left)->OnMouseDownX(true);
  EXPECT_FALSE(f.b.Side(SideSlot::Left)->isTouch);

  t.Frames(12);
  ASSERT_FALSE(a->isSnapping);
  EXPECT_NEAR(Twist(f.a.rotator->LocalRotation(), vec3::up), -90.0f, 0.01f);
  t.StartDrag(f.b.kostka, ERotationAxis::Y_LEFT);
  EXPECT_TRUE(f.b.kostka->IsRotating());
  EXPECT_TRUE(f.b.kostka->revertRotationDetectionSigns);
}

TEST(KostkaFamily, SweepLimitsByAxisAndWithCollisionsSwitchedOff) {
  struct Case {
    bool disableCollisions;
    ERotationAxis axis;
    float m, o;
  };
  const std::vector<Case> cases = {
      {false, ERotationAxis::Y_RIGHT, 90, 180},
      {false, ERotationAxis::Y_LEFT, 180, 90},
      {true, ERotationAxis::Y_RIGHT, 360, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.axis)) + (c.disableCollisions ? " collisions off" : ""));
    TurnWorld t;
    Family f(t.world);
    testsupport::AddLevelController(t.world, {.isDisableCollisions = c.disableCollisions});
    t.Frames(1);
    EXPECT_EQ(f.head.kostka->DetectRotationCollisionInDirectionParentKostka(c.axis, f.a.kostka), c.m);
    // B hangs far enough out that nothing lies on its circles.
    EXPECT_EQ(f.head.kostka->DetectRotationCollisionInDirectionParentKostka(c.axis, f.b.kostka), 360.0f);
    t.StartDrag(f.a.kostka, c.axis);
    EXPECT_EQ(f.a.kostka->maxRotationAngle, c.m);
    EXPECT_EQ(f.a.kostka->maxRotationAngleOpposite, c.o);
  }
}

TEST(KostkaDrag, ACubeWithRotationDisabledNeverTurns) {
  TurnWorld t;
  auto cube = testsupport::BuildCube(t.world, {.disableRotation = true});
  t.Frames(1);
  t.StartDrag(cube.kostka, ERotationAxis::Y_RIGHT);
  EXPECT_FALSE(cube.kostka->IsRotating());
  EXPECT_FALSE(cube.kostka->newParent);
  EXPECT_TRUE(t.Plays().empty());
}

TEST(KostkaSnap, TurnsAboutYAndZSnapFromTheirNormalisedReadBack) {
  struct Case {
    ERotationAxis axis;
    Vec3 worldAxis;
    float turn;  // the pivot's turn about worldAxis at the release
    bool singleSwipe;
    float expected;  // the final turn, in [0, 360)
  };
  const std::vector<Case> cases = {
      {ERotationAxis::Y_RIGHT, vec3::up, 10, true, 90},
      {ERotationAxis::Y_RIGHT, vec3::up, 10, false, 0},
      {ERotationAxis::Y_LEFT, vec3::up, 350, true, 270},
      {ERotationAxis::Y_LEFT, vec3::up, 190, false, 180},
      // A read-back a hair below 0 counts as just below 360.
      {ERotationAxis::Y_LEFT, vec3::up, -0.003f, true, 270},
      {ERotationAxis::Y_LEFT, vec3::up, -0.003f, false, 0},
      {ERotationAxis::Z_UP, vec3::forward, 100, false, 90},
      {ERotationAxis::Z_DOWN, vec3::forward, 230, false, 270},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.axis)) + " " + std::to_string(c.turn) + (c.singleSwipe ? " single swipe" : ""));
    TurnWorld t;
    auto cube = testsupport::BuildCube(t.world);
    t.Frames(1);
    KostkaScript* k = cube.kostka;
    t.StartDrag(k, c.axis);
    k->newParent->SetLocalRotation(AngleAxis(c.turn, c.worldAxis));
    k->isSingleSwipe = c.singleSwipe;
    k->wasNoRotationInUpdate = false;
    t.Release(k);
    t.Frames(13);
    ASSERT_FALSE(k->isSnapping);
    const Quat r = cube.rotator->LocalRotation();
    EXPECT_LT(AngleBetween(r, AngleAxis(c.expected, c.worldAxis)), 0.01f);
  }
}

TEST(KostkaFamily, BodiesOfCubesHangingDirectlyOnTheHeadDoNotBlock) {
  struct Case {
    bool onHeadNode;  // C hangs on the head's own node instead of its turning node
    float expected;
  };
  // C sits a quarter turn from A in the sense of Y_LEFT, so A's sweep meets it between 60 and 90.
  for (const Case& c : {Case{false, 0}, Case{true, 360}}) {
    SCOPED_TRACE(c.onHeadNode ? "on the head's node" : "on the head's turning node");
    TurnWorld t;
    auto head = testsupport::BuildCube(t.world, {.name = "Head", .isSuperParent = true, .activate = false});
    const float l = testsupport::kCubeLength;
    auto a = testsupport::BuildCube(t.world, {.name = "A", .parent = head.rotator, .localPosition = {l, 0, 0}});
    testsupport::BuildCube(t.world, {.name = "C", .parent = c.onHeadNode ? head.node : head.rotator,
                                     .localPosition = {0, 0, -l}});
    head.node->SetActive(true);
    t.Frames(1);
    EXPECT_EQ(head.kostka->DetectRotationCollisionInDirectionParentKostka(ERotationAxis::Y_LEFT, a.kostka),
              c.expected);
  }
}
