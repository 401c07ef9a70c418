// The publisher edition's marker and its content switch.
#include "flow/OstrelPersister.h"

#include "engine/CachedInstance.h"
#include "engine/Node.h"
#include "engine/World.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

// Reads the edition switch from the content folder, adapts the build list and creates the
// persistent marker component that Get finds. ReadEdition and InsertSplash work only on their
// arguments, while CreateIn and the component's own callbacks act on the world.
engine::Handle<OstrelPersister> OstrelPersister::instance;

OstrelPersister* OstrelPersister::Get() { return engine::CachedInstance(instance); }

void OstrelPersister::Awake() { instance = this; }

void OstrelPersister::Start() { GetWorld()->DontDestroyOnLoad(GetNode()); }

bool OstrelPersister::ReadEdition(const std::filesystem::path& contentRoot, bool& publisher, std::string& error) {
  // Cleared first, so every early return leaves the normal edition selected.
  publisher = false;
  const std::filesystem::path file = contentRoot / kEditionFile;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return true;
  std::ifstream in(file);
  // With exceptions turned off, malformed text yields a discarded value, which is tested below.
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (!in || j.is_discarded() || !j.is_object()) {
    error = file.string() + ": not a JSON object";
    return false;
  }
  if (!j.contains("publisher")) return true;
  // The type is checked before get, which would throw on a mismatch. A 1 or the string "true" is
  // rejected with an error.
  if (!j["publisher"].is_boolean()) {
    error = file.string() + ": publisher: expected true or false";
    return false;
  }
  publisher = j["publisher"].get<bool>();
  return true;
}

void OstrelPersister::InsertSplash(std::vector<std::string>& buildList) {
  if (std::find(buildList.begin(), buildList.end(), kSplashSceneName) != buildList.end()) return;
  // The position is capped at the list's end so the iterator stays valid: a list of four gets the
  // splash at index 2, a list of one gets it at index 1.
  const auto at = buildList.begin() + std::min<std::ptrdiff_t>(kSplashBuildIndex, std::ssize(buildList));
  buildList.insert(at, kSplashSceneName);
}

OstrelPersister* OstrelPersister::CreateIn(engine::World& world) {
  engine::Node* node = world.CreateNode("OstrelPersister");
  // Marked here without waiting for Start, so the node already persists when the first scene
  // loads.
  world.DontDestroyOnLoad(node);
  return node->AddComponent<OstrelPersister>();
}
