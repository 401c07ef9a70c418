// The shipped content with a build list of its own, in a temporary folder: every folder and file
// of the content linked as it stands, with build.json and levels.json written for the test. Tests
// whose rule is tied to build indices or to the level that follows another run in it, so that
// they hold whatever the shipped list holds.
#pragma once

#include "scenario/Scenario.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// The hand-made slice levels in a fixed order, as a test build list: the logo and boot scenes,
// "1a" at build index 2 and the level-select root last. Build indices of note: slice_disabled 5
// and slice_rotator 6 (the restart button shows from 6 on), slice_trailer 7, slice_pair 8,
// slice_octet 12 (the last level with arrows), slice_late 13, tutorial the last level.
inline std::vector<std::string> SliceBuildList() {
  return {"logo",
          "boot",
          "1a",
          "slice_family",
          "slice_outer",
          "slice_disabled",
          "slice_rotator",
          "slice_trailer",
          "slice_pair",
          "slice_shared",
          "slice_flexi",
          "slice_free",
          "slice_octet",
          "slice_late",
          "slice_blocks",
          "slice_sign_clash",
          "slice_sign_match",
          "slice_connectors",
          "slice_corner_connector",
          "slice_bloom",
          "slice_one_block",
          "slice_two_blocks",
          "slice_two_walls",
          "slice_after_turn",
          "slice_refusals",
          "slice_pillar",
          "slice_signs_blocks",
          "slice_slide_point",
          "slice_slide_end",
          "slice_slide_connector",
          "slice_staging",
          "tutorial",
          "level_select"};
}

class ListedContent {
 public:
  explicit ListedContent(const std::vector<std::string>& scenes = SliceBuildList()) : scenes_(scenes) {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& e : fs::directory_iterator(scenario::ContentRoot())) {
      const fs::path name = e.path().filename();
      if (name == "build.json" || name == "levels.json") continue;
      fs::create_symlink(e.path(), folder_.path() / name);
    }
    const nlohmann::json list(scenes);
    std::ofstream(folder_.path() / "build.json") << nlohmann::json{{"format", 1}, {"scenes", list}}.dump(2);
    std::ofstream(folder_.path() / "levels.json") << nlohmann::json{{"format", 1}, {"levels", list}}.dump(2);
  }
  const std::filesystem::path& path() const { return folder_.path(); }
  const std::vector<std::string>& Scenes() const { return scenes_; }
  // The build index of a listed scene; -1 when it is not listed.
  int IndexOf(const std::string& scene) const {
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
      if (scenes_[i] == scene) return static_cast<int>(i);
    }
    return -1;
  }

 private:
  TempFolder folder_;
  std::vector<std::string> scenes_;
};

}  // namespace testsupport
