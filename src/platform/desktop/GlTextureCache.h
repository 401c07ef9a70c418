// The renderer's textures on the GPU.
//
// Code-made textures (re-uploaded when their revision changes, freed once nobody else holds
// them), image files (read once by path) and a 1 x 1 white texture that stands in for "no
// texture".
//
// Needs the GL context current from Init() on, whenever it is used and when destroyed.
#pragma once

#include "engine/render/RenderAssets.h"
#include "platform/desktop/GlApi.h"
#include "platform/desktop/GlRenderContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace engine {
class AssetCatalog;
class Material;
}  // namespace engine

namespace desktop {

// Filtering and wrapping of the bound 2D texture; `mipmaps`: it has a mipmap chain.
void SetSampling(engine::FilterMode filter, engine::WrapMode wrap, bool mipmaps);

class GlTextureCache {
 public:
  explicit GlTextureCache(GlRenderContext& context) : context_(context) {}
  ~GlTextureCache();
  GlTextureCache(const GlTextureCache&) = delete;
  GlTextureCache& operator=(const GlTextureCache&) = delete;

  // Makes the white texture.
  void Init();
  GLuint White() const { return white_; }

  // The texture's GL name with its size in texels; uploads code-made pixels when they changed.
  // `keep` (may be empty) holds the texture while it is cached, so its address is not reused.
  // A texture without pixels or path is white.
  GLuint TextureOf(const engine::Texture& texture, const std::shared_ptr<const engine::Texture>& keep, int& width,
                   int& height);
  // An image file, read on first use (mipmapped); white, logged once, when unreadable.
  GLuint FileTexture(const std::string& path, int& width, int& height, engine::FilterMode filter,
                     engine::WrapMode wrap);
  // The material's main texture by resource name; white without one.
  GLuint MaterialTexture(const engine::Material& material, engine::AssetCatalog& catalog);
  // The sprite's texture (code-made or a file); `width` x `height` is 1 x 1 when it has none.
  GLuint SpriteTexture(const engine::Sprite& sprite, int& width, int& height);
  // Frees code-made textures that nobody else holds any more.
  void Sweep();

 private:
  struct GpuTexture {
    GLuint id = 0;
    int width = 1, height = 1;
    std::uint64_t revision = 0;
    std::shared_ptr<const engine::Texture> source;  // keeps the address from being reused
    int filter = -1, wrap = -1;
  };

  GlRenderContext& context_;
  GLuint white_ = 0;
  std::unordered_map<const engine::Texture*, GpuTexture> codeTextures_;
  std::unordered_map<std::string, GpuTexture> fileTextures_;
};

}  // namespace desktop
