// The boot component on a small build list: the init root polled at the end of each frame and
// placed, the level load that follows, and one boot per run.
#include "flow/BootstrapScript.h"

#include "engine/StoreService.h"
#include "engine/World.h"
#include "flow/PrefsConfig.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// "logo", "boot" (a boot component), "1a", "1b", "menu" (a root "InitRoot" at (1, 2, 3), and,
// when asked, a second boot component).
struct BootWorld {
  static constexpr float kDt = 1.0f / 30.0f;
  testsupport::TempFolder folder;
  engine::World world;
  bool bootInMenu = false;

  BootWorld() {
    world.MakeCurrent();
    world.Service<engine::StoreService>().OpenIn(folder.path());
    world.SetBuildList({"logo", "boot", "1a", "1b", "menu"});
    world.SetSceneBuilder([this](engine::World& w, engine::Scene& scene, std::string&) {
      if (scene.Name() == "boot") w.CreateNodeIn(scene, "Boot")->AddComponent<BootstrapScript>();
      if (scene.Name() == "menu") {
        w.CreateNodeIn(scene, "InitRoot")->SetLocalPosition({1, 2, 3});
        if (bootInMenu) w.CreateNodeIn(scene, "Stray")->AddComponent<BootstrapScript>();
      }
      return true;
    });
  }
  void Open(const char* name) { ASSERT_TRUE(world.LoadSceneNow(name, world.BuildIndexOf(name), false)); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
  std::string Active() const { return world.ActiveScene() ? world.ActiveScene()->Name() : ""; }
  int Boots() const { return static_cast<int>(world.FindObjectsOfType<BootstrapScript>(true).size()); }
};

TEST(BootstrapScript, TheInitRootIsPolledAtTheEndOfEachFrameThenTheLevelLoads) {
  BootWorld b;
  b.world.Service<engine::StoreService>().Prefs().SetInt(PrefsConfig::LAST_LEVEL, 3);
  b.Open("boot");
  // Frame 1 asks for the additive load; it is done at the end of frame 2, where the routine's
  // end-of-frame test finds it and asks for the level, which is loaded at the end of frame 3.
  b.Step(2);
  engine::Node* root = b.world.FindByPath("InitRoot");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->LocalPosition(), engine::Vec3(1, 2, BootstrapScript::kInitRootZ));
  EXPECT_EQ(b.Active(), "boot");
  b.Step();
  EXPECT_EQ(b.Active(), "1b");
  ASSERT_NE(BootstrapScript::Get(), nullptr) << "the boot component survives the level load";
  EXPECT_EQ(BootstrapScript::Get()->allLevelNames, b.world.BuildList());
  // The init root survives only through its own component; the load happened once.
  b.Step(30);
  EXPECT_EQ(b.Active(), "1b");
}

TEST(BootstrapScript, OneBootComponentPerRun) {
  {
    SCOPED_TRACE("a second boot component goes away");
    BootWorld b;
    b.bootInMenu = true;
    b.Open("boot");
    b.Step(4);
    EXPECT_EQ(b.Boots(), 1);
    EXPECT_EQ(BootstrapScript::Get()->GetNode()->Name(), "Boot");
    EXPECT_EQ(b.Active(), "1a");
  }
  {
    SCOPED_TRACE("the one a front end left in a scene gives way to the boot scene's own");
    BootWorld b;
    engine::Node* left = b.world.CreateNodeIn(b.world.SurvivorScene(), "Bootstrap");
    left->AddComponent<BootstrapScript>()->keepStartScene = true;
    b.Open("logo");
    b.Step(3);
    EXPECT_EQ(b.Active(), "logo") << "the scene the front end started keeps playing";
    b.world.LoadScene(1);
    b.Step(5);
    EXPECT_EQ(b.Boots(), 1);
    EXPECT_FALSE(BootstrapScript::Get()->keepStartScene);
    EXPECT_EQ(b.Active(), "1a") << "the boot scene's own boot flow goes on to the level";
  }
}

}  // namespace
