// The mesh shader's variants, one per light set, with their once-a-frame uniforms.
//
// A variant per lit or not, textured, fog, camera kind and directional and point light counts,
// built on first use, with its uniform locations; the frame's uniforms (camera, lights, ambient,
// fog) are loaded into each variant once a frame.
//
// Needs the GL context current whenever it is used and when destroyed.
#pragma once

#include "platform/desktop/GlRenderContext.h"
#include "platform/desktop/GlShaders.h"
#include "platform/desktop/RenderFrame.h"

#include <cstdint>
#include <map>
#include <vector>

namespace desktop {

class GlMeshPrograms {
 public:
  // A variant with its uniform locations.
  struct Program {
    ShaderProgram program;
    GLint model = -1, normalMatrix = -1, color = -1, emission = -1, specular = -1, metallic = -1;
    GLint viewProjection = -1, texture = -1, ambient = -1, cameraPosition = -1, cameraForward = -1;
    GLint fog = -1;
    GLint dirDirection = -1, dirColor = -1, dirHalf = -1, pointPosition = -1, pointColor = -1, pointDirection = -1;
    GLint pointParams = -1;
    std::uint64_t frameSet = 0;  // the frame whose uniforms it holds
  };

  explicit GlMeshPrograms(GlRenderContext& context) : context_(context) {}
  ~GlMeshPrograms();
  GlMeshPrograms(const GlMeshPrograms&) = delete;
  GlMeshPrograms& operator=(const GlMeshPrograms&) = delete;

  // Starts frame number `frame` (counting from 1): takes its lights and forgets the bound
  // variant. Call before the frame's first Bind.
  void BeginFrame(const RenderFrame& frame, std::uint64_t number);
  // Builds the variant on first use, makes it current and loads the frame's uniforms into it
  // once per frame. nullptr when it cannot be built (logged once).
  Program* Bind(bool lit, bool textured, const RenderFrame& frame);
  // Another program was made current: the next Bind makes its variant current again.
  void Unbound() { current_ = nullptr; }

 private:
  struct FrameLights {
    std::vector<engine::Vec3> dirDirection, dirColor, pointPosition, pointColor, pointDirection;
    std::vector<engine::Vec2> pointParams;
  };

  GlRenderContext& context_;
  std::map<int, Program> programs_;
  Program* current_ = nullptr;
  FrameLights lights_;
  std::uint64_t frame_ = 0;
  bool buildError_ = false;
};

}  // namespace desktop
