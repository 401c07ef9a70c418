// Implementation of the engine's vector, quaternion and angle conventions.
#include "engine/Math.h"

#include <cmath>

namespace engine {

Quat AngleAxis(float angleDeg, Vec3 axis) {
  Vec3 a = Normalize(axis);
  float half = angleDeg * kDeg2Rad * 0.5f;
  float s = std::sin(half);
  return Quat(std::cos(half), a.x * s, a.y * s, a.z * s);
}

Quat Euler(float x, float y, float z) {
  // z is applied first, then x, then y: E = Ry * Rx * Rz.
  return AngleAxis(y, vec3::up) * AngleAxis(x, vec3::right) * AngleAxis(z, vec3::forward);
}

namespace {
float NormaliseReadBack(float a) {
  if (a < -0.0057295780f) {
    a += 360.0f;
  } else if (a > 359.9942704f) {
    a -= 360.0f;
  }
  return a;
}
}  // namespace

Vec3 ToEuler(Quat q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float m00 = 1 - 2 * (y * y + z * z);
  const float m01 = 2 * (x * y - w * z);
  const float m02 = 2 * (x * z + w * y);
  const float m10 = 2 * (x * y + w * z);
  const float m11 = 1 - 2 * (x * x + z * z);
  const float m12 = 2 * (y * z - w * x);
  const float m22 = 1 - 2 * (x * x + y * y);
  Vec3 e;
  if (m12 < kGimbalThreshold) {
    if (m12 > -kGimbalThreshold) {
      e.x = std::asin(-m12) * kRad2Deg;
      e.y = std::atan2(m02, m22) * kRad2Deg;
      e.z = std::atan2(m10, m11) * kRad2Deg;
    } else {
      e.x = 90.0f;
      e.y = std::atan2(m01, m00) * kRad2Deg;
      e.z = 0.0f;
    }
  } else {
    e.x = -90.0f;
    e.y = std::atan2(-m01, m00) * kRad2Deg;
    e.z = 0.0f;
  }
  return {NormaliseReadBack(e.x), NormaliseReadBack(e.y), NormaliseReadBack(e.z)};
}

Vec3 ToEuler360(Quat q) {
  Vec3 e = ToEuler(q);
  return {Repeat360(e.x), Repeat360(e.y), Repeat360(e.z)};
}

Quat Inverse(const Quat& q) { return glm::inverse(q); }

Quat Normalized(const Quat& q) {
  float len = std::sqrt(glm::dot(q, q));
  if (len < 1e-12f) return QuatIdentity();
  return Quat(q.w / len, q.x / len, q.y / len, q.z / len);
}

Quat Slerp(const Quat& a, const Quat& bIn, float t) {
  t = Clamp01(t);
  Quat b = bIn;
  float d = glm::dot(a, b);
  if (d < 0) {
    b = -b;
    d = -d;
  }
  if (d > 0.9995f) {
    Quat r(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    return Normalized(r);
  }
  float theta = std::acos(d);
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s;
  float wb = std::sin(t * theta) / s;
  return Quat(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb);
}

bool ApproxEqual(const Quat& a, const Quat& b) { return std::fabs(glm::dot(a, b)) > 1.0f - 1e-6f; }

float AngleBetween(const Quat& a, const Quat& b) {
  float d = std::fabs(glm::dot(a, b));
  if (d > 1.0f - 1e-6f) return 0.0f;
  return std::acos(d < 1.0f ? d : 1.0f) * 2.0f * kRad2Deg;
}

void ToAngleAxis(const Quat& qIn, float& angleDeg, Vec3& axis) {
  Quat q = Normalized(qIn);
  if (q.w < 0) q = -q;
  float w = q.w > 1.0f ? 1.0f : q.w;
  angleDeg = 2.0f * std::acos(w) * kRad2Deg;
  float s = std::sqrt(1.0f - w * w);
  if (s < 1e-6f) {
    axis = vec3::right;
  } else {
    axis = Vec3(q.x, q.y, q.z) / s;
  }
}

Quat FromToRotation(Vec3 from, Vec3 to) {
  Vec3 f = Normalize(from), t = Normalize(to);
  if (f == vec3::zero || t == vec3::zero) return QuatIdentity();
  float d = glm::dot(f, t);
  if (d < -0.999999f) {
    Vec3 ortho = glm::cross(vec3::right, f);
    if (glm::dot(ortho, ortho) < 1e-6f) ortho = glm::cross(vec3::up, f);
    return AngleAxis(180.0f, ortho);
  }
  Vec3 c = glm::cross(f, t);
  return Normalized(Quat(1.0f + d, c.x, c.y, c.z));
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = Normalize(forward);
  if (f == vec3::zero) return QuatIdentity();
  Vec3 r = Normalize(glm::cross(up, f));
  if (r == vec3::zero) r = Normalize(glm::cross(vec3::forward, f));  // forward parallel to up
  if (r == vec3::zero) r = vec3::right;
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: images of right, up, forward
  return Normalized(glm::quat_cast(m));
}

float Angle(Vec3 a, Vec3 b) {
  float den = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (den < 1e-15f) return 0.0f;
  float c = glm::dot(a, b) / den;
  c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
  return std::acos(c) * kRad2Deg;
}

float SignedAngle(Vec3 a, Vec3 b, Vec3 axis) {
  float angle = Angle(a, b);
  return glm::dot(axis, glm::cross(a, b)) < 0 ? -angle : angle;
}

Vec3 Normalize(Vec3 v) {
  float len = glm::length(v);
  if (len > 1e-5f) return v / len;
  return vec3::zero;
}

Vec3 ClampMagnitude(Vec3 v, float maxLength) {
  float sq = glm::dot(v, v);
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}

float RoundHalfEven(float v) { return static_cast<float>(std::nearbyint(static_cast<double>(v))); }

float Repeat360(float a) {
  float r = std::fmod(a, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

float DeltaAngle(float a, float b) {
  float d = Repeat360(b - a);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

}  // namespace engine
