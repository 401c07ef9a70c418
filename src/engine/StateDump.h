// The state dump of a run (its format is in docs/headless.md): time, scenes, every node of every loaded
// scene with its components' declared fields, and the parts other services contribute.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class Node;
class World;

// The parts of a dump that come from services outside the engine core, each asked for when
// the dump is built. A missing provider leaves its part at its empty value.
struct StateDumpParts {
  // Merged over {"timeScale", "targetFrameRate", "qualityLevel"} taken from the world's time.
  std::function<nlohmann::json()> application;
  std::function<nlohmann::json()> prefs;     // object; {} when missing
  std::function<nlohmann::json()> settings;  // object; {} when missing
  std::function<nlohmann::json()> audio;     // array of calls; [] when missing
};

// The whole dump, keys in the documented order: frame, time, activeScene, scenes, application,
// nodes, prefs, settings, audio, log.
nlohmann::ordered_json BuildStateDump(const World& world, const StateDumpParts& parts = {});

// One node's entry (path, scene, flags, tag, layer, local and world pose, components).
nlohmann::ordered_json DumpNode(const Node& node);

// The dump as text: two-space indentation, a final newline; invalid UTF-8 is replaced.
std::string StateDumpText(const nlohmann::ordered_json& dump);

// Writes the dump to a file, or to standard output for "-". False with a message.
bool WriteStateDump(const nlohmann::ordered_json& dump, const std::string& path, std::string& error);

}  // namespace engine
