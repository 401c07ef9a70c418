// level_check: loads every level of the build list and reports its authoring faults, one line each
// (docs/level-check.md). Exit 0 when clean, 1 on any fault, 2 on bad arguments.
#include "LevelCheck.h"

#include <iostream>
#include <string>

namespace {

void Usage(std::ostream& out) {
  out << "usage: level_check [--content DIR] [--allow FILE]\n"
         "  --content DIR  the content folder (default: the project's content)\n"
         "  --allow FILE   faults accepted as meant, \"check level path\" a line\n"
         "                 (default: tools/level_check_allowed.txt; \"-\": none)\n"
;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path content = QT_CONTENT_DIR;
  std::filesystem::path allow = QT_ALLOW_FILE;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(std::cout);
      return 0;
    }
    if (arg == "--content" && i + 1 < argc) {
      content = argv[++i];
    } else if (arg == "--allow" && i + 1 < argc) {
      allow = argv[++i];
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
  std::vector<levelcheck::Fault> faults = levelcheck::CheckContent(content);
  std::string error;
  if (allow != "-" && !levelcheck::DropAllowed(allow, faults, error)) {
    std::cerr << "level_check: " << error << "\n";
    return 2;
  }
  for (const levelcheck::Fault& f : faults) std::cout << levelcheck::FormatFault(f) << "\n";
  if (!faults.empty()) {
    std::cerr << "level_check: " << faults.size() << " fault(s)\n";
    return 1;
  }
  std::cout << "level_check: every level is clean\n";
  return 0;
}
