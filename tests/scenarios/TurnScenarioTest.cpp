// Turning cubes end to end: scripted pointer input through the touch dispatcher, the sides and
// the cubes of the shipped levels, judged by the state dump at the end of the run.
#include "scenario/Scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace scenario {
namespace {

constexpr double kPressAt = 0.5;

// A drag on a side: from the side's centre on the screen, `length` viewport units at `theta`
// degrees (0 to the right of the screen, 90 up), over `frames` frames, released one frame later.
json DragEvents(const std::string& side, float theta, float length = 0.12f, int frames = 9) {
  const float rad = theta * 3.14159265f / 180.0f;
  const json offset = {length * std::cos(rad), length * std::sin(rad)};
  return json::array({{{"at", kPressAt},
                       {"drag",
                        {{"from", {{"node", side}}},
                         {"to", {{"node", side}, {"offset", offset}}},
                         {"duration", frames * kStep}}}}});
}

std::string Trace(const ScenarioResult& r) {
  return "exit " + std::to_string(r.exitCode) + ": " + r.err;
}

// The drags of the axis tables. Directions are the eight compass directions of the screen, each
// turned 5 degrees anticlockwise so that none lies on a band boundary. The axis of each row is
// read off the band tables for the side's facing:
//   left wall (X_BACK):  -80..35 Y_RIGHT, 35..100 Z_UP, 100..180 and -180..-145 Y_LEFT, -145..-80 Z_DOWN
//   right wall (Z_BACK): -35..80 Y_RIGHT, 80..145 X_UP, 145..180 and -180..-100 Y_LEFT, -100..-35 X_DOWN
//   top (Y_FRONT):       0..90 Z_UP, 90..180 X_UP, -180..-90 Z_DOWN, -90..0 X_DOWN
//   outer cube, any side: the outward side's facing (here the left wall) with the bands
//                        -65..65 Y_RIGHT, 65..115 Z_UP, 115..180 and -180..-115 Y_LEFT, -115..-65 Z_DOWN
// Every drag travels well under 90 degrees without reversing, so the release carries the turn on
// to the next quarter turn in the drag's sense.
struct DragCase {
  const char* scene;
  const char* side;     // the pressed side (dump path)
  float theta;          // drag direction on the screen, degrees
  const char* axis;     // expected rotation axis
  const char* turning;  // the node that turns (the cube's turning node)
};

constexpr const char* kLeft = "Level/Kostka/Rotator/SideLeft";
constexpr const char* kRight = "Level/Kostka/Rotator/SideRight";
constexpr const char* kTop = "Level/Kostka/Rotator/SideTop";
constexpr const char* kRotator = "Level/Kostka/Rotator";
constexpr const char* kOuterTop = "Level/Kostka/KostkaOuter/Rotator/SideTop";
constexpr const char* kOuterLeft = "Level/Kostka/KostkaOuter/Rotator/SideLeft";
constexpr const char* kOuterRight = "Level/Kostka/KostkaOuter/Rotator/SideRight";
constexpr const char* kOuterRotator = "Level/Kostka/KostkaOuter/Rotator";

const DragCase kDrags[] = {
    {"1a", kLeft, 5, "Y_RIGHT", kRotator},
    {"1a", kLeft, 50, "Z_UP", kRotator},
    {"1a", kLeft, 95, "Z_UP", kRotator},
    {"1a", kLeft, 140, "Y_LEFT", kRotator},
    {"1a", kLeft, -175, "Y_LEFT", kRotator},
    {"1a", kLeft, -130, "Z_DOWN", kRotator},
    {"1a", kLeft, -85, "Z_DOWN", kRotator},
    {"1a", kLeft, -40, "Y_RIGHT", kRotator},

    {"1a", kRight, 5, "Y_RIGHT", kRotator},
    {"1a", kRight, 50, "Y_RIGHT", kRotator},
    {"1a", kRight, 95, "X_UP", kRotator},
    {"1a", kRight, 140, "X_UP", kRotator},
    {"1a", kRight, -175, "Y_LEFT", kRotator},
    {"1a", kRight, -130, "Y_LEFT", kRotator},
    {"1a", kRight, -85, "X_DOWN", kRotator},
    {"1a", kRight, -40, "X_DOWN", kRotator},

    {"1a", kTop, 5, "Z_UP", kRotator},
    {"1a", kTop, 50, "Z_UP", kRotator},
    {"1a", kTop, 95, "X_UP", kRotator},
    {"1a", kTop, 140, "X_UP", kRotator},
    {"1a", kTop, -175, "Z_DOWN", kRotator},
    {"1a", kTop, -130, "Z_DOWN", kRotator},
    {"1a", kTop, -85, "X_DOWN", kRotator},
    {"1a", kTop, -40, "X_DOWN", kRotator},

    // An outer cube takes its axis from the side that points away from its parent cube, whichever
    // side is pressed: a drag to the right on its top turns it about Y (a top alone gives Z_UP).
    {"slice_outer", kOuterTop, 5, "Y_RIGHT", kOuterRotator},
    {"slice_outer", kOuterTop, 95, "Z_UP", kOuterRotator},
    {"slice_outer", kOuterLeft, 50, "Y_RIGHT", kOuterRotator},
    {"slice_outer", kOuterRight, -85, "Z_DOWN", kOuterRotator},

    // Two cubes on one turning node turn together about that node.
    {"slice_shared", "Level/Bar/KostkaA/Rotator/SideRight", 5, "Y_RIGHT", "Level/Bar"},
    {"slice_shared", "Level/Bar/KostkaB/Rotator/SideTop", 95, "X_UP", "Level/Bar"},

    // A family of eight on the head's node turns as one block, whichever member is dragged.
    {"slice_octet", "Level/Head/KostkaG/Rotator/SideTop", 95, "X_UP", "Level/Head"},
    {"slice_octet", "Level/Head/KostkaA/Rotator/SideLeft", -40, "Y_RIGHT", "Level/Head"},
};

TEST(TurnScenario, DragsEndInTheQuarterTurnOfTheirAxisAndRecomputeEveryFacing) {
  for (const DragCase& c : kDrags) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.side + " at " + std::to_string(c.theta) + " degrees");
    const ScenarioResult r = RunEvents(c.scene, DragEvents(c.side, c.theta), 1.8);
    ASSERT_EQ(r.exitCode, 0) << Trace(r);
    const Dump& d = r.dump;
    ASSERT_EQ(d.ActiveScene(), c.scene);

