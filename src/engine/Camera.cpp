// Camera projections and the main camera.
#include "engine/Camera.h"

#include "engine/Input.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The enabled cameras of a world, in creation order.
class CameraList : public WorldService {
 public:
  explicit CameraList(World&) {}
  std::vector<Camera*> cameras;
};

struct ViewAxes {
  Vec3 c, r, u, f;
};

ViewAxes AxesOf(const Camera& cam) {
  const Node& n = *cam.GetNode();
  const Quat q = n.Rotation();
  return {n.Position(), q * vec3::right, q * vec3::up, q * vec3::forward};
}

}  // namespace

Camera::~Camera() {
  World* w = GetNode() ? GetWorld() : nullptr;
  if (!w) return;
  if (auto* svc = w->FindService<CameraList>()) std::erase(svc->cameras, this);
}

void Camera::Fields(FieldVisitor& v) {
  Field(v, "orthographic", orthographic);
  Field(v, "orthographicSize", orthographicSize);
  Field(v, "fieldOfView", fieldOfView);
  Field(v, "nearClipPlane", nearClipPlane);
  Field(v, "farClipPlane", farClipPlane);
  Field(v, "backgroundColor", backgroundColor);
  Field(v, "depth", depth);
  Field(v, "cullingMask", cullingMask);
}

void Camera::OnEnable() {
  World* w = GetWorld();
  if (!w) return;
  auto& list = w->Service<CameraList>().cameras;
  auto at = std::lower_bound(list.begin(), list.end(), this,
                             [](const Camera* a, const Camera* b) { return a->InstanceId() < b->InstanceId(); });
  if (at == list.end() || *at != this) list.insert(at, this);
}

void Camera::OnDisable() {
  World* w = GetWorld();
  if (!w) return;
  if (auto* svc = w->FindService<CameraList>()) std::erase(svc->cameras, this);
}

Camera* Camera::Main(World& world) {
  auto* svc = world.FindService<CameraList>();
  if (!svc) return nullptr;
  for (Camera* cam : svc->cameras) {
    const Node* n = cam->GetNode();
    if (cam->Enabled() && n->ActiveInHierarchy() && n->CompareTag(kMainCameraTag)) return cam;
  }
  return nullptr;
}

Camera* Camera::Main() {
  World* w = World::Current();
  return w ? Main(*w) : nullptr;
}

int Camera::PixelWidth() const {
  World* w = GetWorld();
  return w ? w->Service<Screen>().width : 1280;
}

int Camera::PixelHeight() const {
  World* w = GetWorld();
  return w ? w->Service<Screen>().height : 720;
}

float Camera::Aspect() const {
  const int h = PixelHeight();
  return h > 0 ? static_cast<float>(PixelWidth()) / static_cast<float>(h) : 1.0f;
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  const ViewAxes a = AxesOf(*this);
  const Vec3 d = world - a.c;
  const float vx = Dot(d, a.r), vy = Dot(d, a.u), vz = Dot(d, a.f);
  // Half height of the view at this depth.
  const float halfH = orthographic ? orthographicSize : vz * std::tan(0.5f * fieldOfView * kDeg2Rad);
  const float halfW = halfH * Aspect();
  return {0.5f + vx / (2.0f * halfW), 0.5f + vy / (2.0f * halfH), vz};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 vp) const {
  const ViewAxes a = AxesOf(*this);
  const float halfH = orthographic ? orthographicSize : vp.z * std::tan(0.5f * fieldOfView * kDeg2Rad);
  const float halfW = halfH * Aspect();
  return a.c + a.r * ((2.0f * vp.x - 1.0f) * halfW) + a.u * ((2.0f * vp.y - 1.0f) * halfH) + a.f * vp.z;
}

Vec3 Camera::ScreenToViewportPoint(Vec3 s) const {
  return {s.x / static_cast<float>(PixelWidth()), s.y / static_cast<float>(PixelHeight()), s.z};
}

Vec3 Camera::ViewportToScreenPoint(Vec3 vp) const {
  return {vp.x * static_cast<float>(PixelWidth()), vp.y * static_cast<float>(PixelHeight()), vp.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vec3 vp) const {
  const Vec3 onNear = ViewportToWorldPoint({vp.x, vp.y, nearClipPlane});
  if (orthographic) return {onNear, GetNode()->Forward()};
  return {onNear, Normalize(onNear - GetNode()->Position())};
}

Ray Camera::ScreenPointToRay(Vec3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

Vec3 PointerViewportPoint(World& world) {
  const Vec3 pixels = world.Service<Input>().PointerPosition();
  const Screen& screen = world.Service<Screen>();
  return {pixels.x / static_cast<float>(screen.width), pixels.y / static_cast<float>(screen.height), 0.0f};
}

}  // namespace engine
