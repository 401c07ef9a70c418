// The renderer's GLSL programs. Each is one source for OpenGL ES 3.0 and OpenGL 3.3 core: a
// small prelude picks the version line and the precision.
#pragma once

#include "platform/desktop/GlApi.h"

#include <string>

namespace desktop {

// "#version 300 es" with high precision, or "#version 330 core".
std::string ShaderPrelude(bool es);

struct ShaderProgram {
  GLuint id = 0;
  GLint Uniform(const char* name) const { return gl.GetUniformLocation(id, name); }
};

// Compiles and links `vertex` and `fragment` (without their prelude; `defines` goes right after
// it, in both). False with the driver's message, prefixed by `label`, on failure.
bool BuildProgram(bool es, const char* label, const char* vertex, const char* fragment, ShaderProgram& out,
                  std::string& error, const std::string& defines = {});

// Vertex attribute slots shared by every program.
inline constexpr GLuint kAttribPosition = 0;
inline constexpr GLuint kAttribNormal = 1;
inline constexpr GLuint kAttribUv = 2;
inline constexpr GLuint kAttribColor = 3;

namespace shaders {
// Meshes: per-pixel lighting from directional, point and spot lights, base and emission colour.
// Built per variant with LIT, TEXTURED, FOG and ORTHOGRAPHIC (0 or 1), DIRECTIONAL_COUNT and
// POINT_COUNT defined:
// the light loops get constant bounds and unused work drops out (a software rasteriser pays for
// every instruction of every pixel).
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// Sprites, trails, lines and interface elements: vertex colour times a texture.
extern const char* const kFlatVertex;
extern const char* const kFlatFragment;
// A full-screen triangle (no vertex buffer) and the passes drawn with it. The composite pass
// is built per variant with FXAA, SHARPEN, BLOOM, GRADING, TONE, COLORIZE and VIGNETTE (0 or 1).
extern const char* const kFullScreenVertex;
extern const char* const kGradientFragment;
extern const char* const kBloomPrefilterFragment;
extern const char* const kBloomDownFragment;
extern const char* const kBloomUpFragment;
extern const char* const kBloomAddFragment;
extern const char* const kCompositeFragment;
// The software glow grid: clip-space positions with the glow's colour, nothing sampled.
extern const char* const kGlowGridVertex;
extern const char* const kGlowGridFragment;
}  // namespace shaders

}  // namespace desktop
