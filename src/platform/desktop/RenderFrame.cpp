// Gathering a frame's rendering data from the world.
#include "platform/desktop/RenderFrame.h"

#include "engine/Camera.h"
#include "engine/Node.h"
#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/render/Image.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Text.h"
#include "engine/render/TrailRenderer.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <cstdlib>

namespace desktop {

using engine::Color;
using engine::Vec3;

float CameraView::WorldPerPixel(float depth, int heightPixels) const {
  if (heightPixels <= 0) return 0.0f;
  const float halfHeight =
      orthographic ? orthographicSize : std::max(depth, nearClip) * std::tan(0.5f * fieldOfView * engine::kDeg2Rad);
  return 2.0f * halfHeight / static_cast<float>(heightPixels);
}

CameraView MakeCameraView(const engine::Camera& camera, int width, int height) {
  CameraView v;
  const engine::Node& node = *camera.GetNode();
  const engine::Quat q = node.Rotation();
  v.valid = true;
  v.position = node.Position();
  v.right = q * engine::vec3::right;
  v.up = q * engine::vec3::up;
  v.forward = q * engine::vec3::forward;
  v.orthographic = camera.orthographic;
  v.orthographicSize = camera.orthographicSize;
  v.fieldOfView = camera.fieldOfView;
  v.aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  v.nearClip = camera.nearClipPlane;
  v.farClip = std::max(camera.farClipPlane, camera.nearClipPlane + 1e-3f);
  v.cullingMask = camera.cullingMask;
  v.background = camera.backgroundColor;

  // Rows are the camera axes: view = (d.r, d.u, d.f) for d = p - C.
  Mat4 view(1.0f);
  for (int i = 0; i < 3; ++i) {
    view[i][0] = v.right[i];
    view[i][1] = v.up[i];
    view[i][2] = v.forward[i];
  }
  view[3][0] = -glm::dot(v.right, v.position);
  view[3][1] = -glm::dot(v.up, v.position);
  view[3][2] = -glm::dot(v.forward, v.position);
  v.view = view;

  const float n = v.nearClip, f = v.farClip;
  Mat4 proj(0.0f);
  if (v.orthographic) {
    const float s = std::max(v.orthographicSize, 1e-6f);
    proj[0][0] = 1.0f / (s * v.aspect);
    proj[1][1] = 1.0f / s;
    proj[2][2] = 2.0f / (f - n);
    proj[3][2] = -(f + n) / (f - n);
    proj[3][3] = 1.0f;
  } else {
    const float t = std::tan(0.5f * v.fieldOfView * engine::kDeg2Rad);
    proj[0][0] = 1.0f / (t * v.aspect);
    proj[1][1] = 1.0f / t;
    proj[2][2] = (f + n) / (f - n);
    proj[2][3] = 1.0f;
    proj[3][2] = -2.0f * f * n / (f - n);
  }
  v.projection = proj;
  v.viewProjection = proj * view;
  return v;
}

Mat4 LocalToWorld(const engine::Node& node) {
  Mat4 local = glm::mat4_cast(node.LocalRotation());
  const Vec3 s = node.LocalScale();
  local[0] *= s.x;
  local[1] *= s.y;
  local[2] *= s.z;
  local[3] = glm::vec4(node.LocalPosition(), 1.0f);
  return node.Parent() ? LocalToWorld(*node.Parent()) * local : local;
}

namespace {

bool Visible(const engine::Renderer& r, const CameraView& cam) {
  if (!r.IsVisible()) return false;
  const int layer = r.GetNode()->Layer();
  return layer < 0 || layer > 31 || (cam.cullingMask & (1 << layer)) != 0;
}

const engine::Node* RootCanvasNode(const engine::Node& node) {
  const engine::Node* root = nullptr;
  for (const engine::Node* n = &node; n; n = n->Parent()) {
    if (n->GetComponent<engine::Canvas>()) root = n;
  }
  return root;
}

bool CanvasesEnabled(const engine::Node& node, const engine::Node& rootCanvas) {
  for (const engine::Node* n = &node;; n = n->Parent()) {
    for (engine::Canvas* c : n->GetComponents<engine::Canvas>()) {
      if (!c->Enabled()) return false;
    }
    if (n == &rootCanvas) return true;
  }
}

float LightStrength(const LightInfo& l) { return l.color.x + l.color.y + l.color.z; }

void CollectLights(engine::World& world, RenderFrame& frame) {
  std::vector<LightInfo> directional, point;
  for (engine::Light* light : world.FindObjectsOfType<engine::Light>()) {
    if (!light->IsLighting()) continue;
    LightInfo info;
    info.type = light->type;
    info.color = Vec3(light->color.r, light->color.g, light->color.b) * light->intensity;
    info.direction = light->Direction();
    info.position = light->GetNode()->Position();
    info.range = std::max(light->range, 1e-3f);
    if (light->type == engine::LightType::Spot) {
      info.spotCosHalfAngle = std::cos(0.5f * std::clamp(light->spotAngle, 1.0f, 179.0f) * engine::kDeg2Rad);
    }
    (light->type == engine::LightType::Directional ? directional : point).push_back(info);
  }
  auto keepStrongest = [](std::vector<LightInfo>& v, std::size_t n) {
    if (v.size() <= n) return;
    std::stable_sort(v.begin(), v.end(),
                     [](const LightInfo& a, const LightInfo& b) { return LightStrength(a) > LightStrength(b); });
    v.resize(n);
  };
  keepStrongest(directional, kMaxDirectionalLights);
  keepStrongest(point, kMaxPointLights);
  frame.lights = std::move(directional);
  frame.lights.insert(frame.lights.end(), point.begin(), point.end());
}

void CollectPost(engine::World& world, const engine::Camera* camera, RenderFrame& frame) {
  const bool high = frame.qualityLevel >= 1;
  auto& settings = world.Service<engine::RenderSettings>();
  PostSettings& post = frame.post;
  post.msaaSamples = high ? std::clamp(settings.antiAliasingSamples, 0, 8) : 0;

  const engine::PostProcessProfile* profile = nullptr;
  if (camera) profile = camera->GetNode()->GetComponent<engine::PostProcessProfile>();
  if (!profile || !profile->IsActiveAndEnabled()) {
    profile = nullptr;
    for (auto* p : world.FindObjectsOfType<engine::PostProcessProfile>()) {
      if (p->IsActiveAndEnabled()) {
        profile = p;
        break;
      }
    }
  }
  if (profile) {
    post.bloomSettings = profile->bloom;
    post.bloom = profile->bloom.enabled && profile->bloom.intensity > 0.0f;
    post.fxaa = high && profile->antiAliasing.enabled && profile->antiAliasing.mode != engine::AntiAliasingMode::None &&
                post.msaaSamples == 0;
    post.vignette = profile->vignette;
    post.colorGrading = profile->colorGrading;
  } else {
    post.vignette.enabled = false;
    post.colorGrading.enabled = false;
  }

  const engine::CameraEffects* effects = camera ? camera->GetNode()->GetComponent<engine::CameraEffects>() : nullptr;
  // Quality level 0 (the battery saver) skips the camera's own effect stages; the glow stays,
  // drawn from a quarter-size image (see GlPostProcess), unless its stage is switched off.
  if (high && effects && effects->IsActiveAndEnabled()) {
    post.hasCameraEffects = true;
    post.sharpen = effects->sharpen;
    post.brightness = effects->brightness;
    post.gammaCorrection = effects->gammaCorrection;
    post.colorize = effects->colorize;
    post.colorizeColor = effects->colorizeColor;
  }
}

void CollectUi(engine::World& world, RenderFrame& frame) {
  struct Entry {
    UiItem item;
    int sortingOrder;
    std::size_t order;
  };
  std::vector<Entry> entries;
  const engine::Vec2 screen{static_cast<float>(frame.width), static_cast<float>(frame.height)};
  std::vector<engine::Graphic*> all = world.FindObjectsOfType<engine::Graphic>();
  for (std::size_t i = 0; i < all.size(); ++i) {
    engine::Graphic* g = all[i];
    if (!g->IsActiveAndEnabled()) continue;
    const engine::Node& node = *g->GetNode();
    const engine::Node* root = RootCanvasNode(node);
    if (!root || !CanvasesEnabled(node, *root)) continue;
    auto rect = engine::ScreenRectOf(node, screen);
    if (!rect) continue;
    UiItem item;
    item.graphic = g;
    item.rect = *rect;
    item.color = g->color;
    const auto* canvas = root->GetComponent<engine::Canvas>();
    item.canvasScale = canvas->ScaleFactor(screen);
    if (const auto* image = dynamic_cast<const engine::Image*>(g)) {
      item.sprite = image->GetSprite();
      item.preserveAspect = image->preserveAspect;
    } else if (const auto* text = dynamic_cast<const engine::Text*>(g)) {
      if (text->text.empty()) continue;
      item.text = text;
    }
    if (item.color.a <= 0.0f) continue;
    entries.push_back({item, canvas->sortingOrder, i});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    return a.order < b.order;
  });
  frame.ui.reserve(entries.size());
  for (auto& e : entries) frame.ui.push_back(e.item);
}

}  // namespace

