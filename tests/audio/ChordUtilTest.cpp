// The chord progression of block placements, with the world's seeded random source.
#include "audio/ChordUtil.h"

#include "audio/AudioConfig.h"
#include "engine/World.h"
#include "flow/GameRandom.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using EChord = ChordUtil::EChord;

class ChordUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.MakeCurrent();
    world.Service<GameRandom>().Seed(7);
    chords = world.CreateNode("Audio")->AddComponent<ChordUtil>();
  }
  engine::World world;
  ChordUtil* chords = nullptr;
};

TEST_F(ChordUtilTest, FirstNotePicksAChordAndPlaysItsFirstNote) {
  ASSERT_EQ(chords->currentChord, EChord::NONE);
  const std::string note = chords->GetRandomNoteFromChord(false);
  ASSERT_NE(chords->currentChord, EChord::NONE);
  EXPECT_EQ(note, chords->NotesOf(chords->currentChord).at(0));
  EXPECT_EQ(chords->currentNoteInChordIndex, 1);
}

TEST_F(ChordUtilTest, EachChordPlaysItsThreeNotesInOrderThenANewChordStartsAtItsFirstNote) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const std::string first = chords->GetRandomNoteFromChord(false);
    const EChord chord = chords->currentChord;
    const std::vector<std::string>& notes = chords->NotesOf(chord);
    EXPECT_EQ(first, notes.at(0));
    EXPECT_EQ(chords->GetRandomNoteFromChord(false), notes.at(1));
    EXPECT_EQ(chords->currentChord, chord);
    EXPECT_EQ(chords->GetRandomNoteFromChord(false), notes.at(2));
    EXPECT_EQ(chords->currentChord, chord);
    EXPECT_EQ(chords->currentNoteInChordIndex, 3);
  }
}

TEST_F(ChordUtilTest, RootNoteFollowsTheChordAndAdvancesNothing) {
  const std::map<EChord, std::string> roots = {
      {EChord::NONE, AudioConfig::ON_TARGET_A}, {EChord::a, AudioConfig::ON_TARGET_A},
      {EChord::F, AudioConfig::ON_TARGET_C},    {EChord::G, AudioConfig::ON_TARGET_G},
      {EChord::C, AudioConfig::ON_TARGET_C},    {EChord::D, AudioConfig::ON_TARGET_D},
  };
  for (const auto& [chord, root] : roots) {
    SCOPED_TRACE(static_cast<int>(chord));
    chords->currentChord = chord;
    chords->currentNoteInChordIndex = 1;
    EXPECT_EQ(chords->GetRandomNoteFromChord(true), root);
    EXPECT_EQ(chords->currentChord, chord);
    EXPECT_EQ(chords->currentNoteInChordIndex, 1);
  }
}

TEST_F(ChordUtilTest, ProgressionDrawsOnlyTheFourChordsAndNeverD) {
  std::map<EChord, int> counts;
  for (int i = 0; i < 4000; ++i) ++counts[chords->GetNextChord()];
  EXPECT_EQ(counts.count(EChord::D), 0u);
  EXPECT_EQ(counts.count(EChord::NONE), 0u);
  for (EChord c : {EChord::a, EChord::F, EChord::G, EChord::C}) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_GT(counts[c], 850);  // about 1000 each
    EXPECT_LT(counts[c], 1150);
  }
  // D's notes are still defined.
  EXPECT_EQ(chords->NotesOf(EChord::D),
            (std::vector<std::string>{AudioConfig::ON_TARGET_D, AudioConfig::ON_TARGET_G, AudioConfig::ON_TARGET_A}));
}

TEST_F(ChordUtilTest, SameSeedGivesTheSameNotes) {
  auto play = [](std::uint32_t seed) {
    engine::World w;
    w.MakeCurrent();
    w.Service<GameRandom>().Seed(seed);
    ChordUtil* c = w.CreateNode("Audio")->AddComponent<ChordUtil>();
    std::vector<std::string> notes;
    for (int i = 0; i < 30; ++i) notes.push_back(c->GetRandomNoteFromChord(false));
    return notes;
  };
  const auto a = play(3);
  EXPECT_EQ(play(3), a);
  EXPECT_NE(play(4), a);
}

}  // namespace