    const std::string sidePath = c.side;
    const std::string cubePath = sidePath.substr(0, sidePath.rfind("/Rotator/"));
    const json* kostka = d.Fields(cubePath, "KostkaScript");
    ASSERT_NE(kostka, nullptr) << cubePath;
    EXPECT_EQ(kostka->at("detectedRotationAxis"), std::string(c.axis));
    EXPECT_FALSE(kostka->at("isRotationDrag").get<bool>());
    EXPECT_FALSE(kostka->at("isSnapping").get<bool>());
    EXPECT_TRUE(kostka->at("newParent").is_null()) << "the pivot outlived the snap";

    // The turning node is back under its own parent, a quarter turn further.
    const json* turning = d.Node(c.turning);
    ASSERT_NE(turning, nullptr) << c.turning;
    EXPECT_LT(AngleBetween(Dump::Rotation(*turning), QuarterTurn(c.axis)), 0.5f);

    // Every side of the level knows where it faces now.
    EXPECT_EQ(StaleFacings(d), std::vector<std::string>{});
  }
}

// The scripts below press at 0.5 s (frame 15) and put one event into each following frame.
constexpr int kPressFrame = 15;

// Run time that ends with the given frame.
double ThroughFrame(int frame) { return (frame + 1) * kStep; }

const json& Kostka(const Dump& d) {
  const json* k = d.Fields("Level/Kostka", "KostkaScript");
  if (!k) throw std::runtime_error("no cube in the dump");
  return *k;
}

engine::Quat RotatorRotation(const Dump& d) {
  const json* n = d.NodeEndingWith("Kostka/Rotator");
  if (!n) throw std::runtime_error("no turning node in the dump");
  return Dump::Rotation(*n);
}

