// Camera projections (orthographic and perspective), camera rays and the main camera.
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Physics.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

void ExpectVec(Vec3 actual, Vec3 expected, float tol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

struct CameraScene {
  World world;
  Camera* cam = nullptr;
  CameraScene(Vec3 pos, Quat rot, bool orthographic) {
    world.Service<Screen>().width = 1920;
    world.Service<Screen>().height = 1080;
    Node* n = world.CreateNode("Main Camera");
    n->SetTag(Camera::kMainCameraTag);
    n->SetPosition(pos);
    n->SetRotation(rot);
    cam = n->AddComponent<Camera>();
    cam->orthographic = orthographic;
    cam->orthographicSize = 5;
    cam->nearClipPlane = 0.3f;
  }
};

}  // namespace

// Camera at (0,0,-10) looking along +z, half height 5, 1920 x 1080, near plane 0.3.
TEST(Camera, OrthographicFixture) {
  CameraScene s({0, 0, -10}, QuatIdentity(), true);
  const Camera& c = *s.cam;
  const float halfW = 5.0f * 1920.0f / 1080.0f;  // 8.8889
  struct Case {
    const char* name;
    Vec3 (Camera::*fn)(Vec3) const;
    Vec3 in, out;
  } cases[] = {
      {"centre to screen", &Camera::WorldToScreenPoint, {0, 0, 0}, {960, 540, 10}},
      {"top right to screen", &Camera::WorldToScreenPoint, {halfW, 5, 2}, {1920, 1080, 12}},
      {"screen origin to world", &Camera::ScreenToWorldPoint, {0, 0, 10}, {-halfW, -5, 0}},
      {"to viewport", &Camera::WorldToViewportPoint, {0, 2.5f, 0}, {0.5f, 0.75f, 10}},
      {"viewport to world", &Camera::ViewportToWorldPoint, {0.25f, 1, 3}, {-halfW / 2, 5, -7}},
      {"screen to viewport", &Camera::ScreenToViewportPoint, {480, 270, 4}, {0.25f, 0.25f, 4}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ExpectVec((c.*k.fn)(k.in), k.out, 2e-4f);
  }

  // The ray through the centre starts on the near plane; a face at z = -1 is 8.7 along it.
  Ray ray = c.ScreenPointToRay({960, 540, 123});
  ExpectVec(ray.origin, {0, 0, -9.7f}, 1e-5f);
  ExpectVec(ray.direction, {0, 0, 1}, 1e-6f);
  s.world.CreateNode("box")->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
  auto hits = s.world.Service<PhysicsWorld>().RaycastAll(ray);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].distance, 8.7f, 1e-5f);

  // The screen distance of a node at the origin under the pointer includes the depth.
  EXPECT_NEAR(Distance(c.WorldToScreenPoint({0, 0, 0}), {960, 540, 0}), 10.0f, 1e-4f);

  // A new size changes every projection at once.
  s.cam->orthographicSize = 2.5f;
  ExpectVec(c.WorldToScreenPoint({0, 2.5f, 0}), {960, 1080, 10}, 1e-3f);
}

TEST(Camera, PerspectiveFixture) {
  CameraScene s({0, 0, 0}, QuatIdentity(), false);
  const Camera& c = *s.cam;
  const float t = std::tan(30.0f * kDeg2Rad);  // field of view 60
  const float aspect = 1920.0f / 1080.0f;
  ExpectVec(c.WorldToScreenPoint({0, 10 * t, 10}), {960, 1080, 10}, 1e-3f);
  ExpectVec(c.WorldToScreenPoint({-20 * t * aspect, 0, 20}), {0, 540, 20}, 1e-3f);
  ExpectVec(c.ScreenToWorldPoint({1920, 0, 4}), {4 * t * aspect, -4 * t, 4}, 1e-5f);

  Ray centre = c.ScreenPointToRay({960, 540, 0});
  ExpectVec(centre.origin, {0, 0, 0.3f}, 1e-6f);
  ExpectVec(centre.direction, {0, 0, 1}, 1e-6f);
  Ray corner = c.ScreenPointToRay({1920, 1080, 0});
  ExpectVec(corner.origin, Vec3(t * aspect, t, 1) * 0.3f, 1e-6f);
  ExpectVec(corner.direction, Normalize({t * aspect, t, 1}), 1e-6f);
}

// A turned, offset camera: screen and world round trips, and camera rays pass through every
// depth of their screen point.
TEST(Camera, RoundTripsOnATurnedCamera) {
  for (bool ortho : {true, false}) {
    SCOPED_TRACE(ortho ? "orthographic" : "perspective");
    CameraScene s({3, 4, -7}, Euler(20, -35, 10), ortho);
    const Camera& c = *s.cam;
    const Vec3 points[] = {{0, 0, 0}, {1.5f, -2, 3}, {-4, 6, 0.5f}};
    for (Vec3 p : points) {
      Vec3 screen = c.WorldToScreenPoint(p);
      EXPECT_GT(screen.z, 0.0f);
      ExpectVec(c.ScreenToWorldPoint(screen), p, 2e-4f);
      ExpectVec(c.ViewportToWorldPoint(c.WorldToViewportPoint(p)), p, 2e-4f);
      ExpectVec(c.ViewportToScreenPoint(c.WorldToViewportPoint(p)), screen, 2e-3f);

      Ray ray = c.ScreenPointToRay(screen);
      EXPECT_NEAR(Length(ray.direction), 1.0f, 1e-6f);
      EXPECT_NEAR(Dot(ray.origin - s.cam->GetNode()->Position(), s.cam->GetNode()->Forward()), 0.3f, 1e-5f);
      // p lies on the ray.
      Vec3 along = ray.origin + ray.direction * Dot(p - ray.origin, ray.direction);
      ExpectVec(along, p, 2e-4f);
    }
  }
}

TEST(Camera, MainIsTheFirstEnabledTaggedCameraOnAnActiveNode) {
  World w;
  EXPECT_EQ(Camera::Main(w), nullptr);
  auto make = [&](const char* tag) {
    Node* n = w.CreateNode("cam");
    n->SetTag(tag);
    return n->AddComponent<Camera>();
  };
  Camera* untagged = make("Untagged");
  EXPECT_EQ(Camera::Main(w), nullptr);
  Camera* first = make("MainCamera");
  Camera* second = make("MainCamera");
  EXPECT_EQ(Camera::Main(w), first);
  first->SetEnabled(false);
  EXPECT_EQ(Camera::Main(w), second);
  first->SetEnabled(true);  // comes back ahead of the second: creation order
  EXPECT_EQ(Camera::Main(w), first);
  first->GetNode()->SetActive(false);
  EXPECT_EQ(Camera::Main(w), second);
  w.DestroyImmediate(second->GetNode());
  EXPECT_EQ(Camera::Main(w), nullptr);
  untagged->GetNode()->SetTag("MainCamera");
  EXPECT_EQ(Camera::Main(w), untagged);
}
