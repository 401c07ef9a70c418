// The game's SDL window with its OpenGL context: OpenGL ES 3.0 where the driver offers it,
// else OpenGL 3.3 core. Creating it loads the GL entry points (GlApi.h).
//
// SDL's video subsystem must be initialised before Create and stays initialised after the
// window is gone; the owner calls SDL_Quit.
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace desktop {

struct WindowOptions {
  std::string title = "Quarterturn";
  int width = 1280;  // window size in screen units (the drawable may be larger on HiDPI)
  int height = 720;
  bool fullscreen = false;  // desktop-sized borderless fullscreen
  bool resizable = true;
  bool hidden = false;      // offscreen work (screenshots): never shown
  bool vsync = true;        // ask for swaps synchronised to the display
};

class GlWindow {
 public:
  // Nullptr with a message when no window or no suitable context can be made.
  static std::unique_ptr<GlWindow> Create(const WindowOptions& options, std::string& error);
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  SDL_Window* Sdl() const { return window_; }
  unsigned WindowId() const;
  // The size of the back buffer in pixels.
  void DrawableSize(int& width, int& height) const;
  // The window's size in screen units (mouse coordinates).
  void WindowSize(int& width, int& height) const;
  void Swap();
  void Minimize();

  // True for an OpenGL ES context (shaders take the ES prelude).
  bool IsEs() const { return es_; }
  // Swaps wait for the display's refresh.
  bool HasVsync() const { return vsync_; }
  // "OpenGL ES 3.2 Mesa 22.3.6 (llvmpipe ...)".
  const std::string& Description() const { return description_; }
  const std::string& RendererName() const { return renderer_; }

 private:
  GlWindow() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool es_ = false;
  bool vsync_ = false;
  std::string description_;
  std::string renderer_;
};

}  // namespace desktop
