// The desktop front end drawn offscreen (SDL's offscreen video driver with Mesa; no display):
// a slice level and scenes built here, checked by regions and colours rather than exact bytes;
// plus the parts that need no GL at all (drawing order, frame signatures, SDL input, frame
// pacing, options).
#include "cubes/KostkaScript.h"
#include "engine/Assets.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "engine/render/Canvas.h"
#include "engine/render/Image.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Text.h"
#include "engine/render/UiRect.h"
#include "platform/GameHost.h"
#include "platform/desktop/DesktopApp.h"
#include "platform/desktop/FramePacer.h"
#include "platform/desktop/GlApi.h"
#include "platform/desktop/OffscreenTarget.h"
#include "platform/desktop/RenderFrame.h"
#include "platform/desktop/SdlInput.h"
#include "platform/desktop/SoftwareGlow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using desktop::ImageRgba;

namespace {

struct Rgb {
  int r, g, b;
  int Luma() const { return (299 * r + 587 * g + 114 * b) / 1000; }
};

// The pixel at a screen point (pixels from the bottom-left, as the camera counts them).
Rgb At(const ImageRgba& image, Vec2 screen) {
  const int x = std::clamp(static_cast<int>(screen.x), 0, image.width - 1);
  const int y = std::clamp(image.height - 1 - static_cast<int>(screen.y), 0, image.height - 1);
  const std::uint8_t* p = image.Pixel(x, y);
  return {p[0], p[1], p[2]};
}

Rgb ToRgb(Color c) {
  return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
          static_cast<int>(std::lround(c.b * 255))};
}

int Distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

std::unique_ptr<desktop::OffscreenRenderer> MakeRenderer(int w, int h, std::vector<std::string>* log = nullptr) {
  std::string error;
  auto r = desktop::OffscreenRenderer::Create(w, h, error, [log](const std::string& line) {
    if (log) log->push_back(line);
  });
  EXPECT_NE(r, nullptr) << error;
  return r;
}

// A camera looking at the origin the way the levels do (three walls of a cube in view), a
// directional light, and helpers to add things.
struct Stage {
  World world;
  Camera* camera = nullptr;
  AssetCatalog& catalog;

  Stage(int width, int height, float orthographicSize = 2.0f) : catalog(world.Service<AssetCatalog>()) {
    world.MakeCurrent();
    world.Service<engine::Screen>().width = width;
    world.Service<engine::Screen>().height = height;
    catalog.SetContentRoot("");
    Node* n = world.CreateNode("Main Camera");
    n->SetTag(Camera::kMainCameraTag);
    n->SetRotation(Euler(30, 45, 0));
    n->SetPosition(n->Forward() * -10.0f);
    camera = n->AddComponent<Camera>();
    camera->orthographic = true;
    camera->orthographicSize = orthographicSize;
    camera->backgroundColor = Color(0.1f, 0.1f, 0.1f);
    Node* l = world.CreateNode("Sun");
    l->SetRotation(Euler(50, -30, 0));
    l->AddComponent<Light>()->type = LightType::Directional;
  }

  MeshRenderer* AddMesh(const std::string& mesh, Vec3 position, Color color, std::string materialName,
                        Color emission = Color::Black(), const char* shader = "Standard") {
    Node* n = world.CreateNode(materialName + " node");
    n->SetPosition(position);
    n->AddComponent<MeshFilter>()->SetMesh(mesh);
    auto* r = n->AddComponent<MeshRenderer>();
    auto m = catalog.CreateMaterial(std::move(materialName), shader);
    m->SetColor(color);
    m->SetColor(kEmissionColorProperty, emission);
    r->SetSharedMaterial(m);
    return r;
  }

  SpriteRenderer* AddSprite(Vec3 position, Color tint, const std::string& name) {
    auto texture = std::make_shared<Texture>(name + " texture", 4, 4);
    auto sprite = catalog.CreateSprite(name, texture, {0, 0, 4, 4}, {0.5f, 0.5f}, 4.0f);
    Node* n = world.CreateNode(name);
    n->SetPosition(position);
    n->SetRotation(camera->GetNode()->Rotation());  // facing the camera
    auto* s = n->AddComponent<SpriteRenderer>();
    s->SetSprite(sprite);
    s->color = tint;
    return s;
  }

  Vec2 ScreenPoint(Vec3 world) const {
    Vec3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
};

}  // namespace

// --- drawn offscreen ---

