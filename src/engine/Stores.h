// The game's two persistent integer key/value stores and where their files live.
//
// The preference store holds progress and prompt flags; the settings store holds device-side
// choices (mute, battery saver, measured frame rates). They live in separate files, so a key
// written to one is never seen in the other. Both are loaded from their file on first use and
// then served from memory; every write saves the whole store before it returns.
//
// Main thread only: nothing here is locked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/StoreFile.h"

namespace engine {

// A string-keyed store of 32-bit integers backed by one StoreFile.
class IntStore {
 public:
  // `label` names the store in log lines. Nothing is read until the first use.
  IntStore(std::filesystem::path file, std::string label, StoreLog log = {});
  virtual ~IntStore() = default;
  IntStore(const IntStore&) = delete;
  IntStore& operator=(const IntStore&) = delete;

  // The stored value, or `defaultValue` when the key is missing.
  std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0);
  bool HasKey(const std::string& key);
  // Writes: each changes the memory copy and saves the whole store before returning. A failed
  // save is logged once, reported to the save-failure hook, and the value is kept in memory
  // (the next save tries again).
  void SetInt(const std::string& key, std::int32_t value);
  void DeleteKey(const std::string& key);
  void DeleteAll();
  // Saves the memory copy now (loading it first if this is the first use). False on failure.
  bool Save();

  // Copy of every entry, for state dumps.
  StoreEntries Entries();
  const std::filesystem::path& FilePath() const { return file_.Path(); }
  bool IsLoaded() const { return loaded_; }
  void SetLog(StoreLog log) { file_.SetLog(std::move(log)); }
  // Called after every save that fails, with the system's words for the cause.
  using SaveFailureHook = std::function<void(const std::string& reason)>;
  void SetSaveFailureHook(SaveFailureHook hook) { onSaveFailed_ = std::move(hook); }

 private:
  void EnsureLoaded();
  bool SaveEntries();

  StoreFile file_;
  StoreEntries entries_;
  bool loaded_ = false;
  SaveFailureHook onSaveFailed_;
};

// The game's own progress store. It also saves on every application pause, resume, focus
// change and quit, so whatever is in memory reaches the disk before the process can be killed.
class PreferenceStore : public IntStore {
 public:
  static constexpr const char* kFileName = "preferences.store";
  explicit PreferenceStore(const std::filesystem::path& dataDir, StoreLog log = {});

  // Application events (delivered by the world). A store not used yet has nothing to save.
  void OnApplicationPause(bool paused);
  void OnApplicationFocus(bool focused);
  void OnApplicationQuit();
  void SaveNow();
};

// The device-side settings store. It saves on every write, so the game never asks it to save.
class SettingsStore : public IntStore {
 public:
  static constexpr const char* kFileName = "settings.store";
  explicit SettingsStore(const std::filesystem::path& dataDir, StoreLog log = {});
};

// Looks up an environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
// The process environment.
std::optional<std::string> ProcessEnv(const std::string& name);

inline constexpr const char* kDataDirEnv = "QUARTERTURN_DATA_DIR";

// The folder of the store files, first match wins: `explicitDir` (the command-line option) when
// not empty; $QUARTERTURN_DATA_DIR when set and not empty; $XDG_DATA_HOME/quarterturn when it is
// an absolute path; $HOME/.local/share/quarterturn; ./quarterturn-data as a last resort.
// The folder is created when missing (a failure is reported through `error` when given; the
// path is returned either way and saving reports it again).
std::filesystem::path ResolveDataDir(const std::string& explicitDir = {}, const EnvLookup& env = ProcessEnv,
                                     std::string* error = nullptr);

}  // namespace engine
