// quarterturn: the game's executable. It plays in a window (docs/desktop.md), writes offscreen
// screenshots (--screenshot), or plays without a window (--headless, docs/headless.md).
#include "platform/CommandLine.h"
#include "platform/GameHost.h"
#include "platform/headless/HeadlessRunner.h"
#ifdef QT_HAVE_DESKTOP
#include "platform/desktop/DesktopApp.h"
#endif

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // Before anything else (SDL, audio threads): SIGINT and SIGTERM end every mode's frame loop
  // cleanly, with exit status 128 + the signal.
  platform::InstallStopSignalHandlers();
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool headless = platform::ModeOf(args) == platform::Mode::Headless;
  const std::filesystem::path content =
      platform::FindContentRoot(platform::ExecutableDir(argc > 0 ? argv[0] : nullptr), QT_INSTALLED_CONTENT);

  if (headless) {
    headless::RunOptions options;
    options.contentRoot = content;
    std::string error;
    if (!headless::ParseRunOptions(args, options, error)) {
      std::cerr << "quarterturn: " << error << "\n";
      return 2;
    }
    if (options.version) {
      std::printf("quarterturn %s\n", QT_VERSION);
      return 0;
    }
    try {
      return headless::RunHeadless(options, std::cout, std::cerr);
    } catch (const std::exception& e) {
      std::cerr << "quarterturn: " << e.what() << "\n";
      return 1;
    }
  }

#ifdef QT_HAVE_DESKTOP
  desktop::DesktopOptions options;
  std::string error;
  if (!desktop::ParseDesktopOptions(args, options, error)) {
    std::cerr << "quarterturn: " << error << "\n";
    return 2;
  }
  if (options.version) {
    std::printf("quarterturn %s\n", QT_VERSION);
    return 0;
  }
  try {
    return desktop::RunDesktop(options, content, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "quarterturn: " << e.what() << "\n";
    return 1;
  }
#else
  for (const auto& a : args) {
    if (a == "--help") {
      std::printf(
          "usage: quarterturn --headless [options]   (see quarterturn --headless --help)\n"
          "This build has no window (configured with QT_BUILD_DESKTOP=OFF).\n");
      return 0;
    }
    if (a == "--version") {
      std::printf("quarterturn %s\n", QT_VERSION);
      return 0;
    }
  }
  std::fprintf(stderr, "quarterturn: this build has no window (QT_BUILD_DESKTOP=OFF); use --headless\n");
  return 1;
#endif
}
