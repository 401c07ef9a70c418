// Small pieces the front ends share: option value parsing and a temporary data folder.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// A finite number written in full (no trailing characters).
bool ParseNumber(const std::string& text, double& out);
// An integer written in full.
bool ParseInteger(const std::string& text, long long& out);
// "WxH" with both sides in [minimum, 16384].
bool ParseSize(const std::string& text, int& width, int& height, int minimum = 1);

// A fresh folder under the system's temporary folder, removed with its content when this goes.
// Path() is empty when none could be made.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace platform
