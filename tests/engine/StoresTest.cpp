// The preference and settings stores: defaults, persistence, separation, the file format's
// integrity check, corrupt-file recovery, the data folder lookup and survival of SIGKILL.
#include "engine/Stores.h"

#include "engine/StoreService.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using engine::DecodeStoreText;
using engine::EncodeStoreText;
using engine::IntStore;
using engine::PreferenceStore;
using engine::SettingsStore;
using engine::StoreEntries;
using engine::StoreFile;

namespace {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "qt-stores-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // Names of the files in the folder, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

struct LogLines {
  std::vector<std::string> lines;
  engine::StoreLog Sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
  bool Mentions(const std::string& text) const {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// `body` (header and entry lines) followed by an end line with a correct checksum over it.
std::string Sealed(const std::string& body, std::size_t count) {
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", engine::StoreCrc32(body));
  return body + "end " + std::to_string(count) + " " + crc + "\n";
}

const std::string kHeader = "quarterturn-store 1\n";

const StoreEntries kSample = {{"last_level", 4}, {"level_progress", 3}, {"odd key=%\n", -7}};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Format

TEST(StoreFormatTest, OddKeysAndExtremeValuesRoundTripThroughTheFile) {
  const StoreEntries entries = {
      {"", 1},
      {" ", 2},
      {"two words", INT32_MIN},
      {"=", INT32_MAX},
      {"a=b=c", 0},
      {"%", -1},
      {"%41", 41},  // looks like an escape, must stay three characters
      {"line\nbreak", 10},
      {"\r\n", 13},
      {"tab\there", 9},
      {"zażółć gęślą jaźń", 5},
      {"日本語", 6},
      {"\x01\x7f\xff", 7},
      {std::string("nul\0byte", 8), 8},
      {std::string(1000, 'x'), 1000},
      {"end 0 00000000", 11},  // looks like an end line
  };
  TempFolder dir;
  {
    PreferenceStore store(dir.path());
    for (const auto& [k, v] : entries) store.SetInt(k, v);
  }
  PreferenceStore reopened(dir.path());
  EXPECT_EQ(reopened.Entries(), entries);
  for (const auto& [k, v] : entries) EXPECT_EQ(reopened.GetInt(k, 12345), v) << engine::EncodeStoreKey(k);

  // Escaping keeps every entry on one line.
  const std::string text = EncodeStoreText(entries);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(entries.size() + 2));
}

TEST(StoreFormatTest, EveryTruncationAndSingleBitFlipIsRefused) {
  const std::string text = EncodeStoreText(kSample);
  ASSERT_TRUE(DecodeStoreText(text).ok()) << DecodeStoreText(text).error;
  for (std::size_t len = 0; len < text.size(); ++len) {
    EXPECT_FALSE(DecodeStoreText(text.substr(0, len)).ok()) << "truncated to " << len;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = text;
      flipped[i] = static_cast<char>(flipped[i] ^ (1 << bit));
      EXPECT_FALSE(DecodeStoreText(flipped).ok()) << "byte " << i << " bit " << bit;
    }
  }
}

TEST(StoreFormatTest, MalformedContentBehindAValidChecksumIsRefused) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // expected part of the reason; empty = must be accepted
  };
  const std::string good = EncodeStoreText(kSample);
  std::string upperCrc = Sealed(kHeader, 0);
  for (std::size_t i = upperCrc.size() - 9; i < upperCrc.size(); ++i) upperCrc[i] = static_cast<char>(std::toupper(upperCrc[i]));
  const std::vector<Case> cases = {
      {"extreme values", Sealed(kHeader + "a=-2147483648\nb=2147483647\n", 2), ""},
      {"no entries", Sealed(kHeader, 0), ""},
      {"newer version", Sealed("quarterturn-store 2\na=1\n", 1), "unsupported format version \"2\""},
      {"other file", Sealed("hello\na=1\n", 1), "not a store file"},
      {"count too high", Sealed(kHeader + "a=1\n", 2), "entry count mismatch"},
      {"count too low", Sealed(kHeader + "a=1\nb=2\n", 1), "entry count mismatch"},
      {"repeated key", Sealed(kHeader + "a=1\na=2\n", 2), "repeated or out of order"},
      {"keys out of order", Sealed(kHeader + "b=1\na=2\n", 2), "repeated or out of order"},
      {"no equals sign", Sealed(kHeader + "a1\n", 1), "no '='"},
      {"leading zero", Sealed(kHeader + "a=01\n", 1), "bad value"},
      {"negative zero", Sealed(kHeader + "a=-0\n", 1), "bad value"},
      {"plus sign", Sealed(kHeader + "a=+1\n", 1), "bad value"},
      {"above int32", Sealed(kHeader + "a=2147483648\n", 1), "bad value"},
      {"below int32", Sealed(kHeader + "a=-2147483649\n", 1), "bad value"},
      {"empty value", Sealed(kHeader + "a=\n", 1), "bad value"},
      {"raw space in key", Sealed(kHeader + "a b=1\n", 1), "bad key"},
      {"lowercase escape", Sealed(kHeader + "%3d=1\n", 1), "bad key"},
      {"needless escape", Sealed(kHeader + "%41=1\n", 1), "bad key"},
      {"cut escape", Sealed(kHeader + "a%4=1\n", 1), "bad key"},
      {"uppercase checksum", upperCrc, "malformed end line"},
      {"bytes after the end line", good + "x", "last line is incomplete"},
      {"line after the end line", good + "x=1\n", "no end line"},
      {"empty", "", "empty file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = DecodeStoreText(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << r.error;
    } else {
      EXPECT_FALSE(r.ok());
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
      EXPECT_TRUE(r.entries.empty());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// File recovery

TEST(StoreFileTest, CorruptMainIsSetAsideAndAGoodBackupReadInstead) {
  const std::string good = EncodeStoreText(kSample);
  std::string badChecksum = good;
  badChecksum[badChecksum.find("=4") + 1] = '5';
  std::string garbage(300, '\0');
  std::mt19937 rng(7);
  for (char& ch : garbage) ch = static_cast<char>(rng());
  std::string wrongVersion = good;
  wrongVersion.replace(0, kHeader.size() - 1, "quarterturn-store 9");

  const std::vector<std::pair<const char*, std::string>> corruptions = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"garbage", garbage},
      {"wrong version", wrongVersion},
      {"bad checksum", badChecksum},
  };
  const StoreEntries backupEntries = {{"level_progress", 2}};
  enum class Backup { None, Good, Corrupt };

  for (const auto& [name, bytes] : corruptions) {
    for (Backup backup : {Backup::None, Backup::Good, Backup::Corrupt}) {
      SCOPED_TRACE(std::string(name) + ", backup " + std::to_string(static_cast<int>(backup)));
      TempFolder dir;
      const fs::path main = dir.path() / "s.store";
      const fs::path bak = dir.path() / "s.store.bak";
      WriteBytes(main, bytes);
      if (backup == Backup::Good) WriteBytes(bak, EncodeStoreText(backupEntries));
      if (backup == Backup::Corrupt) WriteBytes(bak, garbage);

      LogLines log;
      StoreFile file(main, "test store", log.Sink());
      const StoreEntries loaded = file.Load();
      EXPECT_EQ(loaded, backup == Backup::Good ? backupEntries : StoreEntries{});

      // The corrupt main is kept byte for byte under a new name.
      EXPECT_FALSE(fs::exists(main));
      EXPECT_EQ(ReadBytes(dir.path() / "s.store.corrupt-1"), bytes);
      EXPECT_TRUE(log.Mentions(main.string() + " is unreadable"));
      if (backup == Backup::Good) {
        EXPECT_TRUE(log.Mentions("using the backup"));
        EXPECT_FALSE(log.Mentions("starting empty"));
      } else {
        EXPECT_TRUE(log.Mentions("starting empty"));
      }
      if (backup == Backup::Corrupt) {
        EXPECT_FALSE(fs::exists(bak));
        EXPECT_EQ(ReadBytes(dir.path() / "s.store.bak.corrupt-1"), garbage);
      }

      // The store carries on: the next save and load work without complaint.
      StoreEntries next = loaded;
      next["after"] = 1;
      ASSERT_TRUE(file.Save(next));
      LogLines quiet;
      EXPECT_EQ(StoreFile(main, "test store", quiet.Sink()).Load(), next);
      EXPECT_TRUE(quiet.lines.empty());
    }
  }
}