TEST(DesktopRender, SliceLevelLooksSane) {
  const int w = 1280, h = 720;
  const std::filesystem::path data = std::filesystem::temp_directory_path() / "quarterturn-desktop-render-test";
  platform::HostConfig config;
  config.contentRoot = QT_CONTENT_DIR;
  config.dataDir = data;
  config.screenWidth = w;
  config.screenHeight = h;
  platform::GameHost host(config);
  World& world = host.GetWorld();
  world.Service<AssetCatalog>().SetContentRoot(QT_CONTENT_DIR);
  std::string error;
  ASSERT_TRUE(host.LoadContent(error)) << error;
  ASSERT_TRUE(host.Start("1a", error)) << error;
  for (int i = 0; i < 150; ++i) world.Step(1.0f / 30.0f);  // past the level's start sequence

  auto renderer = MakeRenderer(w, h);
  ASSERT_NE(renderer, nullptr);
  const ImageRgba image = renderer->Render(world);
  ASSERT_EQ(image.width, w);
  ASSERT_EQ(image.height, h);

  Camera* camera = Camera::Main(world);
  ASSERT_NE(camera, nullptr);
  auto screen = [&](Vec3 p) {
    Vec3 s = camera->WorldToScreenPoint(p);
    return Vec2(s.x, s.y);
  };
  // The background (the camera's colour, which the level's backdrop repeats) fills the corners.
  const Rgb background = ToRgb(camera->backgroundColor);
  for (Vec2 corner : {Vec2(2, 2), Vec2(w - 3, 2), Vec2(2, h - 3), Vec2(w - 3, h - 3)}) {
    EXPECT_LE(Distance(At(image, corner), background), 3) << corner.x << "," << corner.y;
  }
  // The cube sits where the camera puts the level's origin; its three visible walls (a cube
  // length is 3.25) are all cube, not background, and each differs from the others.
  const Rgb left = At(image, screen({-1.625f, 0, 0}));
  const Rgb right = At(image, screen({0, 0, -1.625f}));
  const Rgb top = At(image, screen({0, 1.625f, 0}));
  for (const Rgb& wall : {left, right, top}) EXPECT_GT(Distance(wall, background), 12);
  EXPECT_GT(std::abs(left.Luma() - right.Luma()), 15);
  EXPECT_GT(std::abs(left.Luma() - top.Luma()), 15);
  EXPECT_GT(std::abs(right.Luma() - top.Luma()), 15);
  std::filesystem::remove_all(data);
}

