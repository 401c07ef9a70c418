// What one frame shows, gathered from a world's rendering data without touching GL: the main
// camera's view, the renderers in drawing order, the lights, the background, the post effects
// and the interface elements. The GL renderer draws a RenderFrame; tests inspect one.
//
// Drawing order. Opaque items (render queue up to kRenderQueueGeometryLast) first, by queue
// and then front to back; then blended items (transparent materials, sprites, trails, lines)
// by queue, then sortingOrder, then back to front, ties in scene order. Interface elements
// come last, by their root canvas's sortingOrder, then in tree order.
#pragma once

#include "engine/Math.h"
#include "engine/World.h"
#include "engine/render/CameraEffects.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/UiRaycast.h"

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Camera;
class Graphic;
class Renderer;
class Text;
}  // namespace engine

namespace desktop {

using Mat4 = glm::mat4;

struct CameraView {
  bool valid = false;  // false: no main camera; only the background is drawn
  Mat4 view{1.0f};
  Mat4 projection{1.0f};
  Mat4 viewProjection{1.0f};
  engine::Vec3 position{0, 0, 0};
  engine::Vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
  bool orthographic = true;
  float orthographicSize = 5.0f;
  float fieldOfView = 60.0f;
  float aspect = 16.0f / 9.0f;
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  int cullingMask = -1;
  engine::Color background = engine::Color::Black();

  // Depth in front of the camera (world units along forward).
  float Depth(engine::Vec3 p) const { return glm::dot(p - position, forward); }
  // World units per pixel at depth `depth` for a view `heightPixels` tall.
  float WorldPerPixel(float depth, int heightPixels) const;
};

// The camera's view for a `width` x `height` pixel image, matching engine::Camera's
// projections: clip x = view x / (S * aspect), clip y = view y / S, depth from near to far.
CameraView MakeCameraView(const engine::Camera& camera, int width, int height);

enum class DrawKind { Mesh, Sprite, Trail, Line };

struct DrawItem {
  DrawKind kind = DrawKind::Mesh;
  const engine::Renderer* renderer = nullptr;
  std::shared_ptr<engine::Material> material;
  std::shared_ptr<const engine::Mesh> mesh;      // Mesh
  std::shared_ptr<const engine::Sprite> sprite;  // Sprite
  Mat4 model{1.0f};
  engine::Color tint = engine::Color::White();   // the sprite renderer's colour
  bool flipX = false, flipY = false;
  int queue = engine::kRenderQueueOpaque;
  int sortingOrder = 0;
  float depth = 0.0f;  // of the node's origin
  std::size_t sequence = 0;
  bool blended = false;
};

struct LightInfo {
  engine::LightType type = engine::LightType::Directional;
  engine::Vec3 color{1, 1, 1};      // colour times intensity
  engine::Vec3 direction{0, 0, 1};  // the way the light travels (directional, spot)
  engine::Vec3 position{0, 0, 0};
  float range = 10.0f;
  float spotCosHalfAngle = -1.0f;  // spot lights: cosine of half the cone angle
};

struct UiItem {
  const engine::Graphic* graphic = nullptr;
  engine::ScreenRect rect;
  engine::Color color = engine::Color::White();
  std::shared_ptr<const engine::Sprite> sprite;  // images; nullptr: a plain rectangle
  bool preserveAspect = false;
  const engine::Text* text = nullptr;  // text labels
  float canvasScale = 1.0f;            // screen pixels per canvas unit (font sizes)
};

struct PostSettings {
  bool bloom = false;
  engine::BloomSettings bloomSettings;
  int msaaSamples = 0;  // multisampling of the scene image
  bool fxaa = false;
  engine::VignetteSettings vignette;
  engine::ColorGradingSettings colorGrading;
  // The camera's image effects; each stage's `enabled` is already combined with the quality.
  bool hasCameraEffects = false;
  engine::CameraEffectStage sharpen, brightness, gammaCorrection, colorize;
  engine::Color colorizeColor = engine::Color::White();

};

struct RenderFrame {
  int width = 0, height = 0;
  int qualityLevel = 1;
  CameraView camera;
  std::vector<DrawItem> opaque;   // drawing order
  std::vector<DrawItem> blended;  // drawing order
  std::vector<LightInfo> lights;  // directional lights first
  engine::Color ambient{0.2f, 0.2f, 0.2f, 1.0f};
  bool fog = false;
  engine::Color fogColor;
  float fogDensity = 0.0f;
  engine::Color backgroundTop = engine::Color::Black();
  engine::Color backgroundBottom = engine::Color::Black();
  PostSettings post;
  std::vector<UiItem> ui;  // drawing order
};

// Lights beyond these counts are dropped, the weakest first.
inline constexpr int kMaxDirectionalLights = 4;
inline constexpr int kMaxPointLights = 8;

// Gathers the frame for a `width` x `height` image from the main camera.
RenderFrame CollectFrame(engine::World& world, int width, int height);

// A digest of everything the frame's pixels depend on (view, lights, every item's geometry,
// transform and material values, textures' revisions, interface content, post settings). Two
// frames with the same signature draw the same image, so a front end may skip drawing a frame
// that equals the one on screen.
std::uint64_t FrameSignature(const RenderFrame& frame);

// The node's local-to-world matrix (translation, rotation and scale of every ancestor).
Mat4 LocalToWorld(const engine::Node& node);

}  // namespace desktop