RenderFrame CollectFrame(engine::World& world, int width, int height) {
  RenderFrame frame;
  frame.width = width;
  frame.height = height;
  frame.qualityLevel = world.GetTime().qualityLevel;

  auto& settings = world.Service<engine::RenderSettings>();
  frame.ambient = settings.ambientColor * settings.ambientIntensity;
  frame.fog = settings.fog;
  frame.fogColor = settings.fogColor;
  frame.fogDensity = settings.fogDensity;

  engine::Camera* camera = engine::Camera::Main(world);
  if (camera) frame.camera = MakeCameraView(*camera, width, height);
  // The settings' gradient, unless it was never set: then the camera's own background colour.
  const bool gradientSet = !(settings.backgroundTop == Color::Black() && settings.backgroundBottom == Color::Black());
  if (gradientSet || !camera) {
    frame.backgroundTop = settings.backgroundTop;
    frame.backgroundBottom = settings.backgroundBottom;
  } else {
    frame.backgroundTop = frame.backgroundBottom = camera->backgroundColor;
  }

  CollectPost(world, camera, frame);
  CollectUi(world, frame);
  if (!camera) return frame;
  CollectLights(world, frame);

  const CameraView& cam = frame.camera;
  std::size_t sequence = 0;
  auto add = [&](DrawItem item) {
    item.sequence = sequence++;
    (item.blended ? frame.blended : frame.opaque).push_back(std::move(item));
  };

  for (engine::Renderer* r : world.FindObjectsOfType<engine::Renderer>()) {
    if (!Visible(*r, cam)) continue;
    const engine::Node& node = *r->GetNode();
    DrawItem item;
    item.renderer = r;
    item.material = r->MaterialForDrawing(0);
    item.queue = item.material ? item.material->renderQueue : engine::kRenderQueueOpaque;
    item.sortingOrder = r->sortingOrder;
    item.depth = cam.Depth(node.Position());

    if (auto* mr = dynamic_cast<engine::MeshRenderer*>(r)) {
      engine::MeshFilter* filter = mr->Filter();
      if (!filter) continue;
      item.mesh = filter->sharedMesh();
      if (!item.mesh) continue;
      item.kind = DrawKind::Mesh;
      item.model = LocalToWorld(node);
      item.blended = item.material && item.material->IsTransparent();
      add(std::move(item));
    } else if (auto* sr = dynamic_cast<engine::SpriteRenderer*>(r)) {
      item.sprite = sr->GetSprite();
      if (!item.sprite || sr->color.a <= 0.0f) continue;
      item.kind = DrawKind::Sprite;
      item.model = LocalToWorld(node);
      item.tint = sr->color;
      item.flipX = sr->flipX;
      item.flipY = sr->flipY;
      item.blended = true;
      add(std::move(item));
    } else if (auto* tr = dynamic_cast<engine::TrailRenderer*>(r)) {
      if (tr->Points().empty()) continue;
      item.kind = DrawKind::Trail;
      item.blended = true;
      add(std::move(item));
    } else if (auto* lr = dynamic_cast<engine::LineRenderer*>(r)) {
      if (lr->PositionCount() < 2) continue;
      item.kind = DrawKind::Line;
      item.blended = true;
      add(std::move(item));
    }
  }

  std::stable_sort(frame.opaque.begin(), frame.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    return a.depth < b.depth;
  });
  std::stable_sort(frame.blended.begin(), frame.blended.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.sequence < b.sequence;
  });
  return frame;
}