TEST(StoreFileTest, MissingFilesReadEmptyAndAMissingMainFallsBackToTheBackup) {
  TempFolder dir;
  const fs::path main = dir.path() / "s.store";
  {
    LogLines log;
    EXPECT_TRUE(StoreFile(main, "test store", log.Sink()).Load().empty());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(dir.Files().empty());
  }
  // A crash between moving the main away and renaming the new one in leaves only the backup.
  WriteBytes(dir.path() / "s.store.bak", EncodeStoreText(kSample));
  LogLines log;
  EXPECT_EQ(StoreFile(main, "test store", log.Sink()).Load(), kSample);
  EXPECT_TRUE(log.Mentions("using the backup"));
}

TEST(StoreFileTest, EachSaveKeepsThePreviousContentAsTheBackup) {
  TempFolder dir;
  const fs::path main = dir.path() / "s.store";
  StoreFile file(main, "test store", [](const std::string&) {});
  file.Load();
  for (int v = 1; v <= 3; ++v) ASSERT_TRUE(file.Save({{"v", v}}));
  EXPECT_EQ(DecodeStoreText(ReadBytes(main)).entries, (StoreEntries{{"v", 3}}));
  EXPECT_EQ(DecodeStoreText(ReadBytes(dir.path() / "s.store.bak")).entries, (StoreEntries{{"v", 2}}));
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"s.store", "s.store.bak"}));

  WriteBytes(main, "quarterturn-store 1\nv=3\n");  // cut short
  EXPECT_EQ(StoreFile(main, "test store", [](const std::string&) {}).Load(), (StoreEntries{{"v", 2}}));
}

