// The boot component of the boot scene: rebuilds the level locks from the stored progress, loads
// the init-root scene (the level-selection menu) additively, then loads the level to play. It
// survives scene changes, so its presence tells every level scene that the game was started
// through the boot flow; a level opened without it hands over to the studio logo scene (see
// GameManagerScript).
#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"

#include <string>
#include <vector>

class BootstrapScript : public engine::Component {
  QT_COMPONENT(BootstrapScript)
 public:
  // Build indices the boot flow relies on: the logo scene, the boot scene, and the level the
  // publisher edition always starts.
  static constexpr int kLogoBuildIndex = 0;
  static constexpr int kBootBuildIndex = 1;
  static constexpr int kPublisherFirstLevelBuildIndex = 3;
  // Local z of the init-root node once it is loaded.
  static constexpr float kInitRootZ = -48.0f;

  // Every level name of the level list, in list order (taken on the first frame of the boot).
  std::vector<std::string> allLevelNames;

  // Set by a front end that started the game straight in a scene, before that scene's first
  // frame: the boot flow runs as usual (locks, init root) but leaves that scene playing instead
  // of loading the last level played. Not a scene setting.
  bool keepStartScene = false;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  // The boot component of the loaded scenes (cached; found again once the cached one is
  // destroyed), or nullptr when the game was not booted.
  static BootstrapScript* Get();

  // Rebuilds the level list's locks from the stored "level_progress" p: entries 1 .. p + 1
  // unlocked and completed, entry p + 2 unlocked and not completed, every other entry locked and
  // not completed. Only entries that exist are written; a negative p reads as 0.
  void RebuildLevelLocks();

  // Starts LoadInitRoot(). Nothing in the game calls it.
  void StartLoadInitRoot();
  // Loads the last scene of the build list additively, polls the load at the end of every
  // frame, places the "InitRoot" node, hides the menu and calls StartNextLevel().
  engine::Routine LoadInitRoot();
  // Loads the level to play: the stored "last_level" when it names a playable level (a scene
  // after the boot scene and before the init-root scene), else the level after the boot scene.
  void StartNextLevel();

  // The build index StartNextLevel loads for a stored "last_level" of `lastLevel`, with the
  // active scene at `activeIndex` and `sceneCount` scenes in the build list.
  static int TargetLevel(int lastLevel, int activeIndex, int sceneCount);

  // Cache of Get().
  static engine::Handle<BootstrapScript> instance;
};