namespace {

// FNV-1a over the bytes of plain values.
class Digest {
 public:
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      h_ ^= p[i];
      h_ *= 1099511628211ull;
    }
  }
  template <class T>
  void Add(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&v, sizeof(T));
  }
  void Add(std::string_view s) {
    Add(s.size());
    Bytes(s.data(), s.size());
  }
  void Add(const Color& c) { Add(glm::vec4(c.r, c.g, c.b, c.a)); }
  void AddMaterial(const engine::Material* m) {
    Add(static_cast<const void*>(m));
    if (!m) return;
    Add(std::string_view(m->Shader()));
    Add(std::string_view(m->texture));
    Add(m->renderQueue);
    for (const auto& [name, c] : m->Colors()) {
      Add(std::string_view(name));
      Add(c);
    }
    for (const auto& [name, f] : m->Floats()) {
      Add(std::string_view(name));
      Add(f);
    }
  }
  void AddSprite(const engine::Sprite* s) {
    Add(static_cast<const void*>(s));
    if (!s) return;
    Add(glm::vec4(s->rect.x, s->rect.y, s->rect.width, s->rect.height));
    Add(s->pivot);
    Add(s->pixelsPerUnit);
    Add(std::string_view(s->texturePath));
    if (s->texture) {
      Add(static_cast<const void*>(s->texture.get()));
      Add(s->texture->Revision());
      Add(static_cast<int>(s->texture->filterMode));
      Add(static_cast<int>(s->texture->wrapMode));
    }
  }
  std::uint64_t Value() const { return h_; }

 private:
  std::uint64_t h_ = 1469598103934665603ull;
};

}  // namespace

