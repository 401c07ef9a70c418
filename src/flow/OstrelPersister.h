// Marks the publisher edition: where a publisher persister exists, the logo scene goes on to
// the publisher splash (build index 2), boot always starts build index 3, and the menu shows and
// hides the publisher links. Its node survives scene changes from its first frame.
//
// The edition is a content switch: content/edition.json with "publisher": true makes the front
// ends create a persister before the first scene and put the splash scene ("ostrel") at build
// index 2 (ApplyEdition).
#pragma once

#include "engine/Component.h"

#include <filesystem>
#include <string>
#include <vector>

class OstrelPersister final : public engine::Component {
  QT_COMPONENT(OstrelPersister)
 public:
  // Build index of the publisher splash scene, and its build-list name.
  static constexpr int kSplashBuildIndex = 2;
  static constexpr const char* kSplashSceneName = "ostrel";
  // The content switch file, beside build.json.
  static constexpr const char* kEditionFile = "edition.json";

  // The persister among the loaded scenes (cached), or nullptr in the normal edition.
  static OstrelPersister* Get();

  void Awake() override;
  void Start() override;

  // Whether the content at `contentRoot` is the publisher edition: its edition file says
  // "publisher": true. A missing file means the normal edition; an unreadable or malformed one is
  // an error (false, with `error` naming the file).
  static bool ReadEdition(const std::filesystem::path& contentRoot, bool& publisher, std::string& error);
  // For the publisher edition: the splash scene inserted at kSplashBuildIndex of `buildList`
  // (when not there already).
  static void InsertSplash(std::vector<std::string>& buildList);
  // For the publisher edition: a persister on a node that survives scene changes. Call before
  // the first scene loads.
  static OstrelPersister* CreateIn(engine::World& world);

 private:
  static engine::Handle<OstrelPersister> instance;
};
