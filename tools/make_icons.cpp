// make_icons: draws the game's mark (a cube whose top layer is caught mid-turn) as the PNG icons
// the desktop entry uses, one file per hicolor size, into a folder (normally packaging/icons).
//
//   make_icons <output folder>
//
// Every size is drawn from the geometry at its own resolution with 8 x 8 samples a pixel, so small
// icons stay sharp instead of being scaled down from a big one. The output is deterministic.
#include "platform/desktop/ImageIo.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};
constexpr int kSamples = 8;  // per axis

struct Face {
  std::vector<glm::vec2> corners;  // on the icon, 0..1 from the top left, running one way round
  glm::vec4 colour;                // straight RGBA, 0..1
};

// The eight corners of a box centred on the vertical axis, turned by `yaw` degrees about it.
std::array<glm::vec3, 8> BoxCorners(float bottom, float top, float yaw) {
  const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), glm::radians(yaw), glm::vec3(0, 1, 0));
  std::array<glm::vec3, 8> c{};
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 p((i & 1) ? 0.5f : -0.5f, (i & 2) ? top : bottom, (i & 4) ? 0.5f : -0.5f);
    c[i] = glm::vec3(turn * glm::vec4(p, 1.0f));
  }
  return c;
}

// A box's faces that look at the viewer, shaded by how they face the light.
void AddBox(std::vector<Face>& faces, const glm::mat4& view, float bottom, float top, float yaw, glm::vec3 tint) {
  const auto c = BoxCorners(bottom, top, yaw);
  // Corner indices of the six faces, wound so that their normals point outwards.
  static constexpr int kQuads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  const glm::vec3 light = glm::normalize(glm::vec3(-0.4f, 1.0f, -0.7f));
  for (const auto& q : kQuads) {
    glm::vec3 v[4];
    for (int k = 0; k < 4; ++k) v[k] = glm::vec3(view * glm::vec4(c[q[k]], 1.0f));
    const glm::vec3 normal = glm::normalize(glm::cross(v[1] - v[0], v[3] - v[0]));
    if (normal.z <= 0.0f) continue;  // faces away (the viewer looks down -z)
    glm::vec3 worldNormal = glm::normalize(glm::cross(c[q[1]] - c[q[0]], c[q[3]] - c[q[0]]));
    const float lit = 0.45f + 0.55f * std::max(0.0f, glm::dot(worldNormal, light));
    Face f;
    for (int k = 0; k < 4; ++k) f.corners.push_back({0.5f + v[k].x, 0.5f - v[k].y});
    f.colour = glm::vec4(tint * lit, 1.0f);
    faces.push_back(std::move(f));
  }
}

// The mark: a cube seen from above a corner, its upper third turned a little further than the
// rest, as a cube looks halfway through a turn of its top layer.
std::vector<Face> Mark() {
  // A view from above (35 degrees down) that fits the turned cube into the icon with a margin.
  glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(0.52f));
  view = glm::rotate(view, glm::radians(32.0f), glm::vec3(1, 0, 0));
  view = glm::rotate(view, glm::radians(45.0f), glm::vec3(0, 1, 0));
  view = glm::translate(view, glm::vec3(0.0f, 0.04f, 0.0f));
  std::vector<Face> faces;
  const glm::vec3 body(0.16f, 0.62f, 0.78f);   // the cube's blue-green
  const glm::vec3 layer(0.98f, 0.66f, 0.22f);  // the turning layer's warm orange
  // Bottom first: the upper layer is drawn over it wherever they overlap.
  AddBox(faces, view, -0.5f, 0.14f, 0.0f, body);
  AddBox(faces, view, 0.19f, 0.5f, 22.0f, layer);
  return faces;
}

bool Inside(const std::vector<glm::vec2>& poly, glm::vec2 p) {
  // The corners run one way round; the point is inside when it is on the same side of every edge.
  int sign = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const glm::vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
    const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    const int s = cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
    if (s == 0) continue;
    if (sign == 0) sign = s;
    else if (s != sign) return false;
  }
  return true;
}

desktop::ImageRgba Draw(const std::vector<Face>& faces, int size) {
  desktop::ImageRgba image;
  image.width = image.height = size;
  image.pixels.assign(static_cast<std::size_t>(size) * size * 4, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Premultiplied sums of the samples: the edges blend against transparency.
      glm::vec4 sum(0.0f);
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const glm::vec2 p((x + (sx + 0.5f) / kSamples) / size, (y + (sy + 0.5f) / kSamples) / size);
          const Face* hit = nullptr;
          for (const Face& f : faces) {
            if (Inside(f.corners, p)) hit = &f;
          }
          if (hit) sum += glm::vec4(glm::vec3(hit->colour) * hit->colour.a, hit->colour.a);
        }
      }
      sum /= float(kSamples * kSamples);
      std::uint8_t* px = image.Pixel(x, y);
      const glm::vec3 straight = sum.a > 0.0f ? glm::vec3(sum) / sum.a : glm::vec3(0.0f);
      for (int k = 0; k < 3; ++k) px[k] = std::uint8_t(std::lround(std::clamp(straight[k], 0.0f, 1.0f) * 255.0f));
      px[3] = std::uint8_t(std::lround(std::clamp(sum.a, 0.0f, 1.0f) * 255.0f));
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons <output folder>\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  const std::vector<Face> faces = Mark();
  for (int size : kSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size) + ".png";
    std::string error;
    if (!desktop::WritePngFile((out / name).string(), Draw(faces, size), error)) {
      std::fprintf(stderr, "make_icons: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
