// Engine maths: rotation sense, product order, Euler build and read-back, vector and scalar helpers.
#include "engine/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

using namespace engine;

namespace {

std::string Str(Vec3 v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

void ExpectVec(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << "got " << Str(actual) << ", want " << Str(expected);
  EXPECT_NEAR(actual.y, expected.y, tol) << "got " << Str(actual) << ", want " << Str(expected);
  EXPECT_NEAR(actual.z, expected.z, tol) << "got " << Str(actual) << ", want " << Str(expected);
}

// Angle in degrees of the turn between two rotations, in double precision so that rotations one
// float rounding apart do not read as 0.04 degrees apart (q and -q are the same turn).
double TurnBetween(const Quat& a, const Quat& b) {
  const glm::dquat r = glm::conjugate(glm::dquat(a)) * glm::dquat(b);
  const double vec = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  return 2.0 * std::atan2(vec, std::fabs(r.w)) * 180.0 / 3.14159265358979323846;
}

void ExpectSameRotation(const Quat& actual, const Quat& expected, double tolDeg = 0.01) {
  const double angle = TurnBetween(actual, expected);
  EXPECT_LT(angle, tolDeg) << "rotations differ by " << angle << " degrees";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rotation sense, product order, Euler construction

TEST(Math, AngleAxisTurnsClockwiseSeenFromTheAxisTip) {
  struct Case {
    float angle;
    Vec3 axis, v, expected;
  } cases[] = {
      {90, vec3::up, vec3::forward, vec3::right},
      {90, vec3::up, vec3::right, vec3::back},
      {90, vec3::right, vec3::forward, vec3::down},
      {90, vec3::forward, vec3::up, vec3::left},
      {-90, vec3::up, vec3::right, vec3::forward},
      {90, {0, 5, 0}, vec3::forward, vec3::right},  // the axis is normalised first
      {180, vec3::right, {0, 1, 1}, {0, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("AA(" + std::to_string(c.angle) + ", " + Str(c.axis) + ") * " + Str(c.v));
    ExpectVec(Rotate(AngleAxis(c.angle, c.axis), c.v), c.expected);
  }
}

TEST(Math, ProductAppliesRightOperandFirst) {
  const Quat q = Euler(0, 90, 0);
  const Quat e = Euler(90, 0, 0);
  // q * e turns about q's own (local) axes; e * q about the parent's.
  ExpectVec(Rotate(Mul(q, e), vec3::forward), vec3::down);
  ExpectVec(Rotate(Mul(e, q), vec3::forward), vec3::right);
  // (a * b) v == a (b v) for an arbitrary pair.
  const Quat a = Euler(10, 20, 30), b = Euler(-40, 50, 60);
  const Vec3 v{0.3f, -1.2f, 2.0f};
  ExpectVec(Rotate(Mul(a, b), v), Rotate(a, Rotate(b, v)));
}

TEST(Math, EulerAppliesZThenXThenY) {
  struct Case {
    Vec3 euler, v, expected;
  } cases[] = {
      {{0, 90, 0}, vec3::right, vec3::back},
      {{90, 0, 90}, vec3::right, vec3::forward},  // an x-then-z order would give up
      {{90, 0, 0}, vec3::up, vec3::forward},
      {{0, 0, 90}, vec3::right, vec3::up},
      {{30, 45, 60}, {1, 2, 3}, Rotate(AngleAxis(45, vec3::up),
                                       Rotate(AngleAxis(30, vec3::right),
                                              Rotate(AngleAxis(60, vec3::forward), {1, 2, 3})))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("E" + Str(c.euler) + " * " + Str(c.v));
    ExpectVec(Rotate(Euler(c.euler), c.v), c.expected);
  }
  ExpectSameRotation(Euler(80, 180, 180), AngleAxis(100, vec3::right));
}

// ---------------------------------------------------------------------------------------------
// Read-back. The gimbal branch is taken only where |M12| > 0.9999, i.e. within about 0.81 degrees
// of x = +-90; there x is exactly 90 (or 270), z is 0 and y carries the combined turn.

TEST(Math, ReadBackOfPureXTurns) {
  struct Case {
    float turn;
    Vec3 expected;
  } cases[] = {
      {10, {10, 0, 0}},       {87, {87, 0, 0}},        {88, {88, 0, 0}},        {89, {89, 0, 0}},
      {89.1f, {89.1f, 0, 0}}, {89.3f, {90, 0, 0}},     {90, {90, 0, 0}},        {90.5f, {90, 0, 0}},
      {91, {89, 180, 180}},   {92, {88, 180, 180}},    {93, {87, 180, 180}},    {100, {80, 180, 180}},
      {-10, {350, 0, 0}},     {130, {50, 180, 180}},   {170, {10, 180, 180}},   {190, {350, 180, 180}},
      {260, {280, 180, 180}}, {268, {272, 180, 180}},  {269, {271, 180, 180}},  {269.5f, {270, 0, 0}},
      {270, {270, 0, 0}},     {271, {271, 0, 0}},      {272, {272, 0, 0}},      {280, {280, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("turn about x by " + std::to_string(c.turn));
    ExpectVec(ToEuler(AngleAxis(c.turn, vec3::right)), c.expected, 2e-3f);
  }
}

TEST(Math, ReadBackOfPureYAndZTurnsHasNoDeadZone) {
  struct Case {
    Quat q;
    Vec3 expected;
    const char* what;
  } cases[] = {
      {AngleAxis(190, vec3::up), {0, 190, 0}, "Y 190"},
      {AngleAxis(90, vec3::up), {0, 90, 0}, "Y 90"},
      {AngleAxis(-30, vec3::forward), {0, 0, 330}, "Z -30"},
      {AngleAxis(90, vec3::forward), {0, 0, 90}, "Z 90"},
      {Euler(30, 45, 0), {30, 45, 0}, "E(30,45,0)"},
      // A tiny negative stays negative, and a turn just short of 360 wraps to a tiny negative.
      {AngleAxis(-0.001f, vec3::up), {0, -0.001f, 0}, "Y -0.001"},
      {AngleAxis(359.999f, vec3::up), {0, -0.001f, 0}, "Y 359.999"},
      {AngleAxis(-0.005f, vec3::forward), {0, 0, -0.005f}, "Z -0.005"},
      {AngleAxis(-0.006f, vec3::forward), {0, 0, 359.994f}, "Z -0.006 wraps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectVec(ToEuler(c.q), c.expected, 2e-4f);
  }
}

TEST(Math, ReadBackOfMixedTurnsNearTheGimbal) {
  struct Case {
    Vec3 euler, expected;
  } cases[] = {
      {{88, 30, 20}, {88, 30, 20}},            // outside our band: read back as written
      {{89, 30, 20}, {89, 30, 20}},
      {{89.5f, 30, 20}, {90, 9.99906f, 0}},    // in the band: y takes y - z of the nearby gimbal pose
      {{90, 30, 20}, {90, 10, 0}},
      {{270, 30, 20}, {270, 50, 0}},           // at -90 y takes y + z
      {{269.5f, 10, 50}, {270, 59.99963f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("E" + Str(c.euler));
    ExpectVec(ToEuler(Euler(c.euler)), c.expected, 2e-3f);
  }
}

// Outside the band the read-back is a faithful representation; inside it, it is off by the
// distance to the gimbal pose (at most the band's half width).
TEST(Math, ReadBackRebuildsTheRotation) {
  const float bandDeg = std::acos(kGimbalThreshold) * kRad2Deg;  // about 0.81
  for (float x = -180; x < 180; x += 7.5f) {
    for (float y = -180; y < 180; y += 25) {
      for (float z = -180; z < 180; z += 35) {
        const Quat q = Euler(x, y, z);
        const Vec3 e = ToEuler(q);
        SCOPED_TRACE("E" + Str({x, y, z}) + " read back as " + Str(e));
        for (float a : {e.x, e.y, e.z}) {
          EXPECT_GE(a, -0.0057296f);
          EXPECT_LE(a, 359.99428f);
        }
        const float offGimbal = std::fabs(std::fabs(DeltaAngle(0, x)) - 90.0f);
        if (offGimbal > bandDeg + 0.05f) {
          ExpectSameRotation(Euler(e), q, 0.02f);
        } else {
          ExpectSameRotation(Euler(e), q, bandDeg + 0.02f);
        }
      }
    }
  }
  // Also just inside and just outside the band edge.
  ExpectSameRotation(Euler(ToEuler(Euler(89.1f, 40, 70))), Euler(89.1f, 40, 70), 0.02f);
  EXPECT_EQ(ToEuler(Euler(89.3f, 40, 70)).x, 90.0f);
}

TEST(Math, ToEuler360MovesTinyNegativesUpAndKeepsTheRest) {
  struct Case {
    Quat q;
    Vec3 expected;
    const char* what;
  } cases[] = {
      {AngleAxis(-0.001f, vec3::up), {0, 359.999f, 0}, "Y -0.001"},
      {AngleAxis(359.999f, vec3::up), {0, 359.999f, 0}, "Y 359.999"},
      {AngleAxis(-0.003f, vec3::forward), {0, 0, 359.997f}, "Z -0.003"},
      {AngleAxis(-0.003f, vec3::right), {359.997f, 0, 0}, "X -0.003"},
      {Euler(30, 45, 0), {30, 45, 0}, "E(30,45,0)"},
      {AngleAxis(100, vec3::right), {80, 180, 180}, "X 100"},
      {AngleAxis(270, vec3::right), {270, 0, 0}, "X 270"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectVec(ToEuler360(c.q), c.expected, 2e-4f);
  }
  // Every component of every read-back lands in [0, 360).
  for (float a = -0.006f; a <= 0.006f; a += 0.0005f) {
    for (Vec3 axis : {vec3::right, vec3::up, vec3::forward}) {
      const Vec3 e = ToEuler360(AngleAxis(a, axis));
      for (float c : {e.x, e.y, e.z}) {
        EXPECT_GE(c, 0.0f) << "turn " << a << " about " << Str(axis);
        EXPECT_LT(c, 360.0f) << "turn " << a << " about " << Str(axis);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Interpolation and construction of rotations

TEST(Math, SlerpTakesTheShortestPathAndClampsT) {
  const Quat id = QuatIdentity();
  const Quat turn90 = AngleAxis(90, vec3::up);
  struct Case {
    Quat a, b;
    float t;
    Quat expected;
    const char* what;
  } cases[] = {
      {id, turn90, 0.0f, id, "t = 0"},
      {id, turn90, 0.5f, AngleAxis(45, vec3::up), "halfway"},
      {id, turn90, 0.75f, AngleAxis(67.5f, vec3::up), "quad-out value at the half time"},
      {id, turn90, 1.0f, turn90, "t = 1"},
      {id, turn90, -0.5f, id, "t below 0 clamps"},
      {id, turn90, 1.5f, turn90, "t above 1 clamps"},
      {id, -turn90, 0.5f, AngleAxis(45, vec3::up), "negated target: same short way"},
      {AngleAxis(10, vec3::up), AngleAxis(350, vec3::up), 0.5f, id, "across 0, not through 180"},
      {id, AngleAxis(0.5f, vec3::right), 0.5f, AngleAxis(0.25f, vec3::right), "nearly equal ends"},
      {Euler(10, 20, 30), Euler(10, 20, 30), 0.3f, Euler(10, 20, 30), "equal ends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Quat r = Slerp(c.a, c.b, c.t);
    ExpectSameRotation(r, c.expected);
    EXPECT_NEAR(glm::dot(r, r), 1.0f, 1e-5f);
  }
}

TEST(Math, LookRotationAimsForwardAndKeepsUpInThePlane) {
  struct Case {
    Vec3 forward, up;
  } cases[] = {
      {vec3::forward, vec3::up}, {vec3::right, vec3::up},     {vec3::back, vec3::up},
      {{1, 0, 1}, vec3::up},     {{0, 1, 1}, vec3::up},       {{-2, 3, 5}, vec3::up},
      {vec3::forward, vec3::right}, {{1, 1, 0}, {0, 0, -1}},  {vec3::forward, {0, 2, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("forward " + Str(c.forward) + ", up " + Str(c.up));
    const Quat q = LookRotation(c.forward, c.up);
    const Vec3 f = Normalize(c.forward);
    ExpectVec(Rotate(q, vec3::forward), f);
    // The new up is the requested up with its forward part removed.
    const Vec3 idealUp = Normalize(c.up - f * Dot(c.up, f));
    ExpectVec(Rotate(q, vec3::up), idealUp);
    // Left-handed: right = up x forward.
    ExpectVec(Rotate(q, vec3::right), Cross(idealUp, f));
  }
  ExpectSameRotation(LookRotation(vec3::right), AngleAxis(90, vec3::up));
  ExpectSameRotation(LookRotation(vec3::back), AngleAxis(180, vec3::up));
  ExpectSameRotation(LookRotation(vec3::zero), QuatIdentity());
  // Forward along up has no defined roll; it must still aim forward.
  ExpectVec(Rotate(LookRotation(vec3::up, vec3::up), vec3::forward), vec3::up);
}

TEST(Math, FromToRotationTurnsTheShortestWay) {
  struct Case {
    Vec3 from, to;
  } cases[] = {
      {vec3::right, vec3::up},     {vec3::right, {1, 1, 0}},   {{0, 3, 0}, {0, 0, -2}},
      {{1, 2, 3}, {-3, 1, 0.5f}},  {vec3::right, vec3::left},  {vec3::up, vec3::down},
      {vec3::forward, vec3::back}, {{1, 1, 1}, {-1, -1, -1}}, {{2, 0, 0}, {5, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.from) + " -> " + Str(c.to));
    const Quat q = FromToRotation(c.from, c.to);
    EXPECT_NEAR(glm::dot(q, q), 1.0f, 1e-5f);
    ExpectVec(Rotate(q, Normalize(c.from)), Normalize(c.to));
    // The turn is no larger than the angle between the directions.
    EXPECT_NEAR(AngleBetween(QuatIdentity(), q), Angle(c.from, c.to), 0.01f);
  }
  ExpectSameRotation(FromToRotation(vec3::right, vec3::up), AngleAxis(90, vec3::forward));
  ExpectSameRotation(FromToRotation(vec3::zero, vec3::up), QuatIdentity());
}

// ---------------------------------------------------------------------------------------------
// Vector and scalar helpers

TEST(Math, UnsignedAngle) {
  struct Case {
    Vec3 a, b;
    float expected;
  } cases[] = {
      {{1, 0, 0}, {1, 1, 0}, 45},
      {{1, 0, 0}, {-1, 0, 0}, 180},
      {{1, 0, 0}, {1, 0, 0}, 0},
      {{0, 0, 0}, {1, 2, 3}, 0},
      {{1, 2, 3}, {0, 0, 0}, 0},
      {{1e-16f, 0, 0}, {0, 1, 0}, 0},  // |a||b| below 1e-15
      {{1e-9f, 0, 0}, {0, 1, 0}, 90},  // short but above it: still an angle
      {{0, 5, 0}, {0, 0, 0.1f}, 90},
      {{2, 2, 0}, {-3, 0, 0}, 135},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.a) + " vs " + Str(c.b));
    EXPECT_NEAR(Angle(c.a, c.b), c.expected, 1e-3f);
  }
  // A nominal 60 degrees computes just above 60, so a ">= 60" test fires on it.
  const float sixty = Angle({1, 0, 0}, {0.5f, 0.8660254f, 0});
  EXPECT_GE(sixty, 60.0f);
  EXPECT_NEAR(sixty, 60.0000038f, 4e-6f);
}

TEST(Math, SignedAngleTakesTheSignFromTheAxis) {
  EXPECT_NEAR(SignedAngle(vec3::right, vec3::forward, vec3::up), -90, 1e-3f);
  EXPECT_NEAR(SignedAngle(vec3::right, vec3::back, vec3::up), 90, 1e-3f);
  EXPECT_NEAR(SignedAngle(vec3::right, vec3::back, vec3::down), -90, 1e-3f);
  // Agrees with AngleAxis: a positive turn about up carries right onto back.
  EXPECT_NEAR(SignedAngle(vec3::right, Rotate(AngleAxis(30, vec3::up), vec3::right), vec3::up), 30, 1e-3f);
}

TEST(Math, NormalizeZeroesShortVectors) {
  struct Case {
    Vec3 v, expected;
  } cases[] = {
      {{3, 4, 0}, {0.6f, 0.8f, 0}},
      {{0, 0, -7}, vec3::back},
      {{2e-5f, 0, 0}, vec3::right},
      {{1e-5f, 0, 0}, vec3::zero},  // length at most 1e-5
      {{5e-6f, 5e-6f, 0}, vec3::zero},
      {vec3::zero, vec3::zero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.v));
    ExpectVec(Normalize(c.v), c.expected, 1e-6f);
  }
}

TEST(Math, ApproximateEquality) {
  struct Case {
    Vec3 a, b;
    bool equal;
  } cases[] = {
      {{1, 2, 3}, {1, 2, 3}, true},
      {{0, 0, 0}, {9e-6f, 0, 0}, true},
      {{0, 0, 0}, {1.1e-5f, 0, 0}, false},
      {{0, 0, 0}, {6e-6f, 6e-6f, 6e-6f}, false},  // distance 1.04e-5
      {{1, 0, 0}, {1, 5e-6f, -5e-6f}, true},
      {{1, 0, 0}, {0.96f, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.a) + " vs " + Str(c.b));
    EXPECT_EQ(ApproxEqual(c.a, c.b), c.equal);
  }
  const Quat q = Euler(10, 20, 30);
  EXPECT_TRUE(ApproxEqual(q, q));
  EXPECT_TRUE(ApproxEqual(q, -q));  // the same rotation
  EXPECT_TRUE(ApproxEqual(q, Mul(q, AngleAxis(0.1f, vec3::up))));   // dot 1 - 3.8e-7
  EXPECT_FALSE(ApproxEqual(q, Mul(q, AngleAxis(0.2f, vec3::up))));  // dot 1 - 1.5e-6
}

TEST(Math, ClampMagnitude) {
  struct Case {
    Vec3 v;
    float max;
    Vec3 expected;
  } cases[] = {
      {{3, 4, 0}, 2.5f, {1.5f, 2, 0}},
      {{3, 4, 0}, 10, {3, 4, 0}},
      {{3, 4, 0}, 5, {3, 4, 0}},
      {{0, -6, 0}, 1, {0, -1, 0}},
      {vec3::zero, 1, vec3::zero},
      {{1, 1, 1}, 0, vec3::zero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.v) + " to " + std::to_string(c.max));
    ExpectVec(ClampMagnitude(c.v, c.max), c.expected, 1e-6f);
  }
}

TEST(Math, RoundHalfEven) {
  struct Case {
    float v, expected;
  } cases[] = {
      {0.5f, 0},   {1.5f, 2},   {2.5f, 2},     {3.5f, 4},    {-0.5f, -0.0f}, {-1.5f, -2}, {-2.5f, -2},
      {0.49f, 0},  {0.51f, 1},  {-2.51f, -3},  {7, 7},       {1e7f + 1, 1e7f + 1},
      // 0.35 as a float is 0.3499999940...: never a half, whatever a single-precision product says.
      {0.35f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.v));
    const float r = RoundHalfEven(c.v);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(std::signbit(r), std::signbit(c.expected));
  }
}

TEST(Math, AngleWrapping) {
  struct RepeatCase {
    float a, expected;
  } repeats[] = {{0, 0}, {360, 0}, {370, 10}, {-10, 350}, {-360, 0}, {725, 5}, {-1e-6f, 0}, {359.5f, 359.5f}};
  for (const RepeatCase& c : repeats) {
    SCOPED_TRACE(std::to_string(c.a));
    const float r = Repeat360(c.a);
    EXPECT_NEAR(r, c.expected, 1e-4f);
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 360.0f);
  }
  struct DeltaCase {
    float a, b, expected;
  } deltas[] = {{350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, -180, 180}, {90, -90, 180}, {30, 30, 0},
                {-720, 45, 45}};
  for (const DeltaCase& c : deltas) {
    SCOPED_TRACE(std::to_string(c.a) + " -> " + std::to_string(c.b));
    EXPECT_NEAR(DeltaAngle(c.a, c.b), c.expected, 1e-4f);
  }
}

TEST(Math, AngleBetweenAndAngleAxisDecomposition) {
  EXPECT_NEAR(AngleBetween(AngleAxis(30, vec3::up), AngleAxis(100, vec3::up)), 70, 1e-2f);
  EXPECT_NEAR(AngleBetween(AngleAxis(10, vec3::up), AngleAxis(-10, vec3::up)), 20, 1e-2f);
  EXPECT_NEAR(AngleBetween(QuatIdentity(), AngleAxis(270, vec3::right)), 90, 1e-2f);

  float angle = 0;
  Vec3 axis;
  ToAngleAxis(AngleAxis(-90, vec3::up), angle, axis);
  EXPECT_NEAR(angle, 90, 1e-3f);
  ExpectVec(axis, vec3::down);
  ToAngleAxis(AngleAxis(120, {1, 1, 0}), angle, axis);
  EXPECT_NEAR(angle, 120, 1e-3f);
  ExpectVec(axis, Normalize({1, 1, 0}));

  const Quat q = Euler(20, -70, 130);
  ExpectSameRotation(Mul(q, Inverse(q)), QuatIdentity());
  ExpectVec(Rotate(Inverse(q), Rotate(q, {1, 2, 3})), {1, 2, 3});
}
