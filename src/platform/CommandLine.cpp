// Option value parsing and temporary folders for the front ends.
#include "platform/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <random>
#include <system_error>

namespace platform {

bool ParseNumber(const std::string& text, double& out) {
  const char* begin = text.c_str();
  char* end = nullptr;
  out = std::strtod(begin, &end);
  return end != begin && *end == '\0' && std::isfinite(out);
}

bool ParseInteger(const std::string& text, long long& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

bool ParseSize(const std::string& text, int& width, int& height, int minimum) {
  const auto x = text.find('x');
  long long w = 0, h = 0;
  if (x == std::string::npos || !ParseInteger(text.substr(0, x), w) || !ParseInteger(text.substr(x + 1), h)) return false;
  if (w < minimum || h < minimum || w > 16384 || h > 16384) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

TempDir::TempDir(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::random_device rd;
  std::error_code ec;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path(ec) / (prefix + std::to_string(rd()));
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace platform