TEST(StoreFileTest, SetAsideFilesAreNeverOverwritten) {
  TempFolder dir;
  const fs::path main = dir.path() / "s.store";
  auto load = [&] { return StoreFile(main, "test store", [](const std::string&) {}).Load(); };

  WriteBytes(main, "first damage");
  load();
  StoreFile writer(main, "test store", [](const std::string&) {});
  writer.Load();
  ASSERT_TRUE(writer.Save(kSample));
  WriteBytes(main, "second damage");
  load();
  WriteBytes(main, "third damage");
  load();
  EXPECT_EQ(ReadBytes(dir.path() / "s.store.corrupt-1"), "first damage");
  EXPECT_EQ(ReadBytes(dir.path() / "s.store.corrupt-2"), "second damage");
  EXPECT_EQ(ReadBytes(dir.path() / "s.store.corrupt-3"), "third damage");
}

// ---------------------------------------------------------------------------------------------
// Stores

TEST(StoresTest, EmptyStoresGiveTheCallersDefault) {
  TempFolder dir;
  PreferenceStore prefs(dir.path());
  SettingsStore settings(dir.path());
  EXPECT_EQ(settings.GetInt("battery_save_state", -999), -999);
  EXPECT_EQ(prefs.GetInt("level_progress", 0), 0);
  EXPECT_EQ(prefs.GetInt("last_level", 17), 17);
  EXPECT_FALSE(prefs.HasKey("level_progress"));
  EXPECT_TRUE(settings.Entries().empty());
  EXPECT_TRUE(dir.Files().empty()) << "reading must not create files";
}