TEST(TurnScenario, TapOnASideClicksAndTurnsNothing) {
  const ScenarioResult r = RunScript("1a", "tap_left_wall.json", 1.5);
  ASSERT_EQ(r.exitCode, 0) << Trace(r);
  const Dump& d = r.dump;

  const std::vector<CueCall> cues = d.PlayCues();
  ASSERT_EQ(cues.size(), 1u);
  EXPECT_EQ(cues[0].cue, "CLICK");
  EXPECT_FLOAT_EQ(cues[0].volume, 0.2f);
  EXPECT_FLOAT_EQ(cues[0].pitch, 0.5f);

  EXPECT_LT(AngleBetween(RotatorRotation(d), engine::QuatIdentity()), 0.01f);
  EXPECT_FALSE(Kostka(d).at("isRotationDrag").get<bool>());
  const json* side = d.Fields(kLeft, "SideScript");
  ASSERT_NE(side, nullptr);
  EXPECT_FALSE(side->at("isTouch").get<bool>());
  EXPECT_FALSE(side->at("isRotating").get<bool>());
  // The arrows shown during the press are gone with it.
  EXPECT_TRUE(d.NodesWith("ArrowsHelperGroup").empty());
}

TEST(TurnScenario, ShortSingleSwipeCarriesOnToTheNextQuarterTurn) {
  // Three steps of 0.025 to the right: the turn starts at 0.05 and travels 15 degrees.
  const int release = kPressFrame + 4;
  const ScenarioResult atRelease = RunScript("1a", "single_swipe_left_wall.json", ThroughFrame(release));
  ASSERT_EQ(atRelease.exitCode, 0) << Trace(atRelease);
  const json& k = Kostka(atRelease.dump);
  EXPECT_TRUE(k.at("isSnapping").get<bool>());
  EXPECT_TRUE(k.at("isSingleSwipe").get<bool>());
  EXPECT_GT(k.at("angle").get<float>(), 1.0f);
  EXPECT_LT(k.at("angle").get<float>(), 20.0f) << "released well short of half a quarter turn";

  const ScenarioResult end = RunScript("1a", "single_swipe_left_wall.json", 1.5);
  ASSERT_EQ(end.exitCode, 0) << Trace(end);
  EXPECT_LT(AngleBetween(RotatorRotation(end.dump), QuarterTurn("Y_RIGHT")), 0.5f);
  EXPECT_EQ(StaleFacings(end.dump), std::vector<std::string>{});
}

TEST(TurnScenario, ReversedDragSnapsBackToWhereItStarted) {
  // Six steps of 0.025 to the right, then two back: the cube still stands turned to the right
  // when the finger lifts, but the reversal ended the single swipe, so it goes to the nearest
  // quarter turn, the one it started from.
  const int release = kPressFrame + 9;
  const ScenarioResult atRelease = RunScript("1a", "reversed_drag_left_wall.json", ThroughFrame(release));
  ASSERT_EQ(atRelease.exitCode, 0) << Trace(atRelease);
  const json& k = Kostka(atRelease.dump);
  EXPECT_EQ(k.at("detectedRotationAxis"), "Y_RIGHT");
  EXPECT_TRUE(k.at("isSnapping").get<bool>());
  EXPECT_TRUE(k.at("signChanged").get<bool>());
  EXPECT_FALSE(k.at("isSingleSwipe").get<bool>());
  EXPECT_GT(k.at("angle").get<float>(), 10.0f);
  EXPECT_LT(k.at("angle").get<float>(), 40.0f);

  const ScenarioResult end = RunScript("1a", "reversed_drag_left_wall.json", 1.8);
  ASSERT_EQ(end.exitCode, 0) << Trace(end);
  EXPECT_LT(AngleBetween(RotatorRotation(end.dump), engine::QuatIdentity()), 0.5f);
  EXPECT_EQ(StaleFacings(end.dump), std::vector<std::string>{});
}

