// Keeps every test away from the player's own saves: unless the run names a data folder,
// stores that a test forgets to point elsewhere land in a folder of this test run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

class DataFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const char* set = std::getenv("QUARTERTURN_DATA_DIR"); set && *set) return;
    folder_ = std::filesystem::temp_directory_path() / ("quarterturn-tests-" + std::to_string(::getpid()));
    ::setenv("QUARTERTURN_DATA_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

 private:
  std::filesystem::path folder_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DataFolderEnvironment);

}  // namespace