// Camera size and aspect follow the image: at any size the cube lands on its projection, its
// silhouette ends where the orthographic size says, and the gradient fills the corners.
TEST(DesktopRender, CubeGradientAndAspectFollowTheImage) {
  struct Case {
    int w, h;
  } cases[] = {{640, 360}, {400, 400}, {320, 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Stage stage(c.w, c.h);
    auto& settings = stage.world.Service<RenderSettings>();
    settings.backgroundTop = Color(0.1f, 0.2f, 0.6f);
    settings.backgroundBottom = Color(0.7f, 0.3f, 0.1f);
    stage.AddMesh("Cube", {0, 0, 0}, Color(0.9f, 0.9f, 0.9f), "White");
    stage.world.Step(1.0f / 30.0f);
    auto renderer = MakeRenderer(c.w, c.h);
    ASSERT_NE(renderer, nullptr);
    const ImageRgba image = renderer->Render(stage.world);
    ASSERT_EQ(image.width, c.w);
    ASSERT_EQ(image.height, c.h);

    const Rgb top = ToRgb(settings.backgroundTop), bottom = ToRgb(settings.backgroundBottom);
    EXPECT_LE(Distance(At(image, {1, c.h - 2.0f}), top), 6);
    EXPECT_LE(Distance(At(image, {c.w - 2.0f, c.h - 2.0f}), top), 6);
    EXPECT_LE(Distance(At(image, {1, 1}), bottom), 6);
    EXPECT_LE(Distance(At(image, {c.w - 2.0f, 1}), bottom), 6);
    const Rgb middle = At(image, {1, c.h / 2.0f});
    EXPECT_LE(Distance(middle, ToRgb(LerpUnclamped(settings.backgroundBottom, settings.backgroundTop, 0.5f))), 6);

    const Vec2 center = stage.ScreenPoint({0, 0, 0});
    EXPECT_GT(Distance(At(image, center), middle), 40);
    // The silhouette ends where the orthographic size puts the cube's corners: the far top
    // corner is its highest point, the near bottom one its lowest, the side ones its ends.
    for (Vec3 corner : {Vec3(0.5f, 0.5f, 0.5f), Vec3(-0.5f, -0.5f, -0.5f), Vec3(0.5f, 0.5f, -0.5f),
                        Vec3(-0.5f, 0.5f, 0.5f)}) {
      const Vec2 p = stage.ScreenPoint(corner);
      const Vec2 in = glm::normalize(center - p);
      const Vec2 gradientHere = p - in * 4.0f;  // just outside: the gradient at that height
      const float v = gradientHere.y / static_cast<float>(c.h);
      const Rgb expected = ToRgb(LerpUnclamped(settings.backgroundBottom, settings.backgroundTop, v));
      EXPECT_LE(Distance(At(image, gradientHere), expected), 8) << corner.x << corner.y << corner.z;
      EXPECT_GT(Distance(At(image, p + in * 4.0f), expected), 20) << corner.x << corner.y << corner.z;
    }
  }
}

// Blended things draw after the opaque ones, back to front, and a higher render queue on top.
TEST(DesktopRender, TransparentSpritesBlendBackToFront) {
  const int w = 320, h = 240;
  Stage stage(w, h);
  // An opaque green wall behind; red behind blue (the camera looks along its forward axis),
  // both half transparent, added in the wrong order on purpose.
  const Vec3 forward = stage.camera->GetNode()->Forward();
  MeshRenderer* wall = stage.AddMesh("Quad", forward * 3.0f, Color(0, 1, 0), "Green", Color::Black(), "Unlit");
  wall->GetNode()->SetRotation(stage.camera->GetNode()->Rotation());
  wall->GetNode()->SetLocalScale({10, 10, 1});
  stage.AddSprite(forward * -1.0f, Color(0, 0, 1, 0.5f), "Near blue");
  stage.AddSprite(forward * 1.0f, Color(1, 0, 0, 0.5f), "Far red");
  stage.world.Step(1.0f / 30.0f);
  auto renderer = MakeRenderer(w, h);
  ASSERT_NE(renderer, nullptr);
  const ImageRgba image = renderer->Render(stage.world);
  // blue over (red over green): blue 1/2, red 1/4, green 1/4
  const Rgb c = At(image, stage.ScreenPoint({0, 0, 0}));
  EXPECT_LE(Distance(c, {64, 64, 128}), 3) << c.r << " " << c.g << " " << c.b;
  // Outside the sprites the wall alone.
  EXPECT_LE(Distance(At(image, {2, 2}), {0, 255, 0}), 2);
}

// The game drives the glow: stronger bloom brightens the dark just outside an emissive cube,
// no bloom leaves it as it is; quality 0 keeps the glow (at a lower resolution), and so does the
// cut-down glow a software rasteriser draws in play.
TEST(DesktopRender, BloomIntensityDrivesTheGlow) {
  const int w = 480, h = 320;
  auto glowBeside = [&](float intensity, bool enabled, int quality, bool cuts = false) {
    Stage stage(w, h);
    stage.world.SetQualityLevel(quality);
    stage.AddMesh("Cube", {0, 0, 0}, Color(1, 1, 1), "Glow", Color(1, 1, 1));
    auto* profile = stage.camera->GetNode()->AddComponent<PostProcessProfile>();
    profile->bloom.enabled = enabled;
    profile->SetBloomIntensity(intensity);
    stage.world.Step(1.0f / 30.0f);
    auto renderer = MakeRenderer(w, h);
    if (!renderer) return -1;
    renderer->Renderer().SetCutsForSoftware(cuts);
    const ImageRgba image = renderer->Render(stage.world);
    // A point beside the cube's silhouette, 3% of the screen height away from it.
    const Vec2 edge = stage.ScreenPoint({0.5f, 0, -0.5f});
    return At(image, edge + Vec2(h * 0.03f, 0)).Luma();
  };
  const int background = ToRgb(Color(0.1f, 0.1f, 0.1f)).Luma();
  EXPECT_NEAR(glowBeside(20, false, 1), background, 2);
  EXPECT_NEAR(glowBeside(0, true, 1), background, 2);
  const int soft = glowBeside(2.1f, true, 1);
  const int strong = glowBeside(20, true, 1);
  EXPECT_GE(soft, background);
  EXPECT_GT(strong, soft + 25);
  EXPECT_GT(glowBeside(20, true, 0), background + 25);
  EXPECT_GT(glowBeside(20, true, 1, true), background + 25);
  EXPECT_NEAR(glowBeside(20, false, 1, true), background, 2);
}

// A software rasteriser runs the glow pyramid on the CPU and draws it as a grid of 16-pixel
// cells, or through the composite pass when one runs; either way it is the GL pyramid's glow.
// Quality 0 without the cuts builds the GL pyramid from the same quarter size. The glowing thing
// is an orange rectangle of half brightness over a low threshold, off the middle of the screen,
// its edges on whole 4 x 4 blocks so that both ways of scaling the image down see the same
// pixels. Along its row and column, the CPU pyramid drawn by the composite pass matches the GL
// one channel by channel, and the grid matches it a cell away from the rectangle (nearer, the
// grid's cells carry the glow over the rectangle out into the dark).
TEST(DesktopRender, SoftwareGlowMatchesTheGlPyramid) {
  const int w = 640, h = 360;
  Stage stage(w, h);
  Node* eye = stage.camera->GetNode();
  const float pixel = 2.0f * stage.camera->orthographicSize / h;  // world units
  const Vec3 place = eye->Right() * (40 * pixel) + eye->Up() * (44 * pixel);
  MeshRenderer* glow = stage.AddMesh("Quad", place, Color(0.5f, 0.3f, 0.1f), "Glow", Color::Black(), "Unlit");
  glow->GetNode()->SetRotation(eye->Rotation());
  glow->GetNode()->SetLocalScale({64 * pixel, 48 * pixel, 1});
  auto* profile = eye->AddComponent<PostProcessProfile>();
  profile->SetBloomIntensity(20);
  profile->bloom.threshold = 0.3f;
  stage.world.Step(1.0f / 30.0f);
  auto renderer = MakeRenderer(w, h);
  ASSERT_NE(renderer, nullptr);
  if (!renderer->Renderer().SoftwareRasterizer()) GTEST_SKIP() << "the glow runs on the CPU only in software";
  auto render = [&](int quality, bool cuts, bool composite, bool bloom = true) {
    stage.world.SetQualityLevel(quality);
    profile->bloom.enabled = bloom;
    profile->colorGrading.enabled = composite;  // neutral grading: only asks for a composite pass
    renderer->Renderer().SetCutsForSoftware(cuts);
    return renderer->Render(stage.world);
  };
  const ImageRgba plain = render(0, false, false, false);
  const ImageRgba gl = render(0, false, true);
  const ImageRgba cpu = render(1, true, true);
  const ImageRgba grid = render(1, true, false);

  const Rgb background = ToRgb(Color(0.1f, 0.1f, 0.1f));
  auto beside = [&](Vec2 p, int margin) {  // nothing but background within `margin` pixels
    for (int dy = -margin; dy <= margin; ++dy) {
      for (int dx = -margin; dx <= margin; ++dx) {
        if (Distance(At(plain, p + Vec2(dx, dy)), background) > 0) return false;
      }
    }
    return true;
  };
  struct Worst {
    int distance = 0;
    Vec2 at;
    void Take(int d, Vec2 p) {
      if (d > distance) *this = {d, p};
    }
  } worstCpu, worstGrid;
  int glowing = 0;
  const Vec2 centre = stage.ScreenPoint(place);
  for (int i = 0; i < w; i += 2) {
    for (const Vec2 p : {Vec2(static_cast<float>(i), centre.y), Vec2(centre.x, static_cast<float>(i * h / w))}) {
      if (!beside(p, 1)) continue;
      glowing += At(gl, p).Luma() > background.Luma() + 10;
      worstCpu.Take(Distance(At(cpu, p), At(gl, p)), p);
      if (beside(p, 24)) worstGrid.Take(Distance(At(grid, p), At(cpu, p)), p);
    }
  }
  EXPECT_GT(glowing, 40);  // the points compared do glow
  EXPECT_LE(worstCpu.distance, 5) << "at " << worstCpu.at.x << "," << worstCpu.at.y;
  EXPECT_LE(worstGrid.distance, 6) << "at " << worstGrid.at.x << "," << worstGrid.at.y;
}

// The software glow reads back only the frame rows a scaling blit would read and mixes them as
// the blit does: for exact and uneven ratios its image is GL_LINEAR BlitFramebuffer's, to within
// a step of rounding.
TEST(DesktopRender, GlowScaleDownIsTheLinearBlit) {
  auto renderer = MakeRenderer(64, 64);  // for its GL context
  ASSERT_NE(renderer, nullptr);
  using desktop::gl;
  const struct Case {
    int frameWidth, frameHeight, width, height;
  } cases[] = {{1280, 720, 320, 180}, {1280, 720, 160, 90}, {1366, 768, 341, 192}, {101, 37, 25, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frameWidth) + "x" + std::to_string(c.frameHeight) + " to " +
                 std::to_string(c.width) + "x" + std::to_string(c.height));
    // Every pixel differs from its neighbours, so a row or column read amiss shows.
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(c.frameWidth) * c.frameHeight * 4);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    desktop::RenderTarget source = desktop::MakeRenderTarget(c.frameWidth, c.frameHeight);
    gl.BindTexture(GL_TEXTURE_2D, source.texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, c.frameWidth, c.frameHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    desktop::RenderTarget scaled = desktop::MakeRenderTarget(c.width, c.height);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source.fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, scaled.fbo);
    gl.BlitFramebuffer(0, 0, c.frameWidth, c.frameHeight, 0, 0, c.width, c.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    std::vector<std::uint8_t> blit(static_cast<std::size_t>(c.width) * c.height * 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, scaled.fbo);
    gl.ReadPixels(0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, blit.data());

    desktop::GlowScaleDown scaleDown;
    std::vector<std::uint8_t> ours;
    int rowsRead = 0;
    const std::size_t rowBytes = static_cast<std::size_t>(c.frameWidth) * 4;
    scaleDown.Run(
        c.frameWidth, c.frameHeight, c.width, c.height,
        [&](int first, int count, std::uint8_t* rgba) {
          rowsRead += count;
          std::memcpy(rgba, &frame[static_cast<std::size_t>(first) * rowBytes], static_cast<std::size_t>(count) * rowBytes);
        },
        ours);
    ASSERT_EQ(ours.size(), blit.size());
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      if (i % 4 != 3) worst = std::max(worst, std::abs(ours[i] - blit[i]));
    }
    EXPECT_LE(worst, 1);
    EXPECT_LE(rowsRead, 2 * c.height);
    desktop::ReleaseRenderTarget(scaled);
    desktop::ReleaseRenderTarget(source);
  }
}

