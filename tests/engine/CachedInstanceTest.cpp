// The cached lookup behind the static Get() of once-per-scene components: found on first use,
// kept while it lives, found again once it is destroyed, never handed to another world.
#include "engine/CachedInstance.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 30.0f;

class Single : public Component {
  QT_COMPONENT(Single)
 public:
  static Single* Get() { return CachedInstance(instance); }
  static inline Handle<Single> instance;
};

}  // namespace

TEST(CachedInstance, KeepsTheFoundInstanceWhileItLivesAndSearchesAgainOnceItIsGone) {
  World world;
  EXPECT_EQ(Single::Get(), nullptr);
  Node* a = world.CreateNode("A");
  Single* first = a->AddComponent<Single>();
  EXPECT_EQ(Single::Get(), first) << "an empty result is not kept: the next call searches again";

  Single* second = world.CreateNode("B")->AddComponent<Single>();
  a->SetActive(false);  // a fresh search would find `second` now
  EXPECT_EQ(Single::Get(), first) << "the cached instance is handed out while it lives";

  world.Destroy(a);
  EXPECT_EQ(Single::Get(), first) << "a destroyed object works until the end of the frame";
  world.Step(kDt);
  EXPECT_EQ(Single::Get(), second);
}

TEST(CachedInstance, AnswersForTheCurrentWorldOnly) {
  auto one = std::make_unique<World>();
  Single* inOne = one->CreateNode("A")->AddComponent<Single>();
  EXPECT_EQ(Single::Get(), inOne);
  {
    World two;  // current from its construction
    EXPECT_EQ(Single::Get(), nullptr) << "the instance of another world is never handed out";
    Single* inTwo = two.CreateNode("A")->AddComponent<Single>();
    EXPECT_EQ(Single::Get(), inTwo);
    one->MakeCurrent();
    EXPECT_EQ(Single::Get(), inOne);
    two.MakeCurrent();
  }
  one->MakeCurrent();
  EXPECT_EQ(Single::Get(), inOne);
  one.reset();
  EXPECT_EQ(Single::Get(), nullptr);
}
