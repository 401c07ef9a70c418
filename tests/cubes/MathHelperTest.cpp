// Rounding rule used by every direction comparison, rotation about a pivot, and the movement distance.
#include "cubes/MathHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using engine::Vec3;

namespace {

std::string Str(Vec3 v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

}  // namespace

// The result is compared exactly: it is the float nearest to the decimal, as a division of a
// whole number by 10^digits gives it, and direction tests compare these values with ==.
TEST(MathHelper, RoundsHalvesToEvenOnTheSinglePrecisionProduct) {
  struct Case {
    float value;
    int digits;
    float expected;
    const char* why;
  } cases[] = {
      {0.25f, 1, 0.2f, "2.5 goes to the even 2 (half-away would give 0.3)"},
      {0.35f, 1, 0.4f, "0.35f * 10 is exactly 3.5f; a double product 3.4999999 would give 0.3"},
      {0.45f, 1, 0.4f, "0.45f * 10 is exactly 4.5f; half-away would give 0.5"},
      {0.05f, 1, 0.0f, "0.05f * 10 is exactly 0.5f; a double product would give 0.1"},
      {-0.25f, 1, -0.2f, "-2.5 goes to the even -2"},
      {-0.35f, 1, -0.4f, "-3.5 goes to the even -4"},
      {-0.45f, 1, -0.4f, "-4.5 goes to the even -4"},
      {0.96f, 1, 1.0f, "plain rounding up"},
      {-0.96f, 1, -1.0f, "plain rounding down"},
      {0.04f, 1, 0.0f, "plain rounding to zero"},
      {-0.04f, 1, 0.0f, "plain rounding to zero from below"},
      {-0.0f, 1, 0.0f, "negative zero"},
      {0.0f, 1, 0.0f, "zero"},
      {0.94f, 1, 0.9f, ""},
      {0.7071068f, 1, 0.7f, "a rotated diagonal axis"},
      {-0.99999994f, 1, -1.0f, "a unit axis that came back a hair short"},
      {1.0000001f, 1, 1.0f, "a unit axis that came back a hair long"},
      {3.25f, 1, 3.2f, "a cube length: 32.5 goes to 32"},
      {9.75f, 1, 9.8f, "97.5 goes to 98"},
      {2.5f, 0, 2.0f, "no decimals"},
      {3.5f, 0, 4.0f, "no decimals"},
      {-2.5f, 0, -2.0f, "no decimals"},
      {0.125f, 2, 0.12f, "two decimals: 12.5 goes to 12"},
      {0.375f, 2, 0.38f, "two decimals: 37.5 goes to 38"},
      {0.126f, 2, 0.13f, "two decimals"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " to " + std::to_string(c.digits) + " digits: " + c.why);
    EXPECT_EQ(MathHelper::Round(c.value, c.digits), c.expected);
  }
}

TEST(MathHelper, RoundVectorRoundsEachComponent) {
  struct Case {
    Vec3 v, expected;
  } cases[] = {
      {{0.96f, 0.02f, -0.01f}, {1, 0, 0}},
      {{0.25f, 0.35f, -0.25f}, {0.2f, 0.4f, -0.2f}},
      {{-0.7071068f, 0.7071068f, 3.25f}, {-0.7f, 0.7f, 3.2f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.v));
    const Vec3 r = MathHelper::RoundVector(c.v, 1);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.z, c.expected.z);
  }
}

TEST(MathHelper, CompareVectorsRoundTo) {
  struct Case {
    Vec3 a, b;
    bool equal;
  } cases[] = {
      {{0.96f, 0.02f, -0.01f}, {1, 0, 0}, true},
      {{0.94f, 0, 0}, {1, 0, 0}, false},
      {{-0.0f, 0.04f, -0.04f}, {0, 0, 0}, true},  // negative zero equals zero
      {{0, 0.25f, 0}, {0, 0.2f, 0}, true},
      {{0, 0.25f, 0}, {0, 0.3f, 0}, false},       // half-away rounding would call these equal
      {{0, 0.35f, 0}, {0, 0.4f, 0}, true},        // a double product would not
      {{1, 0, 0.06f}, {1, 0, 0}, false},          // one component is enough to differ
      {{-1, 0, 0}, {1, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.a) + " vs " + Str(c.b));
    EXPECT_EQ(MathHelper::CompareVectorsRoundTo(c.a, c.b, 1), c.equal);
    EXPECT_EQ(MathHelper::CompareVectorsRoundTo(c.b, c.a, 1), c.equal);
  }
}

TEST(MathHelper, RotatePointAroundPivot) {
  struct Case {
    Vec3 point, pivot, angles, expected;
  } cases[] = {
      {{2, 0, 0}, {1, 0, 0}, {0, 90, 0}, {1, 0, -1}},      // left-handed, y up
      {{2, 0, 0}, {1, 0, 0}, {0, -90, 0}, {1, 0, 1}},
      {{0, 1, 0}, {0, 0, 0}, {90, 0, 0}, {0, 0, 1}},
      {{1, 0, 0}, {0, 0, 0}, {0, 0, 90}, {0, 1, 0}},
      {{1, 0, 0}, {0, 0, 0}, {90, 0, 90}, {0, 0, 1}},      // z is applied before x
      {{4, 5, 6}, {4, 5, 6}, {30, 60, 90}, {4, 5, 6}},     // the pivot itself stays put
      {{5, 2, 3}, {3.25f, 2, 3}, {0, 180, 0}, {1.5f, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.point) + " about " + Str(c.pivot) + " by " + Str(c.angles));
    const Vec3 r = MathHelper::RotatePointAroundPivot(c.point, c.pivot, c.angles);
    EXPECT_NEAR(r.x, c.expected.x, 1e-5f) << Str(r);
    EXPECT_NEAR(r.y, c.expected.y, 1e-5f) << Str(r);
    EXPECT_NEAR(r.z, c.expected.z, 1e-5f) << Str(r);
  }
}

// Movement distances of the pointer: straight-line in x and y, whatever z holds.
TEST(MathHelper, Distance2DMeasuresXAndYOnly) {
  struct Case {
    Vec3 a, b;
    float expected;
    const char* why;
  } cases[] = {
      {{0.1f, 0.2f, 0}, {0.1f, 0.2f, 0}, 0.0f, "same point"},
      {{0.0f, 0.0f, 0}, {0.3f, 0.4f, 0}, 0.5f, "diagonal: straight line, not the sum of the legs (0.7)"},
      {{0.3f, 0.4f, 0}, {0.0f, 0.0f, 0}, 0.5f, "symmetric"},
      {{0.5f, 0.5f, 7}, {0.5f, 0.54f, -3}, 0.04f, "z ignored"},
      {{-0.2f, 0.1f, 0}, {0.1f, -0.3f, 0}, 0.5f, "negative coordinates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_NEAR(MathHelper::Distance2D(c.a, c.b), c.expected, 1e-6f);
  }
}
