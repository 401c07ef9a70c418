// The publisher edition: its content switch read from edition.json, the splash joining the build
// at index 2, the persister surviving scene changes, and the splash scene loading the boot scene
// after its five seconds.
#include "flow/OstrelPersister.h"

#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "flow/GameComponents.h"
#include "flow/OstrelScene.h"
#include "scenario/Scenario.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(OstrelPersister, TheEditionFileSwitchesThePublisherEdition) {
  struct Case {
    const char* text;  // nullptr: no file
    bool ok;
    bool publisher;
  } cases[] = {{nullptr, true, false},
               {R"({"format": 1, "publisher": false})", true, false},
               {R"({"format": 1, "publisher": true})", true, true},
               {R"({"format": 1})", true, false},
               {R"({"publisher": "yes"})", false, false},
               {"[1, 2", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "no file");
    testsupport::TempFolder folder;
    if (c.text) std::ofstream(folder.path() / OstrelPersister::kEditionFile) << c.text;
    bool publisher = !c.publisher;
    std::string error;
    EXPECT_EQ(OstrelPersister::ReadEdition(folder.path(), publisher, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(publisher, c.publisher);
    } else {
      EXPECT_NE(error.find("edition.json"), std::string::npos) << error;
    }
  }
  // The shipped content is the normal edition.
  bool publisher = true;
  std::string error;
  ASSERT_TRUE(OstrelPersister::ReadEdition(scenario::ContentRoot(), publisher, error)) << error;
  EXPECT_FALSE(publisher);
}

TEST(OstrelPersister, TheSplashJoinsTheBuildAtIndexTwoOnce) {
  std::vector<std::string> build{"logo", "boot", "1a", "level_select"};
  OstrelPersister::InsertSplash(build);
  const std::vector<std::string> expected{"logo", "boot", "ostrel", "1a", "level_select"};
  EXPECT_EQ(build, expected);
  OstrelPersister::InsertSplash(build);
  EXPECT_EQ(build, expected);
}

// The shipped splash scene in a publisher build list; the boot scene stands empty here.
TEST(OstrelPersister, ThePersisterSurvivesAndTheSplashLoadsTheBootSceneAfterFiveSeconds) {
  RegisterGameComponents();
  engine::World world;
  world.MakeCurrent();
  world.SetBuildList({"logo", "boot", "ostrel", "1a"});
  auto shipped = engine::MakeSceneBuilder(scenario::ContentRoot());
  world.SetSceneBuilder([shipped](engine::World& w, engine::Scene& scene, std::string& error) {
    return scene.Name() == "ostrel" ? shipped(w, scene, error) : true;
  });
  OstrelPersister* persister = OstrelPersister::CreateIn(world);
  std::string error;
  ASSERT_TRUE(world.LoadSceneNow("ostrel", 2, false, &error)) << error;
  EXPECT_EQ(OstrelPersister::Get(), persister);
  const float dt = 1.0f / 30.0f;
  auto active = [&] { return world.ActiveScene() ? world.ActiveScene()->BuildIndex() : -1; };
  int frames = 0;
  while (active() == 2 && frames < 400) {
    world.Step(dt);
    ++frames;
  }
  EXPECT_EQ(active(), 1);
  // 0.5 + 4 + 0.5 seconds, the load at the end of that frame.
  EXPECT_NEAR(frames * dt, 5.0f, 2.5f * dt);
  EXPECT_EQ(OstrelPersister::Get(), persister) << "the persister outlives the scene change";
}

}  // namespace
