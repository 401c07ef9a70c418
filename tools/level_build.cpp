// level_build: expands level descriptions (CONTENT/levels/NAME.level) into scene files
// (CONTENT/scenes/NAME.json); see docs/levels-authoring.md.
#include "LevelBuild.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: level_build [--content DIR] [--check] (--all | NAME|FILE ...)\n"
    "  expands CONTENT/levels/NAME.level into CONTENT/scenes/NAME.json\n"
    "  --content DIR  the content folder (default: the game's)\n"
    "  --check        writes nothing; exit 1 when a scene file is not what its description gives\n"
    "  --all          every description in CONTENT/levels\n";

int BadArguments(const std::string& message) {
  std::cerr << "level_build: " << message << "\n" << kUsage;
  return 2;
}

bool ReadAll(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// Replaces `path` with `text` through a temporary file beside it.
bool WriteAtomically(const fs::path& path, const std::string& text) {
  fs::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) fs::remove(temp, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path content = QT_CONTENT_DIR;
  bool check = false, all = false;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a == "--check") {
      check = true;
    } else if (a == "--all") {
      all = true;
    } else if (a == "--content" || a.rfind("--content=", 0) == 0) {
      std::string value;
      if (a == "--content") {
        if (i + 1 >= argc) return BadArguments("--content needs a folder");
        value = argv[++i];
      } else {
        value = a.substr(10);
      }
      if (value.empty()) return BadArguments("--content needs a folder");
      content = value;
    } else if (a.rfind("-", 0) == 0) {
      return BadArguments("unknown option " + a);
    } else {
      names.push_back(a);
    }
  }
  if (all == !names.empty()) return BadArguments(all ? "--all takes no names" : "no description named");
  if (!fs::is_directory(content / "levels")) return BadArguments("no folder " + (content / "levels").string());

  std::vector<fs::path> files;
  if (all) {
    for (const auto& e : fs::directory_iterator(content / "levels"))
      if (e.is_regular_file() && e.path().extension() == ".level") files.push_back(e.path());
    std::sort(files.begin(), files.end());
  } else {
    for (const std::string& n : names) {
      fs::path p = fs::path(n).has_extension() ? fs::path(n) : content / "levels" / (n + ".level");
      if (!fs::is_regular_file(p)) return BadArguments("no description " + p.string());
      files.push_back(p);
    }
  }

  int status = 0;
  for (const fs::path& file : files) {
    // Messages name the file as it lies in the content folder when it lies there.
    std::string label = file.string();
    std::error_code ec;
    fs::path rel = fs::relative(fs::absolute(file), fs::absolute(content), ec);
    if (!ec && !rel.empty() && rel.begin()->string() != "..") label = rel.generic_string();
    std::string text;
    if (!ReadAll(file, text)) {
      std::cerr << label << ": cannot be read\n";
      status = 1;
      continue;
    }
    levelbuild::BuildResult r = levelbuild::BuildLevel(text, label, file.stem().string());
    if (!r.ok) {
      std::cerr << r.error << "\n";
      status = 1;
      continue;
    }
    fs::path scene = content / "scenes" / (r.name + ".json");
    std::string old;
    bool same = ReadAll(scene, old) && old == r.scene;
    if (check) {
      if (!same) {
        std::cerr << "scenes/" << r.name << ".json: differs from what " << label << " gives\n";
        status = 1;
      }
      continue;
    }
    if (same) continue;
    fs::create_directories(scene.parent_path(), ec);
    if (!WriteAtomically(scene, r.scene)) {
      std::cerr << "scenes/" << r.name << ".json: cannot be written\n";
      status = 1;
      continue;
    }
    std::cout << "wrote scenes/" << r.name << ".json\n";
  }
  return status;
}
