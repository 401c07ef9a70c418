// Vector, quaternion and colour maths in the engine's conventions: a left-handed,
// y-up frame; angles in degrees; Euler angles applied z, then x, then y.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  // storage (w, x, y, z); the maths below never depends on GLM's handedness

inline constexpr float kRad2Deg = 57.29578f;
inline constexpr float kDeg2Rad = 0.0174532924f;
inline constexpr float kPi = 3.14159265358979f;

namespace vec3 {
inline constexpr Vec3 zero{0, 0, 0};
inline constexpr Vec3 one{1, 1, 1};
inline constexpr Vec3 right{1, 0, 0};
inline constexpr Vec3 left{-1, 0, 0};
inline constexpr Vec3 up{0, 1, 0};
inline constexpr Vec3 down{0, -1, 0};
inline constexpr Vec3 forward{0, 0, 1};
inline constexpr Vec3 back{0, 0, -1};
}  // namespace vec3

inline Quat QuatIdentity() { return Quat(1, 0, 0, 0); }

// Rotation of angleDeg about axis (normalised first). A positive angle turns clockwise
// seen from the tip of the axis looking toward the origin (left-handed frame).
Quat AngleAxis(float angleDeg, Vec3 axis);

// Rotation from Euler degrees: z first, then x, then y, all about the parent's fixed axes.
Quat Euler(float x, float y, float z);
inline Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }

// Euler degrees read back from a quaternion. Each result lies in [-0.00573, 359.99427].
// Near x = +-90 degrees (|M12| > kGimbalThreshold) z is forced to 0 and y takes the combined turn.
inline constexpr float kGimbalThreshold = 0.9999f;
Vec3 ToEuler(Quat q);

// The same read-back with every angle normalised into [0, 360): the few read-backs just below 0
// (down to -0.00573) move up by 360. Angle tables that expect [0, 360) use this one.
Vec3 ToEuler360(Quat q);

// Rotates v by the unit quaternion q.
inline Vec3 Rotate(const Quat& q, const Vec3& v) { return q * v; }

// (a * b) applied to v equals a applied to (b applied to v).
inline Quat Mul(const Quat& a, const Quat& b) { return a * b; }

Quat Inverse(const Quat& q);
Quat Normalized(const Quat& q);
// Shortest-path spherical interpolation; t is clamped to [0, 1].
Quat Slerp(const Quat& a, const Quat& b, float t);
// Angle in degrees between two rotations (0..180).
float AngleBetween(const Quat& a, const Quat& b);
// Angle (degrees) and unit axis of a rotation.
void ToAngleAxis(const Quat& q, float& angleDeg, Vec3& axis);
// Rotation that turns direction `from` onto direction `to`.
Quat FromToRotation(Vec3 from, Vec3 to);
// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
Quat LookRotation(Vec3 forward, Vec3 up = vec3::up);
// Quaternion equality by dot product: true when |dot| > 1 - 1e-6.
bool ApproxEqual(const Quat& a, const Quat& b);

// Unsigned angle between two vectors in degrees, in [0, 180]; 0 when either is (near) zero.
float Angle(Vec3 a, Vec3 b);
// Signed angle (degrees) from a to b about axis.
float SignedAngle(Vec3 a, Vec3 b, Vec3 axis);
// Unit vector, or zero when the length is at most 1e-5.
Vec3 Normalize(Vec3 v);
inline float Length(Vec3 v) { return glm::length(v); }
inline float Distance(Vec3 a, Vec3 b) { return glm::length(a - b); }
inline float Dot(Vec3 a, Vec3 b) { return glm::dot(a, b); }
// Left-handed cross product has the same formula as the right-handed one.
inline Vec3 Cross(Vec3 a, Vec3 b) { return glm::cross(a, b); }
// Vector equality as the engine defines it: squared distance below 1e-10.
inline bool ApproxEqual(Vec3 a, Vec3 b) {
  Vec3 d = a - b;
  return glm::dot(d, d) < 1e-10f;
}
Vec3 ClampMagnitude(Vec3 v, float maxLength);
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline Vec3 Scale(Vec3 a, Vec3 b) { return a * b; }

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Sign with Sign(0) == +1.
inline float Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
// Round half to even on the double value of v.
float RoundHalfEven(float v);
// Wraps an angle into [0, 360).
float Repeat360(float a);
// Shortest signed difference b - a in degrees, in (-180, 180].
float DeltaAngle(float a, float b);

// RGBA colour, channels nominally in [0, 1].
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  friend constexpr bool operator==(const Color&, const Color&) = default;
  Color operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
  Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};
inline Color LerpUnclamped(const Color& a, const Color& b, float t) { return a + (b - a) * t; }

}  // namespace engine
