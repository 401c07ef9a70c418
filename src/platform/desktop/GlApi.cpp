// Run-time loading of the GL entry points.
#include "platform/desktop/GlApi.h"

namespace desktop {

GlApi gl;

bool GlApi::Load(void* (*lookup)(const char* name), std::string& error) {
#define QT_GL_LOAD(name, upper)                                          \
  name = reinterpret_cast<PFNGL##upper##PROC>(lookup("gl" #name));       \
  if (!name) {                                                           \
    error = "the OpenGL context has no gl" #name;                        \
    return false;                                                        \
  }
  QT_GL_FUNCTIONS(QT_GL_LOAD)
#undef QT_GL_LOAD
  return true;
}

}  // namespace desktop
