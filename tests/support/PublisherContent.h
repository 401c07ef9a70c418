// The shipped content switched to the publisher edition, in a temporary folder: every folder and
// list of the content linked as it stands, with an edition file of its own.
#pragma once

#include "scenario/Scenario.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>

namespace testsupport {

struct PublisherContent {
  TempFolder folder;
  PublisherContent() {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& e : fs::directory_iterator(scenario::ContentRoot())) {
      if (e.path().filename() == "edition.json") continue;
      fs::create_symlink(e.path(), folder.path() / e.path().filename());
    }
    std::ofstream(folder.path() / "edition.json") << R"({"format": 1, "publisher": true})";
  }
  const std::filesystem::path& path() const { return folder.path(); }
};

}  // namespace testsupport