TEST(StoresTest, EveryWriteIsOnDiskWhenItReturns) {
  using Factory = std::function<std::unique_ptr<IntStore>(const fs::path&)>;
  const std::vector<std::pair<const char*, Factory>> kinds = {
      {"preference", [](const fs::path& d) { return std::make_unique<PreferenceStore>(d); }},
      {"settings", [](const fs::path& d) { return std::make_unique<SettingsStore>(d); }},
  };
  for (const auto& [name, make] : kinds) {
    SCOPED_TRACE(name);
    TempFolder dir;
    auto store = make(dir.path());
    store->SetInt("level_progress", 5);
    store->SetInt("last_level", 7);
    store->SetInt("last_level", 8);
    EXPECT_EQ(make(dir.path())->Entries(), (StoreEntries{{"last_level", 8}, {"level_progress", 5}}));
    store->DeleteKey("last_level");
    EXPECT_EQ(make(dir.path())->Entries(), (StoreEntries{{"level_progress", 5}}));
    store->DeleteAll();
    EXPECT_TRUE(make(dir.path())->Entries().empty());
  }
}

TEST(StoresTest, PreferenceAndSettingsStoresAreSeparate) {
  TempFolder dir;
  {
    PreferenceStore prefs(dir.path());
    SettingsStore settings(dir.path());
    prefs.SetInt("mute_state", 1);
    settings.SetInt("level_progress", 9);
    EXPECT_EQ(settings.GetInt("mute_state", 0), 0);
    EXPECT_EQ(prefs.GetInt("level_progress", 0), 0);
    EXPECT_NE(prefs.FilePath(), settings.FilePath());
  }
  PreferenceStore prefs(dir.path());
  SettingsStore settings(dir.path());
  EXPECT_EQ(prefs.Entries(), (StoreEntries{{"mute_state", 1}}));
  EXPECT_EQ(settings.Entries(), (StoreEntries{{"level_progress", 9}}));
}

TEST(StoresTest, AStoreIsReadOnFirstUseAndThenServedFromMemory) {
  TempFolder dir;
  PreferenceStore store(dir.path());
  auto writeFile = [&](int v) {
    StoreFile f(dir.path() / PreferenceStore::kFileName, "test", [](const std::string&) {});
    f.Load();
    f.Save({{"k", v}});
  };
  writeFile(1);  // after construction: nothing was read yet
  EXPECT_FALSE(store.IsLoaded());
  EXPECT_EQ(store.GetInt("k", 0), 1);
  writeFile(2);
  EXPECT_EQ(store.GetInt("k", 0), 1);
  EXPECT_EQ(PreferenceStore(dir.path()).GetInt("k", 0), 2);
}

TEST(StoresTest, ApplicationEventsSaveAUsedPreferenceStore) {
  const std::vector<std::pair<const char*, std::function<void(PreferenceStore&)>>> events = {
      {"pause", [](PreferenceStore& s) { s.OnApplicationPause(true); }},
      {"resume", [](PreferenceStore& s) { s.OnApplicationPause(false); }},
      {"focus lost", [](PreferenceStore& s) { s.OnApplicationFocus(false); }},
      {"focus gained", [](PreferenceStore& s) { s.OnApplicationFocus(true); }},
      {"quit", [](PreferenceStore& s) { s.OnApplicationQuit(); }},
  };
  for (const auto& [name, deliver] : events) {
    SCOPED_TRACE(name);
    TempFolder dir;
    PreferenceStore unused(dir.path());
    deliver(unused);
    EXPECT_TRUE(dir.Files().empty()) << "an unused store has nothing to save";

    PreferenceStore store(dir.path());
    store.SetInt("level_progress", 3);
    for (const auto& f : dir.Files()) fs::remove(dir.path() / f);
    deliver(store);
    EXPECT_EQ(PreferenceStore(dir.path()).GetInt("level_progress", 0), 3);
  }
}

// The world's pause reaches the preference store through the store service: a progress file lost
// since the last write is written again when the application pauses.
TEST(StoresTest, TheWorldsPauseSavesThePreferenceStore) {
  TempFolder dir;
  engine::World world;
  auto& stores = world.Service<engine::StoreService>();
  stores.OpenIn(dir.path());
  stores.Prefs().SetInt("level_progress", 4);
  const fs::path file = dir.path() / PreferenceStore::kFileName;
  ASSERT_TRUE(fs::exists(file));
  fs::remove(file);
  world.SendApplicationPause(true);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(PreferenceStore(dir.path()).GetInt("level_progress", 0), 4);
}

