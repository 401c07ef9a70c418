// The world's two stores: world.Service<StoreService>().Prefs() and .Settings().
//
// The front end opens them in a data folder (OpenIn) before the first scene loads; a world
// that never opens them uses the folder ResolveDataDir() picks. The preference store saves on
// every application pause, resume, focus change and quit.
#pragma once

#include "engine/Stores.h"
#include "engine/World.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class StoreService : public WorldService {
 public:
  explicit StoreService(World& world);

  // (Re)opens both stores in `dataDir`. Log lines go to the world's log.
  void OpenIn(const std::filesystem::path& dataDir);
  const std::filesystem::path& DataDir();

  // Receives "cannot save progress in <folder>: <reason>" once, at the first save of either
  // store that fails after OpenIn (the front ends print it; with a read-only or full data
  // folder progress would otherwise be lost unseen). Install before the first scene loads.
  using SaveProblemHandler = std::function<void(const std::string& message)>;
  void SetSaveProblemHandler(SaveProblemHandler handler) { onSaveProblem_ = std::move(handler); }
  // The first failed save since OpenIn, in the handler's words, for the interface to show;
  // empty while every save has worked.
  bool SaveFailed() const { return !saveProblem_.empty(); }
  const std::string& SaveProblem() const { return saveProblem_; }

  PreferenceStore& Prefs();
  SettingsStore& Settings();

  void OnApplicationEvent(ApplicationEvent e) override;

 private:
  void EnsureOpen();
  void OnSaveFailed(const std::string& reason);
  World& world_;
  SaveProblemHandler onSaveProblem_;
  std::string saveProblem_;
  std::filesystem::path dir_;
  std::unique_ptr<PreferenceStore> prefs_;
  std::unique_ptr<SettingsStore> settings_;
};

}  // namespace engine