TEST(TurnScenario, QuickFlickTurnsAFullQuarterTurn) {
  // The pointer jumps 0.06 to the right in one frame and lifts in the next: the turn starts on the
  // jump, and no frame of it moves the cube at all.
  const int release = kPressFrame + 2;
  const ScenarioResult beforeRelease = RunScript("1a", "flick_left_wall.json", ThroughFrame(release - 1));
  ASSERT_EQ(beforeRelease.exitCode, 0) << Trace(beforeRelease);
  const json& k = Kostka(beforeRelease.dump);
  EXPECT_TRUE(k.at("isRotationDrag").get<bool>());
  EXPECT_TRUE(k.at("wasNoRotationInUpdate").get<bool>());
  EXPECT_FLOAT_EQ(k.at("angle").get<float>(), 0.0f);

  const ScenarioResult end = RunScript("1a", "flick_left_wall.json", 1.5);
  ASSERT_EQ(end.exitCode, 0) << Trace(end);
  EXPECT_LT(AngleBetween(RotatorRotation(end.dump), QuarterTurn("Y_RIGHT")), 0.5f);
  EXPECT_EQ(StaleFacings(end.dump), std::vector<std::string>{});
}

TEST(TurnScenario, XTurnPastAQuarterTurnEndsAtNinetyAndAHundredth) {
  // Up the right wall (X_UP): the turn starts at 0.05 and the next frame adds 110 degrees; the
  // cube then settles near 110 before the release. Past a quarter turn the read-back of an X turn
  // mirrors (110 reads as (70, 180, 180)); the snap corrects for that and lands at 90.01 degrees,
  // where a delta taken from the read-back alone would have carried it to 110.
  const int release = kPressFrame + 15;
  const ScenarioResult atRelease = RunScript("1a", "mirror_right_wall.json", ThroughFrame(release));
  ASSERT_EQ(atRelease.exitCode, 0) << Trace(atRelease);
  const json& k = Kostka(atRelease.dump);
  EXPECT_EQ(k.at("detectedRotationAxis"), "X_UP");
  EXPECT_FALSE(k.at("isSingleSwipe").get<bool>());
  EXPECT_GT(k.at("angle").get<float>(), 100.0f);
  EXPECT_LT(k.at("angle").get<float>(), 120.0f);

  const ScenarioResult end = RunScript("1a", "mirror_right_wall.json", 2.0);
  ASSERT_EQ(end.exitCode, 0) << Trace(end);
  // The read-back of the turning node itself lies in the Euler gimbal band (x within 0.8 degrees
  // of 90 reads as exactly 90), so the turn is read through the right wall's side, whose pose
  // reads back exactly: its world rotation is the turn times its own local rotation.
  const json* side = end.dump.Node(kRight);
  ASSERT_NE(side, nullptr);
  EXPECT_LT(AngleBetween(RotatorRotation(end.dump), QuarterTurn("X_UP")), 0.1f) << "not carried on to 110";
  engine::Quat q = Dump::Rotation(*side) * engine::Inverse(Dump::LocalRotation(*side));
  if (q.w < 0) q = -q;
  const float aboutX = 2.0f * std::atan2(q.x, q.w) * 57.2957795f;
  EXPECT_NEAR(aboutX, 90.01f, 0.003f);
  EXPECT_NEAR(q.y, 0.0f, 1e-4f);
  EXPECT_NEAR(q.z, 0.0f, 1e-4f);
  EXPECT_EQ(StaleFacings(end.dump), std::vector<std::string>{});

  // The turn's cues: once at its start, once more when the finger has travelled 90 degrees.
  std::vector<std::string> names;
  for (const CueCall& c : end.dump.PlayCues()) {
    names.push_back(c.cue);
    if (c.cue == "ROTATE") {
      EXPECT_FLOAT_EQ(c.volume, 1.0f);
      EXPECT_FLOAT_EQ(c.pitch, 0.5f);
    } else if (c.cue == "ROTATE_1") {
      EXPECT_FLOAT_EQ(c.volume, 1.0f);
      EXPECT_FLOAT_EQ(c.pitch, 0.7f);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"CLICK", "ROTATE", "ROTATE_1", "ROTATE", "ROTATE_1"}));
}

}  // namespace
}  // namespace scenario