TEST(StoresTest, AFailedSaveIsLoggedOnceAndTheValueKeptInMemory) {
  TempFolder dir;
  const fs::path blocked = dir.path() / "data";
  WriteBytes(blocked, "a file where the folder should be");
  LogLines log;
  PreferenceStore store(blocked, log.Sink());
  store.SetInt("a", 1);
  store.SetInt("a", 2);
  EXPECT_EQ(store.GetInt("a", 0), 2);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("could not save"), std::string::npos) << log.lines[0];

  fs::remove(blocked);
  store.SetInt("b", 3);
  EXPECT_TRUE(log.Mentions("again"));
  EXPECT_EQ(PreferenceStore(blocked).Entries(), (StoreEntries{{"a", 2}, {"b", 3}}));
}

TEST(StoresTest, TheFirstFailedSaveOfEitherStoreIsReportedOnceWithTheFolderAndTheReason) {
  TempFolder dir;
  const fs::path data = dir.path() / "data";
  engine::World world;
  auto& stores = world.Service<engine::StoreService>();
  std::vector<std::string> reports;
  stores.SetSaveProblemHandler([&reports](const std::string& line) { reports.push_back(line); });
  stores.OpenIn(data);
  stores.Prefs().SetInt("level", 1);
  EXPECT_FALSE(stores.SaveFailed());
  EXPECT_TRUE(reports.empty());

  // The folder gives way to a file: every later save fails, and root cannot write there either.
  fs::remove_all(data);
  WriteBytes(data, "not a folder");
  stores.Prefs().SetInt("level", 2);
  stores.Settings().SetInt("mute_state", 1);
  world.SendApplicationPause(true);  // the preference store saves again
  const std::string expected = "cannot save progress in " + data.string() + ": Not a directory";
  ASSERT_EQ(reports, std::vector<std::string>{expected});
  EXPECT_TRUE(stores.SaveFailed());
  EXPECT_EQ(stores.SaveProblem(), expected);
  EXPECT_EQ(stores.Prefs().GetInt("level"), 2);  // kept in memory

  // A store opened afresh reports its own first failure again.
  stores.OpenIn(dir.path() / "data" / "deeper");
  EXPECT_FALSE(stores.SaveFailed());
  stores.Settings().SetInt("mute_state", 0);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], "cannot save progress in " + (data / "deeper").string() + ": Not a directory");
}

// ---------------------------------------------------------------------------------------------
// Data folder