// Interface images are laid out from the bottom-left of the screen, drawn over the scene with
// their alpha; text labels put ink in their rectangle.
TEST(DesktopRender, InterfaceDrawsOnTop) {
  const int w = 400, h = 300;
  Stage stage(w, h);
  stage.AddMesh("Cube", {0, 0, 0}, Color(1, 1, 1), "White");
  Node* canvas = stage.world.CreateNode("Canvas");
  canvas->AddComponent<Canvas>();
  Node* panel = stage.world.CreateNode("Panel", canvas);
  auto* rect = panel->AddComponent<UiRect>();
  rect->anchorMin = rect->anchorMax = {0, 0};
  rect->pivot = {0, 0};
  rect->anchoredPosition = {10, 20};
  rect->sizeDelta = {100, 50};
  panel->AddComponent<Image>()->color = Color(1, 0, 0, 1);
  Node* veil = stage.world.CreateNode("Veil", canvas);  // last: on top of the scene
  auto* veilRect = veil->AddComponent<UiRect>();
  veilRect->sizeDelta = {60, 60};  // centred on the screen, over the cube
  veil->AddComponent<Image>()->color = Color(0, 0, 0, 0.5f);
  Node* label = stage.world.CreateNode("Label", canvas);
  auto* labelRect = label->AddComponent<UiRect>();
  labelRect->anchorMin = labelRect->anchorMax = {1, 1};
  labelRect->pivot = {1, 1};
  labelRect->sizeDelta = {150, 40};
  auto* text = label->AddComponent<Text>();
  text->text = "LEVEL 1";
  text->fontSize = 24;
  text->color = Color(1, 1, 0, 1);
  stage.world.Step(1.0f / 30.0f);

  auto renderer = MakeRenderer(w, h);
  ASSERT_NE(renderer, nullptr);
  const ImageRgba image = renderer->Render(stage.world);
  EXPECT_LE(Distance(At(image, {60, 45}), {255, 0, 0}), 2);    // inside the red panel
  EXPECT_LE(Distance(At(image, {60, 75}), {26, 26, 26}), 3);   // above it: background
  EXPECT_LE(Distance(At(image, {120, 45}), {26, 26, 26}), 3);  // right of it
  veil->SetActive(false);
  const ImageRgba unveiled = renderer->Render(stage.world);
  const Vec2 middle{w / 2.0f, h / 2.0f + 25};  // the cube's top face, under the veil
  const Rgb open = At(unveiled, middle), veiled = At(image, middle);
  EXPECT_GT(open.Luma(), 120);
  EXPECT_LE(Distance(veiled, {open.r / 2, open.g / 2, open.b / 2}), 3);  // half black over the cube
  int ink = 0;
  for (int y = h - 40; y < h; ++y) {
    for (int x = w - 150; x < w; ++x) ink += Distance(At(image, {float(x), float(y)}), {255, 255, 0}) < 60;
  }
  EXPECT_GT(ink, 100);
}

