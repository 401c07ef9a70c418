// Build list, single and additive loads, survivors and failed loads.
#include "support/Recorder.h"

#include <gtest/gtest.h>

using namespace engine;
using testsupport::Journal;

namespace {
constexpr float kDt = 1.0f / 30.0f;

class Tracker : public Component {
  QT_COMPONENT(Tracker)
 public:
  static inline Journal* journal = nullptr;
  void Awake() override { journal->push_back(GetNode()->Name() + ".Awake"); }
  void Start() override { journal->push_back(GetNode()->Name() + ".Start"); }
  void OnDestroy() override { journal->push_back(GetNode()->Name() + ".OnDestroy"); }
};

// Each scene holds two roots named after it, each with a tracker; "broken" fails half way.
struct SceneFixture {
  World w;
  Journal j;
  SceneFixture() {
    Tracker::journal = &j;
    w.SetBuildList({"logo", "boot", "1a", "1b", "broken"});
    w.SetSceneBuilder([](World& world, Scene& scene, std::string& error) {
      for (int i = 0; i < 2; ++i) {
        Node* n = world.CreateNodeIn(scene, scene.Name() + std::to_string(i));
        n->AddComponent<Tracker>();
        if (scene.Name() == "broken") {
          error = "broken.json: nodes[1]: no such prefab";
          return false;
        }
      }
      return true;
    });
  }
};
}  // namespace

TEST(Scenes, SingleLoadHappensAtTheEndOfTheFrameAndKeepsSurvivors) {
  SceneFixture f;
  ASSERT_TRUE(f.w.LoadSceneNow(1, false));
  EXPECT_EQ(f.j, (Journal{"boot0.Awake", "boot1.Awake"}));  // every Awake before any Start
  f.w.DontDestroyOnLoad(f.w.FindByPath("boot0"));
  f.w.Step(kDt);
  f.j.clear();
  f.w.Step(kDt);
  f.w.LoadScene(2);
  EXPECT_EQ(f.w.ActiveScene()->BuildIndex(), 1);
  EXPECT_TRUE(f.j.empty());
  f.w.Step(kDt);
  EXPECT_EQ(f.w.ActiveScene()->Name(), "1a");
  EXPECT_EQ(f.w.ActiveScene()->BuildIndex(), 2);
  EXPECT_EQ(f.j, (Journal{"boot1.OnDestroy", "1a0.Awake", "1a1.Awake"}));
  EXPECT_NE(f.w.FindByPath("boot0"), nullptr);
  EXPECT_EQ(f.w.FindByPath("boot1"), nullptr);
  EXPECT_DOUBLE_EQ(f.w.GetTime().timeSinceLevelLoad, 0.0);
  f.w.Step(kDt);
  EXPECT_NEAR(f.w.GetTime().timeSinceLevelLoad, kDt, 1e-6);
  EXPECT_EQ(f.w.SceneCountInBuildSettings(), 5);
  auto scenes = f.w.LoadedScenes();
  ASSERT_EQ(scenes.size(), 2u);  // the level and the survivors
}

TEST(Scenes, AdditiveLoadIsPolledOverSeveralFrames) {
  SceneFixture f;
  ASSERT_TRUE(f.w.LoadSceneNow(2, false));
  auto op = f.w.LoadSceneAsyncAdditive(3);
  f.w.Step(kDt);
  EXPECT_FALSE(op->isDone);
  f.w.Step(kDt);
  EXPECT_TRUE(op->isDone);
  EXPECT_FALSE(op->failed);
  EXPECT_EQ(f.w.ActiveScene()->Name(), "1a");  // an additive load leaves the active scene
  EXPECT_NE(f.w.FindByPath("1b0"), nullptr);
  EXPECT_NE(f.w.FindByPath("1a0"), nullptr);
}

TEST(Scenes, AFailedLoadLeavesNothingBehindAndKeepsTheCurrentScene) {
  SceneFixture f;
  ASSERT_TRUE(f.w.LoadSceneNow(2, false));
  f.j.clear();
  std::string error;
  EXPECT_FALSE(f.w.LoadSceneNow(4, false, &error));
  EXPECT_EQ(error, "broken.json: nodes[1]: no such prefab");
  EXPECT_TRUE(f.j.empty());  // nothing of the broken scene woke up
  EXPECT_EQ(f.w.ActiveScene()->Name(), "1a");
  EXPECT_EQ(f.w.FindByPath("broken0"), nullptr);
  EXPECT_FALSE(f.w.LoadSceneNow(9, false, &error));
  f.w.Step(kDt);
  EXPECT_NE(f.w.FindByPath("1a0"), nullptr);
}