std::uint64_t FrameSignature(const RenderFrame& f) {
  Digest d;
  d.Add(f.width);
  d.Add(f.height);
  d.Add(f.qualityLevel);
  d.Add(f.camera.valid);
  d.Add(f.camera.viewProjection);
  d.Add(f.camera.position);
  d.Add(f.camera.forward);
  d.Add(f.ambient);
  d.Add(f.fog);
  d.Add(f.fogColor);
  d.Add(f.fogDensity);
  d.Add(f.backgroundTop);
  d.Add(f.backgroundBottom);
  for (const LightInfo& l : f.lights) {
    d.Add(static_cast<int>(l.type));
    d.Add(l.color);
    d.Add(l.direction);
    d.Add(l.position);
    d.Add(l.range);
    d.Add(l.spotCosHalfAngle);
  }
  const PostSettings& p = f.post;
  d.Add(p.bloom);
  d.Add(p.bloomSettings.intensity);
  d.Add(p.bloomSettings.threshold);
  d.Add(p.bloomSettings.softKnee);
  d.Add(p.bloomSettings.diffusion);
  d.Add(p.bloomSettings.tint);
  d.Add(p.msaaSamples);
  d.Add(p.fxaa);
  d.Add(p.vignette.enabled);
  d.Add(p.vignette.intensity);
  d.Add(p.vignette.color);
  d.Add(p.colorGrading.enabled);
  d.Add(p.colorGrading.postExposure);
  d.Add(p.colorGrading.contrast);
  d.Add(p.colorGrading.saturation);
  d.Add(p.hasCameraEffects);
  for (const engine::CameraEffectStage* s : {&p.sharpen, &p.brightness, &p.gammaCorrection, &p.colorize}) {
    d.Add(s->enabled);
    d.Add(s->amount);
  }
  d.Add(p.colorizeColor);

  for (const auto* list : {&f.opaque, &f.blended}) {
    d.Add(list->size());
    for (const DrawItem& item : *list) {
      d.Add(static_cast<int>(item.kind));
      d.AddMaterial(item.material.get());
      d.Add(static_cast<const void*>(item.mesh.get()));
      if (item.mesh) d.Add(std::string_view(item.mesh->name));
      d.AddSprite(item.sprite.get());
      d.Add(item.model);
      d.Add(item.tint);
      d.Add(item.flipX);
      d.Add(item.flipY);
      if (item.kind == DrawKind::Trail) {
        const auto& tr = static_cast<const engine::TrailRenderer&>(*item.renderer);
        d.Add(tr.GetNode()->Position());
        for (const auto& point : tr.Points()) d.Add(point.position);
        d.Add(tr.startWidth);
        d.Add(tr.endWidth);
        d.Add(tr.startColor);
        d.Add(tr.endColor);
      } else if (item.kind == DrawKind::Line) {
        const auto& lr = static_cast<const engine::LineRenderer&>(*item.renderer);
        for (std::size_t i = 0; i < lr.PositionCount(); ++i) d.Add(lr.WorldPoint(i));
        d.Add(lr.startWidth);
        d.Add(lr.endWidth);
        d.Add(lr.widthInPixels);
        d.Add(lr.startColor);
        d.Add(lr.endColor);
        d.Add(lr.loop);
      }
    }
  }
  d.Add(f.ui.size());
  for (const UiItem& u : f.ui) {
    d.Add(u.rect.min);
    d.Add(u.rect.max);
    d.Add(u.color);
    d.AddSprite(u.sprite.get());
    d.Add(u.preserveAspect);
    d.Add(u.canvasScale);
    if (u.text) {
      d.Add(std::string_view(u.text->text));
      d.Add(u.text->fontSize);
      d.Add(static_cast<int>(u.text->alignment));
    }
  }
  return d.Value();
}

}  // namespace desktop