// A mesh name nothing can build draws a neutral placeholder, not the material's colour, and is
// reported once however often it is drawn.
TEST(DesktopRender, UnknownMeshDrawsANeutralPlaceholderAndLogsOnce) {
  const int w = 320, h = 240;
  Stage stage(w, h, 0.5f);
  std::vector<std::string> log;
  stage.catalog.onWarning = [&log](const std::string& line) { log.push_back(line); };
  stage.AddMesh("Models/NoSuchShape", {0, 0, 0}, Color(1, 0, 0), "Red");
  stage.world.Step(1.0f / 30.0f);
  auto renderer = MakeRenderer(w, h, &log);
  ASSERT_NE(renderer, nullptr);
  ImageRgba image = renderer->Render(stage.world);
  image = renderer->Render(stage.world);
  const Rgb c = At(image, stage.ScreenPoint({0, 0.12f, 0}));  // on its top face
  EXPECT_LE(std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}), 12) << c.r << " " << c.g << " " << c.b;
  EXPECT_GT(c.Luma(), 60);  // grey, lit, not the material's red
  const auto mentions = std::count_if(log.begin(), log.end(), [](const std::string& line) {
    return line.find("Models/NoSuchShape") != std::string::npos;
  });
  EXPECT_EQ(mentions, 1) << (log.empty() ? "" : log[0]);
}

