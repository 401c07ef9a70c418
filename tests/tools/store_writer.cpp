// Crash-test helper: writes "k" = n+1, n+2, ... to the preference store in the given folder, for
// ever, starting after the stored value n. It prints "start <n>" once, then each value on its own
// line after the write that stored it has returned; the store test kills it at random moments.
//
// Usage: store_writer <data-folder>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "engine/Stores.h"

namespace {

void Report(const std::string& line) {
  // One write() per line: a line on the pipe is all or nothing, whenever the kill lands.
  const std::string text = line + "\n";
  if (::write(STDOUT_FILENO, text.data(), text.size()) < 0) _exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <data-folder>\n", argv[0]);
    return 2;
  }
  engine::PreferenceStore store(argv[1], [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });

  std::int32_t value = store.GetInt("k", 0);
  Report("start " + std::to_string(value));
  for (;;) {
    ++value;
    store.SetInt("k", value);
    Report(std::to_string(value));
  }
}
