// `cmake --install` into a temporary prefix: what lands there, that the desktop entry, metainfo
// file and icons agree with each other and the validators, and that the installed game runs
// from another folder on its installed content alone.
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs `argv` in `folder` with the test's environment less the variables in `unset`.
Ran RunIn(const fs::path& folder, std::vector<std::string> argv, const std::set<std::string>& unset = {}) {
  testsupport::TempFolder io;
  std::vector<std::string> envp;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (!unset.count(entry.substr(0, entry.find('=')))) envp.push_back(entry);
  }
  std::vector<char*> a, e;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  for (auto& s : envp) e.push_back(s.data());
  e.push_back(nullptr);
  const std::string out = (io.path() / "out").string(), err = (io.path() / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Ran r;
  pid_t pid = -1;
  if (posix_spawnp(&pid, a[0], &actions, nullptr, a.data(), e.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = ReadAll(out);
  r.err = ReadAll(err);
  return r;
}

// "Key=value" lines of the desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> DesktopEntry(const fs::path& file) {
  std::map<std::string, std::string> keys;
  std::istringstream in(ReadAll(file));
  std::string line;
  bool inGroup = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') inGroup = line == "[Desktop Entry]";
    const auto eq = line.find('=');
    if (inGroup && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

// The text of the first <tag ...>text</tag> in an XML file, or of its `attribute`.
std::string XmlText(const std::string& xml, const std::string& tag, const std::string& attribute = "") {
  std::smatch m;
  if (attribute.empty()) {
    if (std::regex_search(xml, m, std::regex("<" + tag + "(\\s[^>]*)?>([^<]*)</" + tag + ">"))) return m[2];
  } else if (std::regex_search(xml, m, std::regex("<" + tag + "\\s[^>]*" + attribute + "=\"([^\"]*)\""))) {
    return m[1];
  }
  return {};
}

// Width and height from a PNG's header chunk; {0, 0} when the file is no PNG.
std::pair<int, int> PngSize(const fs::path& file) {
  const std::string bytes = ReadAll(file);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<int>(v);
  };
  return {be32(16), be32(20)};
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// One install shared by the tests of this file: installing is the slow part.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new testsupport::TempFolder;
    installRun_ = new Ran(RunIn(QT_BINARY_DIR, {QT_CMAKE_COMMAND, "--install", QT_BINARY_DIR, "--prefix",
                                                prefix_->path().string()}));
  }
  static void TearDownTestSuite() {
    delete installRun_;
    delete prefix_;
  }
  void SetUp() override { ASSERT_EQ(installRun_->status, 0) << installRun_->out << installRun_->err; }

  static fs::path Prefix() { return prefix_->path(); }
  static fs::path Content() { return Prefix() / "share/quarterturn/content"; }
  static fs::path DesktopFile() { return Prefix() / "share/applications" / (std::string(QT_APP_ID) + ".desktop"); }
  static fs::path Metainfo() { return Prefix() / "share/metainfo" / (std::string(QT_APP_ID) + ".metainfo.xml"); }
  static fs::path Game() { return Prefix() / "bin/quarterturn"; }

 private:
  static inline testsupport::TempFolder* prefix_ = nullptr;
  static inline Ran* installRun_ = nullptr;
};

TEST_F(Installed, EveryContentFileTheGameReadsIsCopiedAndNoAuthoringSource) {
  const fs::path source = fs::path(QT_SOURCE_DIR) / "content";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    const fs::path rel = fs::relative(entry.path(), source);
    const bool authoring = *rel.begin() == "levels" || rel.filename() == "README.md";
    const fs::path copy = Content() / rel;
    if (authoring) {
      EXPECT_FALSE(fs::exists(copy)) << rel << " is an authoring source and stays out of the install";
    } else {
      ++files;
      ASSERT_TRUE(fs::is_regular_file(copy)) << rel;
      EXPECT_EQ(fs::file_size(copy), entry.file_size()) << rel;
    }
  }
  EXPECT_GT(files, 0);
  // The scenes the build list names are what the game loads first.
  const auto build = nlohmann::json::parse(ReadAll(Content() / "build.json"));
  for (const auto& scene : build.at("scenes")) {
    EXPECT_TRUE(fs::is_regular_file(Content() / "scenes" / (scene.get<std::string>() + ".json"))) << scene;
  }
}

TEST_F(Installed, DesktopEntryMetainfoAndIconsNameEachOther) {
  ASSERT_TRUE(fs::is_regular_file(DesktopFile()));
  const auto entry = DesktopEntry(DesktopFile());
  EXPECT_EQ(entry.at("Type"), "Application");
  // Exec names the installed program as PATH finds it under the prefix.
  const std::string exec = entry.at("Exec").substr(0, entry.at("Exec").find(' '));
  EXPECT_TRUE(fs::is_regular_file(Prefix() / "bin" / exec)) << exec;
  ASSERT_EQ(entry.at("Icon"), QT_APP_ID);
  for (int size : kIconSizes) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const fs::path icon = Prefix() / "share/icons/hicolor" / folder / "apps" / (entry.at("Icon") + ".png");
    EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
  }

  ASSERT_TRUE(fs::is_regular_file(Metainfo()));
  const std::string xml = ReadAll(Metainfo());
  EXPECT_EQ(XmlText(xml, "id"), QT_APP_ID);
  EXPECT_EQ(XmlText(xml, "launchable"), DesktopFile().filename().string());
  EXPECT_EQ(XmlText(xml, "binary"), exec);
  EXPECT_EQ(XmlText(xml, "release", "version"), QT_VERSION_TEXT);
}

TEST_F(Installed, DesktopEntryAndMetainfoPassTheirValidators) {
  bool ran = false;
  if (OnPath("desktop-file-validate")) {
    ran = true;
    const Ran r = RunIn(Prefix(), {"desktop-file-validate", DesktopFile().string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "") << "warnings count too";
  }
  if (OnPath("appstreamcli")) {
    ran = true;
    const Ran r = RunIn(Prefix(), {"appstreamcli", "validate", "--no-net", "--pedantic", Metainfo().string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("pedantic:"), std::string::npos) << r.out;
  }
  if (!ran) GTEST_SKIP() << "neither desktop-file-validate nor appstreamcli is installed";
}

TEST_F(Installed, GameRunsFromAnotherFolderOnItsInstalledContent) {
  const std::set<std::string> noContentOverride{"QUARTERTURN_CONTENT_DIR"};
  testsupport::TempFolder elsewhere;
  const std::vector<std::string> run{Game().string(), "--headless", "--scene", "1a", "--frames", "3", "--dump", "-"};
  const Ran ok = RunIn(elsewhere.path(), run, noContentOverride);
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(nlohmann::json::parse(ok.out).at("activeScene").at("name"), "1a");

  // Without its installed content it fails, naming where it looked, even from a folder that has a
  // content folder of its own: the game never falls back to the working folder or the source tree.
  fs::rename(Content(), Prefix() / "moved-content");
  const Ran missing = RunIn(QT_SOURCE_DIR, run, noContentOverride);
  fs::rename(Prefix() / "moved-content", Content());
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find((Content() / "build.json").string()), std::string::npos) << missing.err;
}

}  // namespace
