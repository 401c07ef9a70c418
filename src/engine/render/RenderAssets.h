// Mesh, texture and sprite assets as the catalogue hands them out. They describe what to draw;
// the renderer builds the geometry and uploads the pixels.
#pragma once

#include "engine/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Geometry the renderer builds itself; File: loaded from `Mesh::path`; Placeholder: a name
// nothing could resolve, drawn as a marker so the scene still shows where it is.
enum class MeshShape { File, Cube, Quad, Plane, Sphere, Cylinder, Placeholder };

struct Mesh {
  std::string name;
  MeshShape shape = MeshShape::Placeholder;
  std::string path;  // for MeshShape::File: the model file
  bool IsPlaceholder() const { return shape == MeshShape::Placeholder; }
};

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Repeat, Clamp };

// An image: either a file (`path`, pixels read by the renderer) or pixels set by code.
// Pixel (x, y) counts from the bottom-left corner.
class Texture {
 public:
  // A texture made in code: width x height white pixels.
  Texture(std::string name, int width, int height);
  // A texture whose pixels live in an image file; it holds no pixels of its own.
  static std::shared_ptr<Texture> FromFile(std::string name, std::string path, int width, int height);

  std::string name;
  std::string path;  // image file; empty for a texture made in code
  FilterMode filterMode = FilterMode::Bilinear;
  WrapMode wrapMode = WrapMode::Repeat;
  bool mipmaps = false;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Pixels held in memory (false for a file texture).
  bool HasPixels() const { return !pixels_.empty(); }
  // Pixels outside the image, or of a file texture, are ignored (Set) or read as clear (Get).
  void SetPixel(int x, int y, Color c);
  Color GetPixel(int x, int y) const;
  // Row by row from the bottom row; empty for a file texture.
  const std::vector<Color>& Pixels() const { return pixels_; }
  // Publishes the pixels set so far; the renderer re-uploads when the revision changes.
  void Apply() { ++revision_; }
  std::uint64_t Revision() const { return revision_; }

 private:
  int width_;
  int height_;
  std::vector<Color> pixels_;
  std::uint64_t revision_ = 0;
};

// Pixel rectangle inside a texture (origin bottom-left).
struct PixelRect {
  float x = 0, y = 0, width = 0, height = 0;
};

// A rectangle of a texture drawn as a flat quad. World size is the rectangle's pixel size
// divided by pixelsPerUnit; the pivot (fractions of the rectangle) sits at the node's origin.
struct Sprite {
  std::string name;
  std::shared_ptr<Texture> texture;  // may be null for a sprite whose image the renderer loads
  std::string texturePath;           // image file when `texture` is null
  PixelRect rect;
  Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100.0f;
  bool placeholder = false;  // no sprite of this name exists; drawn as a marker

  Vec2 WorldSize() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
};

// Width and height of a PNG file read from its header; false when the file is not a PNG.
bool ReadPngSize(const std::string& path, int& width, int& height);

}  // namespace engine
