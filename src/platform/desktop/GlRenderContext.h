// State the desktop renderer's parts share.
//
// The kind of GL context, the problem log (each line once), the frame's counters, the
// software-rasteriser cuts and the full-screen triangle.
//
// Owned by GlRenderer and handed by reference to its caches and passes, which must not outlive
// it. Needs the GL context current (and the entry points loaded) from Init() to destruction.
#pragma once

#include "platform/desktop/GlApi.h"

#include <functional>
#include <set>
#include <string>
#include <utility>

namespace desktop {

// Counters of the last frame drawn.
struct RenderStats {
  int drawCalls = 0;
  int meshes = 0;
  int blended = 0;
  int interfaceItems = 0;
  int bloomLevels = 0;
  int msaaSamples = 0;
  bool fxaa = false;
};

class GlRenderContext {
 public:
  using LogFn = std::function<void(const std::string&)>;

  // `es`: the context is OpenGL ES (shader prelude). `log` receives each problem line once.
  GlRenderContext(bool es, LogFn log) : es_(es), log_(std::move(log)) {}
  ~GlRenderContext();
  GlRenderContext(const GlRenderContext&) = delete;
  GlRenderContext& operator=(const GlRenderContext&) = delete;

  // Makes the full-screen triangle's vertex array and reads the driver's name.
  void Init();

  bool Es() const { return es_; }
  // Sends `line` unless a line with the same `key` was sent before.
  void LogOnce(const std::string& key, const std::string& line);

  RenderStats& Stats() { return stats_; }
  const RenderStats& Stats() const { return stats_; }

  // The context draws in software (llvmpipe and the like); known after Init().
  bool SoftwareRasterizer() const { return softwareRasterizer_; }
  void SetCutsForSoftware(bool on) { cutsForSoftware_ = on; }
  // Frames are cut to what a software rasteriser draws at the game's rates.
  bool Cut() const { return softwareRasterizer_ && cutsForSoftware_; }

  // One triangle covering the viewport, for the program bound (kFullScreenVertex); counted as
  // a draw call.
  void DrawFullScreen();

 private:
  bool es_;
  LogFn log_;
  std::set<std::string> logged_;
  RenderStats stats_;
  bool softwareRasterizer_ = false;
  bool cutsForSoftware_ = true;
  GLuint emptyVao_ = 0;
};

}  // namespace desktop
