// The engine assertion handler: abort in debug builds, report once per site in release builds.
#include "engine/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
AssertHandler& Installed() {
  static AssertHandler handler;
  return handler;
}
}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
  AssertHandler previous = std::move(Installed());
  Installed() = std::move(handler);
  return previous;
}

void DefaultAssertHandler(AssertSite& site) {
#ifdef NDEBUG
  if (site.reported) return;
  site.reported = true;
  std::fprintf(stderr, "engine: %s (%s) at %s:%d; the call was refused\n", site.message, site.condition, site.file,
               site.line);
#else
  std::fprintf(stderr, "engine: %s (%s) at %s:%d\n", site.message, site.condition, site.file, site.line);
  std::fflush(stderr);
  std::abort();
#endif
}

namespace detail {
bool AssertFailed(AssertSite& site) {
  // A copy: the handler may install another one while it runs.
  AssertHandler handler = Installed();
  if (handler) {
    handler(site);
  } else {
    DefaultAssertHandler(site);
  }
  return false;
}
}  // namespace detail

}  // namespace engine
