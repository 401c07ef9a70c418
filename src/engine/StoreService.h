// The world's two stores: world.Service<StoreService>().Prefs() and .Settings().
//
// The front end opens them in a data folder (OpenIn) before the first scene loads; a world
// that never opens them uses the folder ResolveDataDir() picks. The preference store saves on
// every application pause, resume, focus change and quit.
#pragma once

#include "engine/Stores.h"
#include "engine/World.h"

#include <filesystem>
#include <memory>

namespace engine {

class StoreService : public WorldService {
 public:
  explicit StoreService(World& world);

  // (Re)opens both stores in `dataDir`. Log lines go to the world's log.
  void OpenIn(const std::filesystem::path& dataDir);
  const std::filesystem::path& DataDir();

  PreferenceStore& Prefs();
  SettingsStore& Settings();

  void OnApplicationEvent(ApplicationEvent e) override;

 private:
  void EnsureOpen();
  World& world_;
  std::filesystem::path dir_;
  std::unique_ptr<PreferenceStore> prefs_;
  std::unique_ptr<SettingsStore> settings_;
};

}  // namespace engine
