// Cube families end to end: a member that orbits its head is stopped by its neighbour, on the
// shipped family level, through scripted pointer input; and the generated N x N x N families the
// benchmarks drag lay out as the shipped family and turn as one block.
#include "scenario/CubeFamily.h"
#include "scenario/Scenario.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace scenario {
namespace {

constexpr int kPressFrame = 15;
constexpr float kCubeLength = 3.25f;

double ThroughFrame(int frame) { return (frame + 1) * kStep; }

// slice_family: the head at the origin; member A on an arm at the head, at (-3.25, 0, 0); member
// B on another arm, on the diagonal place (-3.25, 0, -3.25). A drag to the right on A's left wall
// turns A about the up axis (Y_RIGHT), around the head.
//
// The limits, worked out from the sweep: A's probe starts one unit beyond A, at (-4.25, 0, 0),
// and is turned about the head in 30-degree steps. Turning right it heads for -z and its first
// step, to (-3.68, 0, -2.13), already enters B's inner body (-4.7 .. -1.8 in x and z): the limit
// is that of a block in step 0, 0 degrees. Turning left it goes round by +z and +x and reaches B
// only in the step from 270 to 300 degrees: 270. B's own probe circles the head at 5.6 units,
// outside A's inner body (at most 4.9 from the head), so B limits nothing. A turning right is
// held at 0 degrees.
TEST(FamilyScenario, MemberIsHeldAtItsCollisionLimit) {
  // Eight steps of 0.025 to the right, then three frames held before the release.
  const int release = kPressFrame + 12;
  const ScenarioResult held = RunScript("slice_family", "family_blocked.json", ThroughFrame(release - 1));
  ASSERT_EQ(held.exitCode, 0) << held.err;
  const json* a = held.dump.NodeEndingWith("ArmA/KostkaA");
  ASSERT_NE(a, nullptr);
  const json* k = Dump::ComponentFields(*a, "KostkaScript");
  ASSERT_NE(k, nullptr);
  EXPECT_TRUE(k->at("isRotationDrag").get<bool>());
  EXPECT_EQ(k->at("detectedRotationAxis"), "Y_RIGHT");
  EXPECT_FLOAT_EQ(k->at("maxRotationAngle").get<float>(), 0.0f);
  EXPECT_FLOAT_EQ(k->at("maxRotationAngleOpposite").get<float>(), 270.0f);
  // The finger has asked for far more than a quarter turn; the cube stays where it was.
  EXPECT_GT(k->at("destAngle").get<float>(), 60.0f);
  EXPECT_FLOAT_EQ(k->at("angle").get<float>(), 0.0f);
  const json* arm = held.dump.NodeEndingWith("ArmA");
  ASSERT_NE(arm, nullptr);
  EXPECT_LT(AngleBetween(Dump::Rotation(*arm), engine::QuatIdentity()), 0.01f);

  const ScenarioResult end = RunScript("slice_family", "family_blocked.json", 2.0);
  ASSERT_EQ(end.exitCode, 0) << end.err;
  const json* armEnd = end.dump.Node("Level/Head/ArmA");
  const json* aEnd = end.dump.Node("Level/Head/ArmA/KostkaA");
  ASSERT_NE(armEnd, nullptr);
  ASSERT_NE(aEnd, nullptr);
  EXPECT_LT(AngleBetween(Dump::Rotation(*armEnd), engine::QuatIdentity()), 0.01f);
  const engine::Vec3 p = Dump::Position(*aEnd);
  EXPECT_NEAR(p.x, -kCubeLength, 1e-3f);
  EXPECT_NEAR(p.y, 0.0f, 1e-3f);
  EXPECT_NEAR(p.z, 0.0f, 1e-3f);
  EXPECT_FALSE(Dump::ComponentFields(*aEnd, "KostkaScript")->at("isSnapping").get<bool>());
  EXPECT_EQ(StaleFacings(end.dump), std::vector<std::string>{});
}

// The same member, the other way and with collisions switched off: where it ends up around the
// head tells whether the limit applied.
struct OrbitCase {
  const char* scene;
  float theta;       // drag direction on A's left wall, degrees
  const char* axis;  // from the left wall's bands
  engine::Vec3 end;  // A's place afterwards: (-3.25, 0, 0) turned a quarter about the head
  float limit;       // maxRotationAngle of the drag
};

TEST(FamilyScenario, MemberOrbitsItsHeadWhereTheWayIsFree) {
  const OrbitCase cases[] = {
      // Turning left (a positive turn about up) takes A round to the back of the head.
      {"slice_family", -175, "Y_LEFT", {0, 0, kCubeLength}, 270},
      // With collisions off nothing holds A: turning right it passes B and ends in front of the head.
      {"slice_free", 5, "Y_RIGHT", {0, 0, -kCubeLength}, 360},
  };
  const std::string side = "Level/Head/ArmA/KostkaA/Rotator/SideLeft";
  std::string error;
  const std::optional<engine::Vec2> at = ViewportOf("slice_family", side, error);
  ASSERT_TRUE(at) << error;
  const engine::Vec2 from = *at;
  for (const OrbitCase& c : cases) {
    SCOPED_TRACE(c.scene);
    const float rad = c.theta * 3.14159265f / 180.0f;
    std::vector<engine::Vec2> steps;
    for (int i = 1; i <= 5; ++i) steps.push_back(engine::Vec2{std::cos(rad), std::sin(rad)} * (0.025f * i));
    const ScenarioResult r = RunEvents(c.scene, TouchEvents(from, 0.5, steps), 2.0);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json* a = r.dump.Node("Level/Head/ArmA/KostkaA");
    ASSERT_NE(a, nullptr);
    const json* k = Dump::ComponentFields(*a, "KostkaScript");
    EXPECT_EQ(k->at("detectedRotationAxis"), std::string(c.axis));
    EXPECT_FLOAT_EQ(k->at("maxRotationAngle").get<float>(), c.limit);
    const engine::Vec3 p = Dump::Position(*a);
    EXPECT_NEAR(p.x, c.end.x, 1e-3f);
    EXPECT_NEAR(p.y, c.end.y, 1e-3f);
    EXPECT_NEAR(p.z, c.end.z, 1e-3f);
    EXPECT_LT(AngleBetween(Dump::Rotation(*r.dump.Node("Level/Head/ArmA")), QuarterTurn(c.axis)), 0.5f);
    EXPECT_EQ(StaleFacings(r.dump), std::vector<std::string>{});
  }
}

// World positions of every cube of a dump, sorted, for comparing layouts.
std::vector<std::array<float, 3>> CubePlaces(const Dump& dump) {
  std::vector<std::array<float, 3>> out;
  for (const json* n : dump.NodesWith("KostkaScript")) {
    const engine::Vec3 p = Dump::Position(*n);
    out.push_back({std::round(p.x * 1000) / 1000, std::round(p.y * 1000) / 1000, std::round(p.z * 1000) / 1000});
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FamilyScenario, GeneratedFamilyOfTwoLaysOutAsTheShippedFamilyOfEight) {
  testsupport::TempFolder folder;
  const std::filesystem::path level = folder.path() / "family.json";
  std::string error;
  ASSERT_TRUE(WriteCubeFamilyLevel(2, level, error)) << error;
  const ScenarioResult generated = RunEvents(level.string(), json::array(), 0.1);
  const ScenarioResult shipped = RunEvents("slice_octet", json::array(), 0.1);
  ASSERT_EQ(generated.exitCode, 0) << generated.err;
  ASSERT_EQ(shipped.exitCode, 0) << shipped.err;
  EXPECT_EQ(CubePlaces(generated.dump).size(), 8u);
  EXPECT_EQ(CubePlaces(generated.dump), CubePlaces(shipped.dump));
  EXPECT_EQ(generated.dump.Fields("Main Camera", "Camera")->at("orthographicSize"),
            shipped.dump.Fields("Main Camera", "Camera")->at("orthographicSize"));
}

// A drag to the right on the front top member's top turns the whole family a quarter turn about
// the axis the member chose: the head's node turns, every member keeps its grid place on it, and
// every cube (the head included) knows the head as its family's.
TEST(FamilyScenario, GeneratedFamiliesTurnAsOneBlock) {
  for (int n : {1, 3}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    testsupport::TempFolder folder;
    const std::filesystem::path level = folder.path() / "family.json";
    std::string error;
    ASSERT_TRUE(WriteCubeFamilyLevel(n, level, error)) << error;
    const std::string member = CubeFamilyFrontTop(n);
    const std::optional<engine::Vec2> from = ViewportOf(level.string(), member + "/Rotator/SideTop", error);
    ASSERT_TRUE(from) << error;
    std::vector<engine::Vec2> steps;
    for (int i = 1; i <= 5; ++i) steps.push_back({0.025f * i, 0.0f});
    const ScenarioResult r = RunEvents(level.string(), TouchEvents(*from, 0.5, steps), 2.0);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    ASSERT_EQ(r.dump.NodesWith("KostkaScript").size(), static_cast<std::size_t>(CubeFamilySize(n)));
    const json* dragged = r.dump.Fields(member, "KostkaScript");
    ASSERT_NE(dragged, nullptr);
    const std::string axis = dragged->at("detectedRotationAxis").get<std::string>();
    const json* head = r.dump.Node("Level/Head");
    ASSERT_NE(head, nullptr);
    EXPECT_LT(AngleBetween(Dump::Rotation(*head), QuarterTurn(axis)), 0.5f) << axis;
    for (const json* cube : r.dump.NodesWith("KostkaScript")) {
      const std::string path = cube->at("path").get<std::string>();
      EXPECT_EQ(Dump::ComponentFields(*cube, "KostkaScript")->at("parentKostka"), "Level/Head:KostkaScript") << path;
      if (path == "Level/Head") continue;
      int x = 0, y = 0, z = 0;
      ASSERT_EQ(std::sscanf(path.c_str(), "Level/Head/Kostka_%d_%d_%d", &x, &y, &z), 3) << path;
      const engine::Vec3 p = Dump::LocalPosition(*cube);
      EXPECT_NEAR(p.x, -kCubeLength * x, 1e-3f) << path;
      EXPECT_NEAR(p.y, kCubeLength * y, 1e-3f) << path;
      EXPECT_NEAR(p.z, -kCubeLength * z, 1e-3f) << path;
    }
    EXPECT_EQ(StaleFacings(r.dump), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace scenario
