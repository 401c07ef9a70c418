// Keeps Mesa's software GL driver loaded for the life of the desktop test process.
//
// SDL and EGL unload the driver when a test closes its context. Memory the driver keeps for
// the process then points into an unmapped module, and the leak checker of sanitizer builds
// reports it as lost without a name to suppress. Holding one extra reference, marked never to
// unload, keeps that memory reachable; it changes nothing else about how the driver is used.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

struct KeepGlDriverLoaded {
  KeepGlDriverLoaded() {
    std::string dirs;
    if (const char* env = std::getenv("LIBGL_DRIVERS_PATH")) dirs = std::string(env) + ":";
    dirs += "/usr/lib/x86_64-linux-gnu/dri:/usr/lib/aarch64-linux-gnu/dri:/usr/lib64/dri:/usr/lib/dri";
    std::size_t start = 0;
    while (start <= dirs.size()) {
      std::size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      const std::string path = dirs.substr(start, end - start) + "/swrast_dri.so";
      if (end > start && dlopen(path.c_str(), RTLD_LAZY | RTLD_NODELETE)) return;
      start = end + 1;
    }
  }
} keepGlDriverLoaded;

}  // namespace
