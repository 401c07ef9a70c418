// The level controller: the progress rule, the level change, the start sequence and the boot
// redirect, the development shortcuts, and the success sequence.
#include "flow/GameManagerScript.h"

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/LevelList.h"
#include "engine/Stores.h"
#include "cubes/KostkaScript.h"
#include "engine/StoreService.h"
#include "engine/Tween.h"
#include "engine/render/MeshRenderer.h"
#include "flow/BootstrapScript.h"
#include "flow/LayersAndTags.h"
#include "flow/PrefsConfig.h"
#include "presentation/AssetsHolder.h"
#include "support/CubeFixture.h"
#include "support/LevelWorld.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>

using testsupport::LevelWorld;

namespace {

// Build indices of the test build list.
constexpr int k1a = 2, k1b = 3, k1c = 4;

TEST(GameManagerScriptTest, NextLevelOnlyRaisesTheStoredProgressAndSavesItAtOnce) {
  struct Case {
    const char* level;
    std::optional<int> stored;  // nullopt: the key is missing
    int expected;
  };
  const Case cases[] = {
      {"1a", std::nullopt, k1a - 1},  // missing reads as 0
      {"1a", 0, k1a - 1},
      {"1b", k1b - 1, k1b - 1},       // equal: kept
      {"1a", k1c - 1, k1c - 1},       // replaying an earlier level never lowers it
      {"1c", k1a - 1, k1c - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " stored " + (c.stored ? std::to_string(*c.stored) : "none"));
    LevelWorld lw;
    lw.Boot();
    if (c.stored) lw.Prefs().SetInt(PrefsConfig::LEVEL_PROGRESS, *c.stored);
    lw.Open(c.level);
    lw.Step();
    lw.Controller()->NextLevel();
    EXPECT_EQ(lw.Prefs().GetInt(PrefsConfig::LEVEL_PROGRESS, -1), c.expected);
    // Already on disk: a store opened afresh on the same folder reads it.
    engine::PreferenceStore reopened(lw.folder.path());
    EXPECT_EQ(reopened.GetInt(PrefsConfig::LEVEL_PROGRESS, -1), c.expected);
  }
}

TEST(GameManagerScriptTest, NextLevelStopsTimeAndLoadsTheNextLevelOrTheFirstAfterTheLast) {
  struct Case {
    const char* from;
    const char* to;
  };
  const Case cases[] = {{"1a", "1b"}, {"1b", "1c"}, {"1c", "1a"}};  // after "1c" comes "level_select"
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    LevelWorld lw;
    lw.Boot();
    lw.Open(c.from);
    lw.Step();
    engine::Camera* cam = engine::Camera::Main(lw.world);
    lw.world.Tweens().To([] { return 0.0f; }, [](float) {}, 1.0f, 5.0f, cam);
    lw.Controller()->NextLevel();
    EXPECT_EQ(lw.world.GetTime().timeScale, 0.0f);
    EXPECT_EQ(lw.world.Tweens().ActiveCount(), 0);
    lw.Step();
    EXPECT_EQ(lw.ActiveName(), c.to);
    lw.Step();
    EXPECT_EQ(lw.world.GetTime().timeScale, 1.0f) << "the next level's start restores time";
  }
}

TEST(GameManagerScriptTest, BootedLevelRecordsItselfAsLastLevelAndStarts) {
  LevelWorld lw;
  lw.Boot();
  lw.Prefs().SetInt(PrefsConfig::LAST_LEVEL, k1a);
  lw.Open("1b");
  lw.world.SetTimeScale(0.0f);  // as left by the scene change that opened it
  lw.Step();
  EXPECT_EQ(lw.Prefs().GetInt(PrefsConfig::LAST_LEVEL), k1b);
  EXPECT_EQ(lw.world.GetTime().timeScale, 1.0f);
  EXPECT_EQ(lw.world.Service<engine::Application>().TargetFrameRate(), 30);
  lw.Step(3);
  EXPECT_EQ(lw.ActiveName(), "1b");
}

