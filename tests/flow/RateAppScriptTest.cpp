// The rating prompt at level start: each of the three prompts asked once per installation, the
// third only from a progress of 90, and a prompt number outside 1 to 3 asked at every start.
#include "flow/RateAppScript.h"

#include "engine/Application.h"
#include "engine/Node.h"
#include "flow/PrefsConfig.h"
#include "support/LevelWorld.h"

#include <gtest/gtest.h>

namespace {

// Level starts in one installation; every level carries a RateAppScript with `showNumber`.
struct RateLevels : testsupport::LevelWorld {
  explicit RateLevels(int showNumber) {
    configure = [showNumber](GameManagerScript& gm) {
      gm.GetNode()->AddComponent<RateAppScript>()->showNumber = showNumber;
    };
    Boot();
  }
  // Opens a level, runs its start, and returns how many prompts that start asked for.
  int Start(const std::string& level) {
    const int before = Asked();
    Open(level);
    Step();
    return Asked() - before;
  }
  int Asked() { return world.Service<engine::NativeServices>().ratingPromptsRequested; }
};

TEST(RateAppScript, EachPromptIsAskedOnceAndItsFlagStored) {
  for (int n : {1, 2, 3}) {
    SCOPED_TRACE(n);
    RateLevels r(n);
    r.Prefs().SetInt(PrefsConfig::LEVEL_PROGRESS, 90);
    EXPECT_EQ(r.Start("1a"), 1);
    EXPECT_EQ(r.Prefs().GetInt(RateAppScript::KeyOf(n), 0), 1);
    EXPECT_EQ(r.Start("1b"), 0);
    EXPECT_EQ(r.Start("1a"), 0);
    // The other prompts' flags are their own.
    for (int other : {1, 2, 3}) {
      if (other != n) EXPECT_FALSE(r.Prefs().HasKey(RateAppScript::KeyOf(other))) << other;
    }
  }
}

TEST(RateAppScript, TheThirdWaitsForAProgressOfNinety) {
  RateLevels r(3);
  r.Prefs().SetInt(PrefsConfig::LEVEL_PROGRESS, 89);
  EXPECT_EQ(r.Start("1a"), 0);
  EXPECT_FALSE(r.Prefs().HasKey(PrefsConfig::RATE_APP_SHOW_3));
  r.Prefs().SetInt(PrefsConfig::LEVEL_PROGRESS, 90);
  EXPECT_EQ(r.Start("1b"), 1);
  EXPECT_EQ(r.Prefs().GetInt(PrefsConfig::RATE_APP_SHOW_3, 0), 1);
  EXPECT_EQ(r.Start("1c"), 0);
}

TEST(RateAppScript, AStoredFlagStopsThePromptAndANumberOutsideTheThreeAsksEveryTime) {
  RateLevels stored(2);
  stored.Prefs().SetInt(PrefsConfig::RATE_APP_SHOW_2, 1);
  EXPECT_EQ(stored.Start("1a"), 0);

  RateLevels every(0);
  EXPECT_EQ(every.Start("1a"), 1);
  EXPECT_EQ(every.Start("1b"), 1);
  for (int n : {1, 2, 3}) EXPECT_FALSE(every.Prefs().HasKey(RateAppScript::KeyOf(n)));
  // Each request is written to the log, where the headless dump shows it.
  int lines = 0;
  for (const std::string& line : every.world.LogLines()) lines += line == engine::NativeServices::kRatingPromptLogLine;
  EXPECT_EQ(lines, 2);
}

}  // namespace
