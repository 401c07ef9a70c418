// The level list: names from the build list, neighbours of the active level, loads and flags,
// and level icons.
#include "engine/LevelList.h"

#include "engine/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {
constexpr float kDt = 1.0f / 30.0f;

class LevelListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.SetBuildList({"logo", "boot", "1a", "1b", "level_select"});
    world.SetSceneBuilder([](World&, Scene&, std::string&) { return true; });
  }
  void Open(const std::string& name) {
    std::string error;
    ASSERT_TRUE(world.LoadSceneNow(name, world.BuildIndexOf(name), false, &error)) << error;
  }
  int LevelListLogLines() const {
    int n = 0;
    for (const auto& line : world.LogLines()) n += line.rfind("LevelList: ", 0) == 0 ? 1 : 0;
    return n;
  }
  std::string Active() const { return world.ActiveScene() ? world.ActiveScene()->Name() : ""; }

  World world;
  LevelList& list = world.Service<LevelList>();
};
}  // namespace

TEST_F(LevelListTest, NamesComeFromTheBuildListInOrder) {
  EXPECT_EQ(list.AllLevelNames(), (std::vector<std::string>{"logo", "boot", "1a", "1b", "level_select"}));
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.IndexOf("1b"), 3);
  EXPECT_EQ(list.IndexOf("2a"), -1);
}

TEST_F(LevelListTest, CurrentNextAndPreviousFollowTheActiveScene) {
  struct Case {
    const char* active;
    const char* previous;
    const char* next;
  };
  const Case cases[] = {
      {"logo", "", "boot"},
      {"1a", "boot", "1b"},
      {"1b", "1a", "level_select"},
      {"level_select", "1b", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active);
    Open(c.active);
    EXPECT_EQ(list.CurrentLevelName(), c.active);
    EXPECT_EQ(list.PreviousLevelName(), c.previous);
    EXPECT_EQ(list.NextLevelName(), c.next);
  }
}

TEST_F(LevelListTest, LoadsHappenAtTheEndOfTheFrame) {
  Open("1a");
  EXPECT_TRUE(list.LoadNextLevel());
  EXPECT_EQ(Active(), "1a");  // still the old level until the frame ends
  world.Step(kDt);
  EXPECT_EQ(Active(), "1b");

  EXPECT_TRUE(list.LoadPreviousLevel());
  world.Step(kDt);
  EXPECT_EQ(Active(), "1a");

  EXPECT_TRUE(list.LoadLevel("level_select"));
  world.Step(kDt);
  EXPECT_EQ(Active(), "level_select");
}

TEST_F(LevelListTest, LoadsWithoutATargetChangeNothingAndLog) {
  Open("level_select");
  EXPECT_FALSE(list.LoadNextLevel());
  EXPECT_FALSE(list.LoadLevel("2a"));
  world.Step(kDt);
  EXPECT_EQ(Active(), "level_select");

  Open("logo");
  EXPECT_FALSE(list.LoadPreviousLevel());
  world.Step(kDt);
  EXPECT_EQ(Active(), "logo");

  // A scene opened from a file, outside the list, has no neighbours.
  ASSERT_TRUE(world.LoadSceneNow("sandbox", -1, false));
  EXPECT_EQ(list.NextLevelName(), "");
  EXPECT_FALSE(list.LoadNextLevel());
  EXPECT_EQ(LevelListLogLines(), 4);
}

TEST_F(LevelListTest, FlagsAgreeByNameAndIndexAndStartCleared) {
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_FALSE(list.IsLocked(i));
    EXPECT_FALSE(list.IsCompleted(i));
  }
  list.SetLocked("1b", true);
  list.SetCompleted(2, true);
  EXPECT_TRUE(list.IsLocked(3));
  EXPECT_FALSE(list.IsCompleted("1b"));
  EXPECT_TRUE(list.IsCompleted("1a"));
  EXPECT_FALSE(list.IsLocked("1a"));
  list.SetLocked(3, false);
  EXPECT_FALSE(list.IsLocked("1b"));

  // Levels outside the list keep no flags.
  list.SetLocked("2a", true);
  list.SetCompleted(9, true);
  EXPECT_FALSE(list.IsLocked("2a"));
  EXPECT_FALSE(list.IsCompleted(9));
  EXPECT_EQ(LevelListLogLines(), 2);
}

TEST_F(LevelListTest, IconsMirrorTheFlagsAndLoadTheirLevel) {
  Open("level_select");
  LevelIcon* icon = world.CreateNode("icon_1b")->AddComponent<LevelIcon>();
  icon->levelName = "1b";
  list.SetLocked("1b", true);
  world.Step(kDt);
  EXPECT_TRUE(icon->locked);
  EXPECT_FALSE(icon->completed);

  list.SetLocked("1b", false);
  list.SetCompleted("1b", true);
  world.Step(kDt);
  EXPECT_FALSE(icon->locked);
  EXPECT_TRUE(icon->completed);

  EXPECT_TRUE(icon->LoadLevel());
  world.Step(kDt);
  EXPECT_EQ(Active(), "1b");
}
