// The preference and settings stores and the data folder lookup.
#include "engine/Stores.h"

#include <cstdlib>
#include <system_error>
#include <utility>

namespace engine {

IntStore::IntStore(std::filesystem::path file, std::string label, StoreLog log)
    : file_(std::move(file), std::move(label), std::move(log)) {}

void IntStore::EnsureLoaded() {
  if (loaded_) return;
  entries_ = file_.Load();
  loaded_ = true;
}

std::int32_t IntStore::GetInt(const std::string& key, std::int32_t defaultValue) {
  EnsureLoaded();
  const auto it = entries_.find(key);
  return it == entries_.end() ? defaultValue : it->second;
}

bool IntStore::HasKey(const std::string& key) {
  EnsureLoaded();
  return entries_.count(key) != 0;
}

void IntStore::SetInt(const std::string& key, std::int32_t value) {
  EnsureLoaded();
  entries_[key] = value;
  SaveEntries();
}

void IntStore::DeleteKey(const std::string& key) {
  EnsureLoaded();
  entries_.erase(key);
  SaveEntries();
}

void IntStore::DeleteAll() {
  EnsureLoaded();
  entries_.clear();
  SaveEntries();
}

bool IntStore::Save() {
  EnsureLoaded();
  return SaveEntries();
}

bool IntStore::SaveEntries() {
  if (file_.Save(entries_)) return true;
  if (onSaveFailed_) onSaveFailed_(file_.LastSaveError());
  return false;
}

StoreEntries IntStore::Entries() {
  EnsureLoaded();
  return entries_;
}

// ---------------------------------------------------------------------------------------------

PreferenceStore::PreferenceStore(const std::filesystem::path& dataDir, StoreLog log)
    : IntStore(dataDir / kFileName, "preference store", std::move(log)) {}

void PreferenceStore::SaveNow() {
  if (IsLoaded()) Save();
}

void PreferenceStore::OnApplicationPause(bool) { SaveNow(); }
void PreferenceStore::OnApplicationFocus(bool) { SaveNow(); }
void PreferenceStore::OnApplicationQuit() { SaveNow(); }

SettingsStore::SettingsStore(const std::filesystem::path& dataDir, StoreLog log)
    : IntStore(dataDir / kFileName, "settings store", std::move(log)) {}

// ---------------------------------------------------------------------------------------------

std::optional<std::string> ProcessEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::filesystem::path ResolveDataDir(const std::string& explicitDir, const EnvLookup& env, std::string* error) {
  auto lookup = [&env](const char* name) -> std::string {
    if (!env) return {};
    return env(name).value_or(std::string());
  };

  std::filesystem::path dir;
  if (!explicitDir.empty()) {
    dir = explicitDir;
  } else if (std::string v = lookup(kDataDirEnv); !v.empty()) {
    dir = v;
  } else if (std::string xdg = lookup("XDG_DATA_HOME"); !xdg.empty() && std::filesystem::path(xdg).is_absolute()) {
    // Relative values are invalid for this variable and are ignored.
    dir = std::filesystem::path(xdg) / "quarterturn";
  } else if (std::string home = lookup("HOME"); !home.empty()) {
    dir = std::filesystem::path(home) / ".local" / "share" / "quarterturn";
  } else {
    dir = "quarterturn-data";
  }

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec && error) *error = "cannot create " + dir.string() + ": " + ec.message();
  return dir;
}

}  // namespace engine
