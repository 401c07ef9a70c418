// Engine assertions: checks on the calling code's mistakes (a parent cycle, destroying an
// object from inside its own call, re-entering the frame ...), with a handler tests can replace.
//
//   if (!QT_ASSERT(ok, "what the caller did wrong")) return;  // refuse the call
//
// QT_ASSERT evaluates to true when `condition` holds. Otherwise it calls the handler with the
// failing site and evaluates to false, and the caller refuses the call (returns without doing
// anything). The default handler:
//   - debug builds (NDEBUG not defined): prints the message and the site, and aborts at once;
//   - release builds: prints the message and the site to standard error once per site, and
//     returns, so the call is refused and the program carries on.
// A handler installed with SetAssertHandler (or ScopedAssertHandler) is called instead on every
// failure and decides alone; when it returns, the call is refused.
#pragma once

#include <functional>

namespace engine {

// One QT_ASSERT in the source. Lives for the whole program.
struct AssertSite {
  const char* file;
  int line;
  const char* condition;
  const char* message;
  bool reported = false;  // the default release handler has printed this site
};

using AssertHandler = std::function<void(AssertSite&)>;

// Installs `handler` (empty: the default) and returns the one installed before.
AssertHandler SetAssertHandler(AssertHandler handler);
// The default behaviour described above.
void DefaultAssertHandler(AssertSite& site);

// Installs a handler for its lifetime, then puts the previous one back.
class ScopedAssertHandler {
 public:
  explicit ScopedAssertHandler(AssertHandler handler) : previous_(SetAssertHandler(std::move(handler))) {}
  ~ScopedAssertHandler() { SetAssertHandler(std::move(previous_)); }
  ScopedAssertHandler(const ScopedAssertHandler&) = delete;
  ScopedAssertHandler& operator=(const ScopedAssertHandler&) = delete;

 private:
  AssertHandler previous_;
};

namespace detail {
// Calls the handler for a failed check; always false.
bool AssertFailed(AssertSite& site);
}  // namespace detail

}  // namespace engine

// `message` must be a string literal.
#define QT_ASSERT(condition, message)                                                   \
  (static_cast<bool>(condition) ||                                                      \
   ::engine::detail::AssertFailed([]() -> ::engine::AssertSite& {                       \
     static ::engine::AssertSite site{__FILE__, __LINE__, #condition, message};         \
     return site;                                                                       \
   }()))
