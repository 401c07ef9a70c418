// SDL window and GL context creation.
#include "platform/desktop/GlWindow.h"

#include "platform/desktop/GlApi.h"

#include <SDL.h>

namespace desktop {

namespace {

struct ContextKind {
  bool es;
  int major, minor;
};

void SetContextAttributes(const ContextKind& kind) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kind.es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kind.major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind.minor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, kind.es ? 0 : SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  // A plain frame is drawn straight into the window, so it needs depth.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

std::string GlString(GLenum name) {
  const GLubyte* s = gl.GetString(name);
  return s ? reinterpret_cast<const char*>(s) : "";
}

}  // namespace

std::unique_ptr<GlWindow> GlWindow::Create(const WindowOptions& options, std::string& error) {
  std::unique_ptr<GlWindow> w(new GlWindow());
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

  const ContextKind kinds[] = {{true, 3, 0}, {false, 3, 3}};
  std::string failures;
  for (const ContextKind& kind : kinds) {
    SetContextAttributes(kind);
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          options.width, options.height, flags);
    if (!window) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
      failures += std::string(failures.empty() ? "" : "; ") + (kind.es ? "OpenGL ES 3.0: " : "OpenGL 3.3 core: ") +
                  SDL_GetError();
      SDL_DestroyWindow(window);
      continue;
    }
    w->window_ = window;
    w->context_ = context;
    w->es_ = kind.es;
    break;
  }
  if (!w->window_) {
    error = "no OpenGL ES 3.0 or OpenGL 3.3 context: " + failures;
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  if (!gl.Load(&SDL_GL_GetProcAddress, error)) return nullptr;
  w->renderer_ = GlString(GL_RENDERER);
  w->description_ = GlString(GL_VERSION) + " (" + w->renderer_ + ")";
  w->vsync_ = false;
  if (options.vsync) {
    // Adaptive sync first (late frames tear instead of waiting a whole refresh), then plain.
    w->vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
  } else {
    SDL_GL_SetSwapInterval(0);
  }
  return w;
}

GlWindow::~GlWindow() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
}

unsigned GlWindow::WindowId() const { return SDL_GetWindowID(window_); }

void GlWindow::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

void GlWindow::WindowSize(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }

void GlWindow::Swap() { SDL_GL_SwapWindow(window_); }

void GlWindow::Minimize() { SDL_MinimizeWindow(window_); }

}  // namespace desktop
