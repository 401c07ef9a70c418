// The level checker: loads the levels of a content folder's build list in process and reports
// their authoring faults (pieces that can never work, start sequences with nothing to grow,
// solutions that are missing or do not solve). The level_check command and its tests share it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace engine {
class World;
}  // namespace engine

namespace levelcheck {

// One authoring fault: the level (a build-list name), the node path in the loaded level (empty
// for a fault of the level as a whole) and what is wrong.
struct Fault {
  std::string level;
  std::string path;
  std::string what;
  // Which check found it: "side-target", "slide", "block-group", "connector", "sign", "start",
  // "solution" or "load".
  std::string check;
};

// "level: path: what", or "level: what" without a path.
std::string FormatFault(const Fault& fault);

// The checks of a loaded level's world (run after the level's first frame, so that every piece has
// found its parts): side targets without a side, movable sides whose slide meets no stop, block
// groups that face no side in any quarter turn, connectors without a partner of their type, cube
// signs that no block sign matches, and a start sequence with nothing to grow.
std::vector<Fault> CheckWorld(engine::World& world, const std::string& level);

// Loads `level` from `contentRoot` through the game host the headless runner uses, runs its first
// frame and checks its world; a level that does not load is one fault.
std::vector<Fault> CheckLoadedLevel(const std::filesystem::path& contentRoot, const std::string& level);

// Replays contentRoot/solutions/<level>.json headless from a fresh data folder: a fault when the
// file is missing, or when "level_progress" did not reach the level's place or `next` (the level
// that follows in the build list) did not open.
std::vector<Fault> CheckSolution(const std::filesystem::path& contentRoot, const std::string& level, int buildIndex,
                                 const std::string& next);

// Every level of contentRoot/build.json (between "boot" and the last entry), every check, one level
// at a time; faults in build-list order. A build list that cannot be read is one fault of the level
// "build.json". Not to be called from two threads at once.
std::vector<Fault> CheckContent(const std::filesystem::path& contentRoot);

// Faults that an allow file accepts, dropped: each line of the file is "check level path" (path "-"
// for a fault of the level as a whole); "#" starts a comment. False with a message when the file
// cannot be read or a line is not of that form.
bool DropAllowed(const std::filesystem::path& allowFile, std::vector<Fault>& faults, std::string& error);

}  // namespace levelcheck
