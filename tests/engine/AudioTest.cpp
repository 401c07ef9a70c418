// The audio manager's record: calls in order with frame and game time, mute state per bus.
#include "engine/Audio.h"

#include "engine/World.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {
constexpr float kDt = 1.0f / 30.0f;

// Plays a cue in the frame given.
class CuePlayer : public Component {
  QT_COMPONENT(CuePlayer)
 public:
  std::uint64_t playInFrame = 3;
  void Update() override {
    if (GetWorld()->GetTime().frameCount == playInFrame) GetWorld()->Service<AudioManager>().Play("CLICK", 0.2f, 0.5f);
  }
};

class SilentBackend : public AudioBackend {
 public:
  int plays = 0;
  void Play(const std::string&, float, float, float) override { ++plays; }
  void SetMuted(const std::string&, bool) override {}
};
}  // namespace

TEST(Audio, RecordsEveryCallInOrderWithFrameAndGameTime) {
  World w;
  w.CreateNode("player")->AddComponent<CuePlayer>();
  AudioManager& audio = w.Service<AudioManager>();
  audio.MuteBus("sfx");  // before the first frame
  for (int i = 0; i < 3; ++i) w.Step(kDt);
  w.SetTimeScale(0.5f);
  w.Step(kDt);  // frame 4 runs at half speed
  audio.Play("ANIMATE_LEVEL_OUT", 0.3f, 0.8f, 0.25f);
  audio.MuteMusic();
  audio.UnmuteBus("sfx");
  audio.UnmuteMusic();

  const std::vector<AudioCall>* calls = audio.Recorded();
  ASSERT_NE(calls, nullptr);
  ASSERT_EQ(calls->size(), 6u);
  const double t3 = 3.0 * kDt, t4 = t3 + 0.5 * kDt;
  struct Expected {
    std::uint64_t frame;
    double time;
    const char* call;
    const char* cue;
    float volume, pitch, delay;
    const char* bus;
  };
  const Expected expected[] = {
      {0, 0.0, "mute", "", 0, 1, 0, "sfx"},
      {3, t3, "play", "CLICK", 0.2f, 0.5f, 0, ""},  // played while sfx was muted: still recorded
      {4, t4, "play", "ANIMATE_LEVEL_OUT", 0.3f, 0.8f, 0.25f, ""},
      {4, t4, "mute", "", 0, 1, 0, "music"},
      {4, t4, "unmute", "", 0, 1, 0, "sfx"},
      {4, t4, "unmute", "", 0, 1, 0, "music"},
  };
  for (std::size_t i = 0; i < calls->size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    const AudioCall& c = (*calls)[i];
    EXPECT_EQ(c.frame, expected[i].frame);
    EXPECT_NEAR(c.time, expected[i].time, 1e-6);
    EXPECT_EQ(c.call, expected[i].call);
    EXPECT_EQ(c.cue, expected[i].cue);
    EXPECT_FLOAT_EQ(c.volume, expected[i].volume);
    EXPECT_FLOAT_EQ(c.pitch, expected[i].pitch);
    EXPECT_FLOAT_EQ(c.delay, expected[i].delay);
    EXPECT_EQ(c.bus, expected[i].bus);
  }
}

TEST(Audio, MuteStateIsKeptPerBusAndRepeatedCallsAreStillRecorded) {
  World w;
  AudioManager& audio = w.Service<AudioManager>();
  EXPECT_FALSE(audio.IsMuted("sfx"));
  EXPECT_FALSE(audio.IsMusicMuted());

  audio.MuteBus("sfx");
  audio.MuteBus("sfx");
  EXPECT_TRUE(audio.IsMuted("sfx"));
  EXPECT_FALSE(audio.IsMusicMuted());

  audio.MuteMusic();
  audio.UnmuteBus("sfx");
  EXPECT_FALSE(audio.IsMuted("sfx"));
  EXPECT_TRUE(audio.IsMusicMuted());
  EXPECT_TRUE(audio.IsMuted(AudioManager::kMusicBus));

  ASSERT_EQ(audio.Recorded()->size(), 4u);
  EXPECT_EQ((*audio.Recorded())[1].call, "mute");
  EXPECT_EQ((*audio.Recorded())[1].bus, "sfx");
}

TEST(Audio, ABackendThatDoesNotRecordHasNoRecordAndStillHearsTheCalls) {
  World w;
  AudioManager& audio = w.Service<AudioManager>();
  auto silent = std::make_unique<SilentBackend>();
  SilentBackend* raw = silent.get();
  audio.SetBackend(std::move(silent));
  audio.Play("CLICK", 1.0f);
  audio.MuteBus("sfx");
  EXPECT_EQ(raw->plays, 1);
  EXPECT_EQ(audio.Recorded(), nullptr);
  EXPECT_TRUE(audio.IsMuted("sfx"));

  audio.SetBackend(nullptr);  // back to a fresh recorder
  audio.Play("CLICK", 1.0f);
  ASSERT_NE(audio.Recorded(), nullptr);
  EXPECT_EQ(audio.Recorded()->size(), 1u);
}
