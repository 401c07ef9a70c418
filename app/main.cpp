// quarterturn: the game's executable. `--headless` plays without a window (docs/headless.md).
#include "platform/GameHost.h"
#include "platform/headless/HeadlessRunner.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

void PrintHelp() {
  std::printf(
      "usage: quarterturn [options]\n"
      "       quarterturn --headless [options]   (see quarterturn --headless --help)\n"
      "  --help        show this help\n"
      "  --version     show the version\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool headless = false;
  for (const auto& a : args) headless = headless || a == "--headless";
  const std::filesystem::path content = platform::FindContentRoot(argc > 0 ? argv[0] : nullptr, QT_CONTENT_DIR);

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

  for (const auto& a : args) {
    if (a == "--help") {
      PrintHelp();
      return 0;
    }
    if (a == "--version") {
      std::printf("quarterturn %s\n", QT_VERSION);
      return 0;
    }
    std::cerr << "quarterturn: unknown option " << a << " (see --help)\n";
    return 2;
  }
  // The windowed front end comes with the desktop build; until then play the start headless.
  headless::RunOptions options;
  options.contentRoot = content;
  options.seconds = 3.0;
  std::printf("quarterturn %s: no window yet; running the start of the game headless.\n", QT_VERSION);
  return headless::RunHeadless(options, std::cout, std::cerr);
}
