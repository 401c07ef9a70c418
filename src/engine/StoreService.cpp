// The stores as a world service, wired to the application events.
#include "engine/StoreService.h"

namespace engine {

StoreService::StoreService(World& world) : world_(world) {}

void StoreService::OpenIn(const std::filesystem::path& dataDir) {
  if (prefs_) prefs_->SaveNow();
  dir_ = dataDir;
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  StoreLog log = [this](const std::string& line) { world_.Log(line); };
  prefs_ = std::make_unique<PreferenceStore>(dir_, log);
  settings_ = std::make_unique<SettingsStore>(dir_, log);
  saveProblem_.clear();
  auto failed = [this](const std::string& reason) { OnSaveFailed(reason); };
  prefs_->SetSaveFailureHook(failed);
  settings_->SetSaveFailureHook(failed);
}

void StoreService::OnSaveFailed(const std::string& reason) {
  if (!saveProblem_.empty()) return;  // reported already: once is enough
  saveProblem_ = "cannot save progress in " + dir_.string() + ": " + (reason.empty() ? "unknown error" : reason);
  if (onSaveProblem_) onSaveProblem_(saveProblem_);
}

void StoreService::EnsureOpen() {
  if (!prefs_) OpenIn(ResolveDataDir());
}

const std::filesystem::path& StoreService::DataDir() {
  EnsureOpen();
  return dir_;
}

PreferenceStore& StoreService::Prefs() {
  EnsureOpen();
  return *prefs_;
}

SettingsStore& StoreService::Settings() {
  EnsureOpen();
  return *settings_;
}

void StoreService::OnApplicationEvent(ApplicationEvent e) {
  if (!prefs_) return;  // never used: nothing to save
  switch (e) {
    case ApplicationEvent::Pause:
      prefs_->OnApplicationPause(true);
      break;
    case ApplicationEvent::Resume:
      prefs_->OnApplicationPause(false);
      break;
    case ApplicationEvent::FocusGained:
      prefs_->OnApplicationFocus(true);
      break;
    case ApplicationEvent::FocusLost:
      prefs_->OnApplicationFocus(false);
      break;
    case ApplicationEvent::Quit:
      prefs_->OnApplicationQuit();
      break;
  }
}

}  // namespace engine