// A cube turning by hand looks whole at every angle: the dark inner body never shows through the
// turning shell, neither beside it nor along its seams. Each frame is drawn twice, with and
// without the renderers that draw with the inner-cube material; the body shows wherever the
// two images differ.
TEST(DesktopRender, TurningCubeNeverShowsItsInnerBody) {
  const int w = 640, h = 360;
  const std::filesystem::path data = std::filesystem::temp_directory_path() / "quarterturn-desktop-turn-test";
  platform::HostConfig config;
  config.contentRoot = QT_CONTENT_DIR;
  config.dataDir = data;
  config.screenWidth = w;
  config.screenHeight = h;
  platform::GameHost host(config);
  World& world = host.GetWorld();
  std::string error;
  ASSERT_TRUE(host.LoadContent(error)) << error;
  ASSERT_TRUE(host.Start("1a", error)) << error;
  const float dt = 1.0f / 30.0f;
  for (int i = 0; i < 150; ++i) world.Step(dt);  // past the level's start sequence

  auto renderer = MakeRenderer(w, h);
  ASSERT_NE(renderer, nullptr);
  const ImageRgba rest = renderer->Render(world);

  // A drag on the left wall towards the right of the screen starts a turn about y; the pointer
  // stays down, so the temporary pivot stays and the game keeps the cube mid-turn.
  Vec2 from;
  ASSERT_TRUE(host.NodeViewportPoint("Level/Kostka/Rotator/SideLeft", from));
  from *= Vec2(w, h);
  auto* input = world.Service<Input>().Scripted();
  ASSERT_NE(input, nullptr);
  input->SetPointer(true, from);
  world.Step(dt);
  for (int i = 1; i <= 9; ++i) {
    input->MovePointer(from + Vec2(8.5f * i, 0.4f * i));
    world.Step(dt);
  }
  for (int i = 0; i < 10; ++i) world.Step(dt);  // the edge fills settle
  auto* cube = world.FindObjectOfType<KostkaScript>();
  ASSERT_NE(cube, nullptr);
  Node* pivot = cube->newParent.Get();
  ASSERT_NE(pivot, nullptr) << "the drag did not start a turn";

  std::vector<MeshRenderer*> body, shell;
  for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>()) {
    const auto material = r->sharedMaterial();
    if (material && material->name == "Level/InnerCube") {
      body.push_back(r);
    } else if (r->GetNode()->IsChildOf(cube->rotateTrans.Get())) {
      shell.push_back(r);
    }
  }
  ASSERT_FALSE(body.empty());
  auto show = [](const std::vector<MeshRenderer*>& renderers, bool on) {
    for (MeshRenderer* r : renderers) r->SetEnabled(on);
  };
  auto differing = [](const ImageRgba& a, const ImageRgba& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        const std::uint8_t *p = a.Pixel(x, y), *q = b.Pixel(x, y);
        n += std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])}) > 8;
      }
    }
    return n;
  };
  // Pixels the body changes in the frame as it stands.
  auto bodyShows = [&] {
    const ImageRgba with = renderer->Render(world);
    show(body, false);
    const ImageRgba without = renderer->Render(world);
    show(body, true);
    return differing(with, without);
  };

  // The check sees the body where nothing covers it.
  show(shell, false);
  EXPECT_GT(bodyShows(), 2000);
  show(shell, true);

  struct Case {
    const char* name;
    Vec3 axis;
  } axes[] = {{"y", vec3::up}, {"x", vec3::right}, {"z", vec3::forward}};
  for (const Case& c : axes) {
    for (float degrees : {15.0f, 30.0f, 45.0f}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(degrees)));
      pivot->SetRotation(AngleAxis(degrees, c.axis));
      EXPECT_GT(differing(renderer->Render(world), rest), 1000) << "the cube did not turn";
      EXPECT_EQ(bodyShows(), 0);
    }
  }
  std::filesystem::remove_all(data);
}

// --- no GL needed ---

TEST(DesktopFrame, DrawingOrderRespectsQueueSortingOrderAndDepth) {
  Stage stage(320, 240);
  const Vec3 f = stage.camera->GetNode()->Forward();
  struct Case {
    const char* name;
    float depth;
    int queue;
    int sortingOrder;
  } cases[] = {
      {"near", -2, kRenderQueueTransparent, 0},     {"far", 2, kRenderQueueTransparent, 0},
      {"middle", 0, kRenderQueueTransparent, 0},    {"overlay", 3, kRenderQueueTransparent + 100, 0},
      {"ordered", 4, kRenderQueueTransparent, 1},
  };
  for (const Case& c : cases) {
    auto* s = stage.AddSprite(f * c.depth, Color(1, 1, 1, 0.5f), c.name);
    auto m = s->material();
    m->renderQueue = c.queue;
    s->sortingOrder = c.sortingOrder;
  }
  stage.AddMesh("Cube", f * 5.0f, Color(1, 1, 1), "Opaque far");
  stage.AddMesh("Cube", f * -5.0f, Color(1, 1, 1), "Opaque near");
  stage.world.Step(1.0f / 30.0f);
  const desktop::RenderFrame frame = desktop::CollectFrame(stage.world, 320, 240);
  std::vector<std::string> blended, opaque;
  for (const auto& item : frame.blended) blended.push_back(item.renderer->GetNode()->Name());
  for (const auto& item : frame.opaque) opaque.push_back(item.renderer->GetNode()->Name());
  EXPECT_EQ(blended, (std::vector<std::string>{"far", "middle", "near", "ordered", "overlay"}));
  EXPECT_EQ(opaque, (std::vector<std::string>{"Opaque near node", "Opaque far node"}));  // front to back
}

