// The level list: the game's levels in order, with a locked and a completed flag each, and
// level changes by name or by position; the level icon of the level-selection screen; and the
// readers of the two content files behind it, the build list and the level list.
//
// The list is the world's build list: entry k is the scene with build index k (the logo and boot
// scenes included), so a level's position in the list is its build index. The flags live in
// memory only; the game rebuilds them from its stored progress at boot.
#pragma once

#include "engine/Component.h"
#include "engine/World.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// --- content files (JSON, see docs/scene-format.md) ---
// Each reader is all-or-nothing: on failure `error` reads "file: json.path: message" and the
// output is left as it was.

// The build list: {"format": 1, "scenes": ["logo", "boot", ...]}; build index = position.
bool LoadBuildList(const std::filesystem::path& path, std::vector<std::string>& scenes, std::string& error);

// One entry of the level list.
struct LevelListEntry {
  std::string name;
  bool locked = false;
  bool completed = false;
  friend bool operator==(const LevelListEntry&, const LevelListEntry&) = default;
};

// The level list: {"format": 1, "levels": ["logo", {"name": "1a", "locked": true}, ...]}; entry k is the
// scene with build index k. Flags default to unlocked and not completed.
bool LoadLevelList(const std::filesystem::path& path, std::vector<LevelListEntry>& levels, std::string& error);

// --- the service ---

class LevelList final : public WorldService {
 public:
  explicit LevelList(World& world) : world_(world) {}

  // Every level name in list order.
  const std::vector<std::string>& AllLevelNames() const { return world_.BuildList(); }
  int Count() const { return static_cast<int>(AllLevelNames().size()); }
  // Position of a name in the list, or -1.
  int IndexOf(std::string_view name) const;
  bool Contains(std::string_view name) const { return IndexOf(name) >= 0; }

  // Flags of a level by name or position. A level never set is unlocked and not completed.
  // Setting a name that is not in the list is ignored and logged.
  bool IsLocked(std::string_view name) const;
  bool IsCompleted(std::string_view name) const;
  void SetLocked(std::string_view name, bool locked);
  void SetCompleted(std::string_view name, bool completed);
  bool IsLocked(int index) const;
  bool IsCompleted(int index) const;
  void SetLocked(int index, bool locked);
  void SetCompleted(int index, bool completed);

  // The active scene's name ("" without an active scene), and the names around it in the list
  // ("" at either end, or when the active scene is not in the list).
  std::string CurrentLevelName() const;
  std::string NextLevelName() const;
  std::string PreviousLevelName() const;

  // Single loads through the world (carried out at the end of the frame). Each returns false,
  // loads nothing and logs when there is no such level.
  bool LoadNextLevel();
  bool LoadPreviousLevel();
  bool LoadLevel(std::string_view name);

 private:
  struct Flags {
    bool locked = false;
    bool completed = false;
  };
  int CurrentIndex() const;
  std::string NameAt(int index) const;
  Flags* FlagsFor(std::string_view name, const char* what);

  World& world_;
  std::map<std::string, Flags, std::less<>> flags_;
};

// A level-selection icon: stands for one level, shows its flags and loads it when asked.
// The flags mirror the level list; they are refreshed when the icon is switched on and every
// frame while it is, so an icon never shows a stale lock.
class LevelIcon : public Component {
  QT_COMPONENT(LevelIcon)
 public:
  std::string levelName;
  bool locked = false;
  bool completed = false;

  void Fields(FieldVisitor& v) override;
  void OnEnable() override { Refresh(); }
  void Update() override { Refresh(); }

  // Reads the flags of `levelName` from the level list.
  void Refresh();
  // Loads `levelName`, locked or not: whether a locked icon may be pressed is the menu's call.
  // False when the level is not in the list.
  bool LoadLevel();
};

}  // namespace engine
