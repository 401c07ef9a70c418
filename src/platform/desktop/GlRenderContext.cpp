// The renderer's shared state: problem log, counters, software detection, full-screen triangle.
#include "platform/desktop/GlRenderContext.h"

namespace desktop {

GlRenderContext::~GlRenderContext() {
  if (emptyVao_) gl.DeleteVertexArrays(1, &emptyVao_);
}

void GlRenderContext::Init() {
  if (!emptyVao_) gl.GenVertexArrays(1, &emptyVao_);
  const GLubyte* name = gl.GetString(GL_RENDERER);
  const std::string renderer = name ? reinterpret_cast<const char*>(name) : "";
  for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "swrast"}) {
    if (renderer.find(soft) != std::string::npos) softwareRasterizer_ = true;
  }
}

void GlRenderContext::LogOnce(const std::string& key, const std::string& line) {
  if (logged_.insert(key).second && log_) log_(line);
}

void GlRenderContext::DrawFullScreen() {
  gl.BindVertexArray(emptyVao_);
  gl.DrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
}

}  // namespace desktop