TEST(DataDirTest, OptionBeatsVariablesAndTheFolderIsCreated) {
  TempFolder tmp;
  const std::string root = tmp.path().string();
  struct Case {
    const char* name;
    std::string option;
    std::map<std::string, std::string> env;
    fs::path expected;
  };
  const std::map<std::string, std::string> all = {
      {"QUARTERTURN_DATA_DIR", root + "/env"}, {"XDG_DATA_HOME", root + "/xdg"}, {"HOME", root + "/home"}};
  const std::vector<Case> cases = {
      {"option", root + "/opt", all, root + "/opt"},
      {"own variable", "", all, root + "/env"},
      {"empty own variable", "", {{"QUARTERTURN_DATA_DIR", ""}, {"XDG_DATA_HOME", root + "/xdg"}}, root + "/xdg/quarterturn"},
      {"xdg", "", {{"XDG_DATA_HOME", root + "/xdg"}, {"HOME", root + "/home"}}, root + "/xdg/quarterturn"},
      {"relative xdg ignored", "", {{"XDG_DATA_HOME", "rel"}, {"HOME", root + "/home"}},
       root + "/home/.local/share/quarterturn"},
      {"home", "", {{"HOME", root + "/home"}}, root + "/home/.local/share/quarterturn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto env = [&c](const std::string& name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    std::string error;
    const fs::path dir = engine::ResolveDataDir(c.option, env, &error);
    EXPECT_EQ(dir, c.expected);
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(error.empty()) << error;
  }
}

// ---------------------------------------------------------------------------------------------
// Crash safety: a writer process killed at random moments never loses an acknowledged write
// and never leaves a store that fails to load.

#ifdef QT_STORE_WRITER
namespace {

struct WriterRun {
  bool started = false;
  std::int32_t startValue = 0;
  std::int32_t lastAcked = 0;  // the last value whose write had returned
};

WriterRun RunWriterAndKill(const fs::path& folder, std::chrono::microseconds killAfter) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  const std::string exe = QT_STORE_WRITER;
  const std::string dir = folder.string();
  char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(dir.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    throw std::runtime_error("cannot start " + exe);
  }
  // The kill moment counts from the writer's start line, so that a slow start (a sanitizer
  // build, a loaded machine) does not turn every round into a kill before the first write.
  std::string out;
  char buf[4096];
  const auto startDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (out.find('\n') == std::string::npos && std::chrono::steady_clock::now() < startDeadline) {
    pollfd pfd{fds[0], POLLIN, 0};
    if (::poll(&pfd, 1, 100) <= 0) continue;
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  std::this_thread::sleep_for(killAfter);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);

  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);

  WriterRun run;
  std::size_t pos = 0;
  for (std::size_t eol; (eol = out.find('\n', pos)) != std::string::npos; pos = eol + 1) {
    const std::string line = out.substr(pos, eol - pos);
    if (line.rfind("start ", 0) == 0) {
      run.started = true;
      run.startValue = run.lastAcked = std::stoi(line.substr(6));
    } else {
      run.lastAcked = std::stoi(line);
    }
  }
  return run;
}

}  // namespace

TEST(StoreCrashTest, SigkillAtRandomMomentsNeverLosesAnAcknowledgedWrite) {
  TempFolder dir;
  // Filler entries make each save a few kilobytes, so kills also land inside the file write.
  StoreEntries fillers;
  for (int i = 0; i < 200; ++i) fillers["filler " + std::to_string(i)] = i * 7919;
  {
    StoreFile seed(dir.path() / PreferenceStore::kFileName, "seed", [](const std::string&) {});
    seed.Load();
    ASSERT_TRUE(seed.Save(fillers));
  }

  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delayUs(0, 15000);
  std::int32_t seen = 0;
  int advanced = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  int round = 0;
  for (; round < 40 && std::chrono::steady_clock::now() < deadline; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const WriterRun run = RunWriterAndKill(dir.path(), std::chrono::microseconds(delayUs(rng)));

    LogLines log;
    PreferenceStore store(dir.path(), log.Sink());
    StoreEntries entries = store.Entries();
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    const bool hasK = entries.count("k") != 0;
    const std::int32_t value = hasK ? entries["k"] : 0;
    entries.erase("k");
    ASSERT_EQ(entries, fillers) << "the rest of the store must survive intact";
    if (seen > 0) {
      ASSERT_TRUE(hasK) << "fell back to empty after " << seen << " was saved";
    }

    if (run.started) {
      EXPECT_EQ(run.startValue, seen) << "the writer loaded something other than what was last seen";
      // The write in flight at the kill may or may not have landed; every earlier one must have.
      EXPECT_TRUE(value == run.lastAcked || value == run.lastAcked + 1)
          << "loaded " << value << ", last acknowledged " << run.lastAcked;
    } else {
      EXPECT_EQ(value, seen) << "killed before it started, yet the store changed";
    }
    ASSERT_GE(value, seen);
    if (value > seen) ++advanced;
    seen = value;
  }
  EXPECT_GE(round, 30);
  EXPECT_GE(advanced, 10) << "too few rounds got as far as a write";
  for (const auto& f : dir.Files()) EXPECT_EQ(f.find("corrupt"), std::string::npos) << f;
}
#endif
