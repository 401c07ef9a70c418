// The desktop front end: the game in an SDL window drawn with OpenGL, or one frame of it
// rendered offscreen into a PNG file (docs/desktop.md has the command line).
#pragma once

#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/GlWindow.h"
#include "platform/desktop/ImageIo.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace desktop {

struct DesktopOptions {
  bool help = false;
  bool version = false;
  bool fullscreen = false;
  int width = 1280;  // --geometry
  int height = 720;
  bool mute = false;
  bool verbose = false;
  std::string level;    // --level NAME|PATH; empty: the normal start at build index 0
  std::string dataDir;  // --data-dir; empty: the user's data folder (screenshots: a temporary one)
  std::optional<std::uint32_t> seed;  // --seed; default: random in play, 1 for screenshots
  std::optional<double> seconds;      // --seconds: run time (screenshots: default 5)
  bool noFrameCap = false;            // --no-frame-cap: draw as fast as possible (measuring)
  std::string screenshot;             // --screenshot FILE
  std::string inputFile;              // --input FILE: an input script instead of mouse and keys
};

// Reads the window's options, or the screenshot's when --screenshot is among them, from the
// shared option table (platform/CommandLine.h). False with a one-line message for bad arguments.
bool ParseDesktopOptions(const std::vector<std::string>& args, DesktopOptions& options, std::string& error);
// The window's and the screenshot's options from the shared table.
void PrintDesktopHelp(std::ostream& out);

// Plays in a window, or writes a screenshot when options.screenshot is set. Exit status: 0
// normal end; 2 bad input (scene, input script, a --data-dir that cannot be a folder); 1
// anything else (no display, no GL context); platform::StopExitStatus when SIGINT or SIGTERM
// ended the run (platform::InstallStopSignalHandlers). A failed save is reported once on `err`.
int RunDesktop(const DesktopOptions& options, const std::filesystem::path& contentRoot, std::ostream& out,
               std::ostream& err);

// Neither $DISPLAY nor $WAYLAND_DISPLAY is set, and no SDL video driver is forced.
bool NoDisplay();

// A hidden window with a GL context and a renderer, drawing into an image of a fixed size:
// screenshots and tests. Frames are drawn at full quality even in software (see
// GlRenderer::SetCutsForSoftware). Without a display it uses SDL's offscreen video driver (EGL with
// Mesa's software renderer works; no X server needed).
class OffscreenRenderer {
 public:
  // `log` receives the renderer's problem lines (default: SDL's log).
  static std::unique_ptr<OffscreenRenderer> Create(int width, int height, std::string& error,
                                                   GlRenderer::LogFn log = {});
  ~OffscreenRenderer();
  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

  // Draws the world's frame now and reads it back.
  ImageRgba Render(engine::World& world);
  GlRenderer& Renderer() { return *renderer_; }
  const std::string& Description() const { return window_->Description(); }
  const std::string& RendererName() const { return window_->RendererName(); }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  OffscreenRenderer() = default;
  bool ownsVideo_ = false;
  int width_ = 0, height_ = 0;
  std::unique_ptr<GlWindow> window_;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<OffscreenTarget> target_;
};

struct ScreenshotRequest {
  std::filesystem::path contentRoot;
  std::string level;      // empty: build index 0
  std::string inputFile;  // an input script (docs/headless.md), or empty
  double seconds = 5.0;   // game run before the frame is taken, at a fixed step
  double dt = 1.0 / 30.0;
  int width = 1280, height = 720;
  std::string dataDir;  // empty: a temporary folder, removed afterwards
  std::uint32_t seed = 1;
  bool verbose = false;
};

// Runs the game deterministically (as the headless runner does) and renders the last frame.
// Returns the exit status (0, 2 for bad content or input, 1 otherwise, platform::StopExitStatus
// when a stop signal came first) with a message in `error`.
int CaptureScreenshot(const ScreenshotRequest& request, ImageRgba& image, std::string& error, std::ostream& log);

}  // namespace desktop
