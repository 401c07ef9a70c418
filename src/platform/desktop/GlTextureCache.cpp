// Texture uploads for code-made textures, image files and the white stand-in.
#include "platform/desktop/GlTextureCache.h"

#include "engine/Assets.h"
#include "engine/render/Material.h"
#include "platform/desktop/ImageIo.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace desktop {

namespace {

std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

GLint MinFilter(engine::FilterMode f, bool mipmaps) {
  if (f == engine::FilterMode::Point) return mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
  if (f == engine::FilterMode::Trilinear && mipmaps) return GL_LINEAR_MIPMAP_LINEAR;
  return mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
}

}  // namespace

void SetSampling(engine::FilterMode filter, engine::WrapMode wrap, bool mipmaps) {
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(filter, mipmaps));
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter == engine::FilterMode::Point ? GL_NEAREST : GL_LINEAR);
  const GLint w = wrap == engine::WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
}

GlTextureCache::~GlTextureCache() {
  for (auto& [key, t] : codeTextures_) gl.DeleteTextures(1, &t.id);
  for (auto& [key, t] : fileTextures_) gl.DeleteTextures(1, &t.id);
  if (white_) gl.DeleteTextures(1, &white_);
}

void GlTextureCache::Init() {
  if (white_) return;
  const std::uint8_t white[4] = {255, 255, 255, 255};
  gl.GenTextures(1, &white_);
  gl.BindTexture(GL_TEXTURE_2D, white_);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  SetSampling(engine::FilterMode::Point, engine::WrapMode::Clamp, false);
}

GLuint GlTextureCache::TextureOf(const engine::Texture& texture, const std::shared_ptr<const engine::Texture>& keep,
                                 int& width, int& height) {
  if (!texture.HasPixels()) {
    if (texture.path.empty()) return white_;
    return FileTexture(texture.path, width, height, texture.filterMode, texture.wrapMode);
  }
  GpuTexture& t = codeTextures_[&texture];
  if (!t.source && keep) t.source = keep;
  const int filter = static_cast<int>(texture.filterMode), wrap = static_cast<int>(texture.wrapMode);
  if (!t.id || t.revision != texture.Revision() || t.width != texture.Width() || t.height != texture.Height()) {
    if (!t.id) gl.GenTextures(1, &t.id);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(texture.Pixels().size() * 4);
    for (const engine::Color& c : texture.Pixels()) {
      bytes.insert(bytes.end(), {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)});
    }
    gl.BindTexture(GL_TEXTURE_2D, t.id);
    // Rows from the bottom row: GL's first row is the bottom one as well.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.Width(), texture.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  bytes.data());
    if (texture.mipmaps) gl.GenerateMipmap(GL_TEXTURE_2D);
    t.revision = texture.Revision();
    t.width = texture.Width();
    t.height = texture.Height();
    t.filter = -1;
  }
  if (t.filter != filter || t.wrap != wrap) {
    gl.BindTexture(GL_TEXTURE_2D, t.id);
    SetSampling(texture.filterMode, texture.wrapMode, texture.mipmaps);
    t.filter = filter;
    t.wrap = wrap;
  }
  width = t.width;
  height = t.height;
  return t.id;
}

GLuint GlTextureCache::FileTexture(const std::string& path, int& width, int& height, engine::FilterMode filter,
                                   engine::WrapMode wrap) {
  auto it = fileTextures_.find(path);
  if (it == fileTextures_.end()) {
    GpuTexture t;
    ImageRgba image;
    std::string error;
    if (!LoadImageFile(path, image, error)) {
      context_.LogOnce("image:" + path, "renderer: " + error);
      t.id = 0;
    } else {
      image.FlipRows();  // files list the top row first; GL starts at the bottom
      gl.GenTextures(1, &t.id);
      gl.BindTexture(GL_TEXTURE_2D, t.id);
      gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    image.pixels.data());
      gl.GenerateMipmap(GL_TEXTURE_2D);
      t.width = image.width;
      t.height = image.height;
    }
    it = fileTextures_.emplace(path, t).first;
  }
  GpuTexture& t = it->second;
  if (!t.id) return white_;
  const int f = static_cast<int>(filter), w = static_cast<int>(wrap);
  if (t.filter != f || t.wrap != w) {
    gl.BindTexture(GL_TEXTURE_2D, t.id);
    SetSampling(filter, wrap, true);
    t.filter = f;
    t.wrap = w;
  }
  width = t.width;
  height = t.height;
  return t.id;
}

GLuint GlTextureCache::MaterialTexture(const engine::Material& material, engine::AssetCatalog& catalog) {
  if (material.texture.empty()) return white_;
  std::shared_ptr<engine::Texture> texture = catalog.FindTexture(material.texture);
  if (!texture) return white_;
  int w = 0, h = 0;
  return TextureOf(*texture, texture, w, h);
}

GLuint GlTextureCache::SpriteTexture(const engine::Sprite& sprite, int& width, int& height) {
  width = height = 1;
  if (sprite.texture) return TextureOf(*sprite.texture, sprite.texture, width, height);
  if (!sprite.texturePath.empty()) {
    return FileTexture(sprite.texturePath, width, height, engine::FilterMode::Bilinear, engine::WrapMode::Clamp);
  }
  return white_;
}

void GlTextureCache::Sweep() {
  for (auto it = codeTextures_.begin(); it != codeTextures_.end();) {
    if (it->second.source.use_count() == 1) {
      gl.DeleteTextures(1, &it->second.id);
      it = codeTextures_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace desktop
