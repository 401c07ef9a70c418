// The boot component of the boot scene. It survives scene changes, so its presence tells every
// level scene that the game was started through the boot flow; a level opened without it hands
// over to the studio logo scene (see GameManagerScript).
#pragma once

#include "engine/Component.h"

#include <string>
#include <vector>

class BootstrapScript : public engine::Component {
  QT_COMPONENT(BootstrapScript)
 public:
  // Every level name of the level list, in list order (taken on the first frame of the boot).
  std::vector<std::string> allLevelNames;

  void Fields(engine::FieldVisitor& v) override;

  // The boot component of the loaded scenes (cached; found again once the cached one is
  // destroyed), or nullptr when the game was not booted.
  static BootstrapScript* Get();

  // Cache of Get().
  static engine::Handle<BootstrapScript> instance;
};