TEST(GameManagerScriptTest, LevelOpenedWithoutTheBootFlowHandsOverToTheLogoScene) {
  LevelWorld lw;
  lw.Open("1c");
  engine::Camera* cam = engine::Camera::Main(lw.world);
  lw.world.Tweens().To([] { return 0.0f; }, [](float) {}, 1.0f, 5.0f, cam);
  lw.Step();
  EXPECT_EQ(lw.Prefs().GetInt(PrefsConfig::LAST_LEVEL), k1c);
  EXPECT_EQ(lw.world.GetTime().timeScale, 0.0f);
  EXPECT_EQ(lw.world.Tweens().ActiveCount(), 0);
  EXPECT_EQ(lw.ActiveName(), "logo");
  // The rest of the start sequence did not run.
  EXPECT_EQ(lw.world.Service<engine::Application>().TargetFrameRate(), -1);
}

TEST(GameManagerScriptTest, DevelopmentShortcutsWorkOnlyInTrailerLevels) {
  struct Case {
    engine::Key key;
    bool trailer;
    const char* expectedScene;
    bool reloaded;  // the level controller was replaced
  };
  const Case cases[] = {
      {engine::Key::R, false, "1b", false}, {engine::Key::R, true, "1b", true},
      {engine::Key::N, false, "1b", false}, {engine::Key::N, true, "1c", true},
      {engine::Key::P, false, "1b", false}, {engine::Key::P, true, "1a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::KeyName(c.key)) + (c.trailer ? " trailer" : " normal"));
    LevelWorld lw;
    lw.configure = [&](GameManagerScript& gm) { gm.isTrailer2 = c.trailer; };
    lw.Boot();
    lw.Open("1b");
    lw.Step();
    engine::Handle<GameManagerScript> before(lw.Controller());
    lw.world.Service<engine::Input>().Scripted()->PressKey(c.key);
    lw.Step(2);
    EXPECT_EQ(lw.ActiveName(), c.expectedScene);
    EXPECT_EQ(!before, c.reloaded);
    EXPECT_EQ(lw.Prefs().HasKey(PrefsConfig::LEVEL_PROGRESS), c.key == engine::Key::N && c.trailer);
  }
}

TEST(GameManagerScriptTest, EmptyLevelIsSolvedOnceAndFinishesIntoTheNextLevel) {
  LevelWorld lw;
  lw.Boot();
  lw.Open("1a");
  lw.Step();
  auto& list = lw.world.Service<engine::LevelList>();
  list.SetLocked("1b", true);
  GameManagerScript* gm = lw.Controller();
  engine::Camera* cam = engine::Camera::Main(lw.world);

  gm->CheckLevelFinished();
  EXPECT_TRUE(gm->isLevelSolved);
  EXPECT_FALSE(list.IsLocked("1b"));
  EXPECT_TRUE(list.IsCompleted("1a"));

  // A completion that arrives after the level was solved changes nothing.
  list.SetLocked("1b", true);
  list.SetCompleted("1a", false);
  gm->CheckLevelFinished();
  EXPECT_TRUE(list.IsLocked("1b"));
  EXPECT_FALSE(list.IsCompleted("1a"));
  EXPECT_EQ(lw.world.Tweens().ActiveCount(), 1) << "one camera zoom";

  // The zoom heads for 0.9 of the camera size, easing in.
  lw.Step(6);
  const float partway = cam->orthographicSize;
  EXPECT_LT(partway, LevelWorld::kCameraSize);
  EXPECT_GT(partway, LevelWorld::kCameraSize * 0.97f) << "circular-in starts slowly";

  // Half a second after the finish began, the next level opens.
  int frames = 6;
  while (lw.ActiveName() == "1a" && frames < 30) {
    lw.Step();
    ++frames;
  }
  EXPECT_EQ(lw.ActiveName(), "1b");
  EXPECT_GE(frames, 15);
  EXPECT_LE(frames, 17);
  EXPECT_EQ(lw.Prefs().GetInt(PrefsConfig::LEVEL_PROGRESS), k1a - 1);
}

TEST(GameManagerScriptTest, FinishZoomEndsAtNineTenthsOfTheCameraSize) {
  LevelWorld lw;
  lw.Boot();
  lw.Open("1a");
  lw.Step();
  lw.Controller()->PlayLevelFinishAnimation();
  lw.Step(2);
  lw.world.Tweens().KillAll(true);
  EXPECT_FLOAT_EQ(engine::Camera::Main(lw.world)->orthographicSize, LevelWorld::kCameraSize * 0.9f);
}

TEST(GameManagerScriptTest, FinishKeyLeavesTheLevelListAloneButStillStoresProgress) {
  LevelWorld lw;
  lw.Boot();
  lw.Open("1b");
  lw.Step();
  auto& list = lw.world.Service<engine::LevelList>();
  list.SetLocked("1c", true);
  lw.Controller()->PlayLevelFinishAnimation();
  lw.Step(20);
  EXPECT_EQ(lw.ActiveName(), "1c");
  EXPECT_TRUE(list.IsLocked("1c"));
  EXPECT_FALSE(list.IsCompleted("1b"));
  EXPECT_EQ(lw.Prefs().GetInt(PrefsConfig::LEVEL_PROGRESS), k1b - 1);
}

// A booted level built in code: two cubes, an asset registry whose cube-blink template lives in
// a holder scene, a background renderer and a plain one, and the level controller last (it
// collects its registry when created).
struct CodeLevel {
  testsupport::TempFolder folder;
  engine::World world;
  testsupport::BuiltCube a, b;
  engine::MeshRenderer* bg = nullptr;
  engine::MeshRenderer* plain = nullptr;
  GameManagerScript* gm = nullptr;

  CodeLevel() {
    world.MakeCurrent();
    world.Service<engine::StoreService>().OpenIn(folder.path());
    world.CreateNodeIn(world.SurvivorScene(), "Boot")->AddComponent<BootstrapScript>();
    testsupport::AddLevelCamera(world);
    a = testsupport::BuildCube(world, {.name = "A"});
    b = testsupport::BuildCube(world, {.name = "B", .localPosition = {3.25f, 0, 0}});
    engine::Node* blink = world.CreateNodeIn(world.CreateHolderScene("Prefabs"), "KostkaBlink");
    world.CreateNode("Assets")->AddComponent<AssetsHolder>()->kostkaBlinkTemplate = blink;
    engine::Node* bgNode = world.CreateNode("BG");
    bgNode->SetTag(LayersAndTags::Tag::BG);
    bg = bgNode->AddComponent<engine::MeshRenderer>();
    plain = world.CreateNode("Plain")->AddComponent<engine::MeshRenderer>();
    gm = world.CreateNode("Level")->AddComponent<GameManagerScript>();
  }
};

TEST(GameManagerScriptTest, StartPutsABlinkUnderEveryCubeAndLeavesShadowsToTheBackground) {
  CodeLevel level;
  level.gm->safeTweening = false;
  level.world.Step(LevelWorld::kDt);
  for (const testsupport::BuiltCube* cube : {&level.a, &level.b}) {
    SCOPED_TRACE(cube->node->Name());
    engine::Node* blink = cube->node->FindChild("KostkaBlink");
    ASSERT_NE(blink, nullptr);
    EXPECT_NEAR(engine::Length(blink->Position() - cube->node->Position()), 0.0f, 1e-5f);
  }
  EXPECT_TRUE(level.bg->receiveShadows);
  EXPECT_FALSE(level.plain->receiveShadows);
  EXPECT_FALSE(level.world.Tweens().SafeMode());
}

TEST(GameManagerScriptTest, PairConnectionUpdateWaitsOnlyForCubesOtherThanTheCaller) {
  struct Case {
    const char* what;
    bool aTurning, bTurning;
    bool solved;  // the completion test ran (the level has no blocks, so it passes)
  };
  const Case cases[] = {
      {"nothing turns", false, false, true},
      {"only the caller turns", true, false, true},
      {"another cube turns", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CodeLevel level;
    level.world.Step(LevelWorld::kDt);
    ASSERT_EQ(level.gm->kostkas.size(), 2u);
    level.a.kostka->isRotationDrag = c.aTurning;
    level.b.kostka->isSnapping = c.bTurning;
    EXPECT_EQ(level.gm->IsAnyKostkaRotating(level.a.node), c.bTurning);
    level.gm->UpdatePairConnections(level.a.node);
    EXPECT_EQ(level.gm->isLevelSolved, c.solved);
  }
}

}  // namespace