TEST(DesktopFrame, SignatureChangesWithWhatThePixelsDependOn) {
  Stage stage(320, 240);
  MeshRenderer* cube = stage.AddMesh("Cube", {0, 0, 0}, Color(1, 1, 1), "White");
  stage.world.Step(1.0f / 30.0f);
  auto signature = [&] { return desktop::FrameSignature(desktop::CollectFrame(stage.world, 320, 240)); };
  const std::uint64_t base = signature();
  EXPECT_EQ(signature(), base);
  stage.world.Step(1.0f / 30.0f);
  EXPECT_EQ(signature(), base) << "nothing moved";

  struct Change {
    const char* name;
    std::function<void()> apply, undo;
  } changes[] = {
      {"material colour", [&] { cube->sharedMaterial()->SetColor(Color(1, 0, 0)); },
       [&] { cube->sharedMaterial()->SetColor(Color(1, 1, 1)); }},
      {"node moved", [&] { cube->GetNode()->SetPosition({0, 0.1f, 0}); },
       [&] { cube->GetNode()->SetPosition({0, 0, 0}); }},
      {"camera size", [&] { stage.camera->orthographicSize = 3; }, [&] { stage.camera->orthographicSize = 2; }},
      {"light intensity", [&] { stage.world.FindObjectOfType<Light>()->intensity = 0.5f; },
       [&] { stage.world.FindObjectOfType<Light>()->intensity = 1.0f; }},
      {"renderer off", [&] { cube->SetEnabled(false); }, [&] { cube->SetEnabled(true); }},
      {"quality", [&] { stage.world.SetQualityLevel(0); }, [&] { stage.world.SetQualityLevel(1); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    c.apply();
    EXPECT_NE(signature(), base);
    c.undo();
    EXPECT_EQ(signature(), base);
  }
}

namespace {

SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event KeyEvent(Uint32 type, SDL_Keycode key) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  return e;
}

}  // namespace

TEST(DesktopInput, PointerFromMouseAndFirstFinger) {
  desktop::SdlInputBackend input;
  input.SetWindowSize(640, 360, 1280, 720);  // HiDPI: two pixels per window unit

  // A click shorter than a frame still shows as one frame down, then up.
  input.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 50));
  input.HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 100, 50));
  RawInput s = input.Sample();
  EXPECT_TRUE(s.pointerDown);
  EXPECT_EQ(s.pointerPosition, Vec2(200, 720 - 100));  // y runs up from the bottom
  EXPECT_FALSE(input.Sample().pointerDown);

  // Right button and the mouse copies of touches are not the pointer.
  input.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, 0, SDL_BUTTON_RIGHT));
  input.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID));
  EXPECT_FALSE(input.Sample().pointerDown);

  // The first finger is the pointer; a second finger changes nothing, and only the first
  // finger's lift releases.
  input.HandleEvent(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f));
  input.HandleEvent(Finger(SDL_FINGERDOWN, 8, 0.75f, 0.75f));
  s = input.Sample();
  EXPECT_TRUE(s.pointerDown);
  EXPECT_EQ(s.pointerPosition, Vec2(320, 540));
  input.HandleEvent(Finger(SDL_FINGERMOTION, 8, 0.9f, 0.9f));
  input.HandleEvent(Finger(SDL_FINGERUP, 8, 0.9f, 0.9f));
  s = input.Sample();
  EXPECT_TRUE(s.pointerDown);
  EXPECT_EQ(s.pointerPosition, Vec2(320, 540));
  input.HandleEvent(Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f));
  input.HandleEvent(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
  s = input.Sample();
  EXPECT_FALSE(s.pointerDown);
  EXPECT_EQ(s.pointerPosition, Vec2(640, 360));
}

