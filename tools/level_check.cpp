// level_check: loads every level of the build list and reports its authoring faults, one line each
// (docs/level-check.md). Exit 0 when clean, 1 on any fault, 2 on bad arguments.
#include "LevelCheck.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

void Usage(std::ostream& out) {
  out << "usage: level_check [--content DIR] [--threads N]\n"
         "  --content DIR  the content folder (default: the project's content)\n"
         "  --threads N    levels checked at once (default: the machine's cores)\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path content = QT_CONTENT_DIR;
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(std::cout);
      return 0;
    }
    if (arg == "--content" && i + 1 < argc) {
      content = argv[++i];
    } else if (arg == "--threads" && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (!end || *end != '\0' || n < 1 || n > 256) {
        std::cerr << "level_check: --threads takes a number from 1 to 256\n";
        return 2;
      }
      threads = static_cast<int>(n);
    } else {
      std::cerr << "level_check: unknown argument " << arg << "\n";
      Usage(std::cerr);
      return 2;
    }
  }
  if (!std::filesystem::is_directory(content)) {
    std::cerr << "level_check: no content folder " << content << "\n";
    return 2;
  }
  const std::vector<levelcheck::Fault> faults = levelcheck::CheckContent(content, threads);
  for (const levelcheck::Fault& f : faults) std::cout << levelcheck::FormatFault(f) << "\n";
  if (!faults.empty()) {
    std::cerr << "level_check: " << faults.size() << " fault(s)\n";
    return 1;
  }
  std::cout << "level_check: every level is clean\n";
  return 0;
}
