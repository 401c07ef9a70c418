// Camera component: orthographic and perspective projections between world, viewport and
// screen, camera rays through screen points, and the main camera of a world.
//
// Conventions (the camera node's scale is ignored):
//   view(P)   d = P - C;  vx = d.right,  vy = d.up,  vz = d.forward  (C: camera position)
//   viewport  (0,0) bottom left to (1,1) top right; z = vz, the depth in world units in front
//             of the camera.
//   screen    pixels, (0,0) bottom left to (width, height) top right; z as for the viewport.
//   orthographic: half height S = orthographicSize, half width S * aspect at every depth;
//   perspective:  half height vz * tan(fieldOfView / 2) (vertical field of view in degrees).
// A camera ray starts on the near plane: orthographic rays run along forward from the screen
// point's spot on the near plane; perspective rays run from the camera position through it.
// So a hit's distance is its depth minus nearClipPlane on an orthographic camera.
#pragma once

#include "engine/Component.h"
#include "engine/Physics.h"
#include "engine/World.h"

namespace engine {

// The screen cameras project to, in pixels. The front end (or the headless runner) sets it;
// world.Service<Screen>() is 1280 x 720 until then.
class Screen : public WorldService {
 public:
  explicit Screen(World&) {}
  int width = 1280;
  int height = 720;
};

class Camera final : public Component {
  QT_COMPONENT(Camera)
 public:
  // The tag the main camera's node carries.
  static constexpr const char* kMainCameraTag = "MainCamera";

  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the vertical visible extent, world units
  float fieldOfView = 60.0f;      // vertical, degrees (perspective)
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Color backgroundColor = Color::Black();
  float depth = 0.0f;             // drawing order among cameras, lower first
  int cullingMask = LayerMask::kAllLayers;  // layers the camera draws

  ~Camera() override;
  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  // The first enabled camera, in creation order, on an active node tagged "MainCamera";
  // nullptr when there is none. Main() uses World::Current().
  static Camera* Main(World& world);
  static Camera* Main();

  // Screen size in pixels and its aspect (width / height).
  int PixelWidth() const;
  int PixelHeight() const;
  float Aspect() const;

  Vec3 WorldToViewportPoint(Vec3 world) const;
  Vec3 ViewportToWorldPoint(Vec3 viewport) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 ScreenToViewportPoint(Vec3 screen) const;
  Vec3 ViewportToScreenPoint(Vec3 viewport) const;
  // The ray through a screen (viewport) point; the input z is ignored. Unit direction.
  Ray ScreenPointToRay(Vec3 screen) const;
  Ray ViewportPointToRay(Vec3 viewport) const;
};

// The primary pointer of `world` in viewport coordinates: its pixel position divided by the
// world's screen size, (0, 0) bottom left to (1, 1) top right, z = 0. Needs no camera.
Vec3 PointerViewportPoint(World& world);

}  // namespace engine
