// quarterturn: the game's executable.
#include "engine/World.h"

#include <cstdio>
#include <cstring>

namespace {
void PrintHelp() {
  std::printf(
      "usage: quarterturn [options]\n"
      "  --help        show this help\n"
      "  --version     show the version\n");
}
}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintHelp();
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("quarterturn %s\n", QT_VERSION);
      return 0;
    }
    std::fprintf(stderr, "quarterturn: unknown option %s (see --help)\n", argv[i]);
    return 2;
  }
  engine::World world;
  std::printf("quarterturn %s: the engine is up; the playable front end comes with the levels.\n", QT_VERSION);
  for (int frame = 0; frame < 3; ++frame) world.Step(1.0f / 30.0f);
  return 0;
}