TEST(DesktopInput, KeysAndTheBackButton) {
  struct Case {
    SDL_Keycode sdl;
    std::optional<Key> key;
  } cases[] = {{SDLK_ESCAPE, Key::Escape}, {SDLK_AC_BACK, Key::Escape}, {SDLK_x, Key::X},
               {SDLK_r, Key::R},           {SDLK_0, Key::Digit0},       {SDLK_9, Key::Digit9},
               {SDLK_KP_5, Key::Digit5},   {SDLK_F1, std::nullopt},     {SDLK_SPACE, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sdl);
    EXPECT_EQ(desktop::SdlInputBackend::KeyFromSdl(c.sdl), c.key);
  }
  desktop::SdlInputBackend input;
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
  input.HandleEvent(KeyEvent(SDL_KEYUP, SDLK_ESCAPE));
  EXPECT_TRUE(input.Sample().KeyDown(Key::Escape));  // a tap inside one frame is seen
  EXPECT_FALSE(input.Sample().KeyDown(Key::Escape));
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_x));
  input.ReleaseAll();  // focus lost: the release would never come
  EXPECT_TRUE(input.Sample().KeyDown(Key::X));
  EXPECT_FALSE(input.Sample().KeyDown(Key::X));
}

TEST(DesktopPacing, FramesFallOnAGridWithoutCatchingUp) {
  using Clock = desktop::FramePacer::Clock;
  using std::chrono::milliseconds;
  desktop::FramePacer pacer;
  const Clock::time_point t0{};
  // 10 fps: each frame is due 100 ms after the previous one was, however long the work took.
  EXPECT_EQ(pacer.Next(t0 + milliseconds(5), 10), t0 + milliseconds(105));
  EXPECT_EQ(pacer.Next(t0 + milliseconds(140), 10), t0 + milliseconds(205));
  // A frame that ran 300 ms late starts the next at once, and the grid goes on from there.
  EXPECT_EQ(pacer.Next(t0 + milliseconds(605), 10), t0 + milliseconds(605));
  EXPECT_EQ(pacer.Next(t0 + milliseconds(610), 10), t0 + milliseconds(705));
  // No rate: no waiting; a new rate starts a new grid.
  EXPECT_EQ(pacer.Next(t0 + milliseconds(700), 0), t0 + milliseconds(700));
  const auto thirtieth = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 30));
  EXPECT_EQ(pacer.Next(t0 + milliseconds(720), 30), t0 + milliseconds(720) + thirtieth);

  struct Case {
    int target;
    bool vsync;
    int display;
    bool uncapped;
    int rate;
  } cases[] = {{30, false, 60, false, 30}, {10, true, 60, false, 10}, {60, true, 60, false, 0},
               {-1, true, 60, false, 0},   {-1, false, 0, false, 60}, {-1, false, 144, false, 144},
               {30, true, 60, true, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(desktop::FramePacer::PacingRate(c.target, c.vsync, c.display, c.uncapped), c.rate)
        << c.target << " " << c.vsync << " " << c.display << " " << c.uncapped;
  }
}

TEST(DesktopOptions, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::function<void(const desktop::DesktopOptions&)> check;
  } cases[] = {
      {{}, true, [](auto& o) { EXPECT_EQ(o.width, 1280); EXPECT_EQ(o.height, 720); EXPECT_FALSE(o.fullscreen); }},
      {{"--geometry", "800x600", "--fullscreen", "--windowed", "--mute"}, true,
       [](auto& o) { EXPECT_EQ(o.width, 800); EXPECT_EQ(o.height, 600); EXPECT_FALSE(o.fullscreen); EXPECT_TRUE(o.mute); }},
      {{"--screenshot", "a.png", "--level", "1a", "--input", "i.json", "--seconds", "2.5"}, true,
       [](auto& o) {
         EXPECT_EQ(o.screenshot, "a.png");
         EXPECT_EQ(o.level, "1a");
         EXPECT_EQ(o.inputFile, "i.json");
         EXPECT_EQ(o.seconds, 2.5);
       }},
      {{"--data-dir", "/tmp/x", "--verbose", "--seed", "7"}, true,
       [](auto& o) { EXPECT_EQ(o.dataDir, "/tmp/x"); EXPECT_TRUE(o.verbose); EXPECT_EQ(o.seed, 7u); }},
      {{"-v", "--fullscreen"}, true, [](auto& o) { EXPECT_TRUE(o.verbose); EXPECT_TRUE(o.fullscreen); }},
      {{"--screenshot", "a.png", "--geometry", "64x48", "--seed", "3"}, true,
       [](auto& o) { EXPECT_EQ(o.width, 64); EXPECT_EQ(o.seed, 3u); }},
      {{"--screenshot", "a.png", "--mute"}, false, nullptr},
      {{"--level", ""}, false, nullptr},
      {{"--dump", "d.json"}, false, nullptr},
      {{"--geometry", "800"}, false, nullptr},
      {{"--geometry", "8x8"}, false, nullptr},
      {{"--level"}, false, nullptr},
      {{"--seconds", "-1"}, false, nullptr},
      {{"--frobnicate"}, false, nullptr},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    desktop::DesktopOptions o;
    std::string error;
    EXPECT_EQ(desktop::ParseDesktopOptions(c.args, o, error), c.ok) << error;
    if (c.ok && c.check) c.check(o);
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
    }
  }
}
