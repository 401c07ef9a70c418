// The sign of a pair connector: colours per pair type, the two states, and the beam shimmer.
#include "constraints/SignScript.h"

#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/render/SpriteRenderer.h"
#include "flow/ColorConfig.h"
#include "presentation/ColorHelper.h"
#include "support/ConnectorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using testsupport::BuildConnector;
using testsupport::BuiltConnector;

namespace {

constexpr float kDt = 1.0f / 30.0f;

void ExpectColorNear(Color actual, Color expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.r, expected.r, tol);
  EXPECT_NEAR(actual.g, expected.g, tol);
  EXPECT_NEAR(actual.b, expected.b, tol);
  EXPECT_NEAR(actual.a, expected.a, tol);
}

struct SignWorld {
  World world;
  SignWorld() { world.MakeCurrent(); }
  BuiltConnector Add(EPairType type = EPairType::SPHERE) { return BuildConnector(world, {.pairType = type}); }
  void StepSeconds(float seconds) {
    const int frames = static_cast<int>(std::ceil(seconds / kDt)) + 1;
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
  bool InRange(Vec3 s) const {
    return s.x >= 0.2f && s.x <= 0.8f && s.y >= 0.7f && s.y <= 1.4f && s.z >= 0.7f && s.z <= 1.6f;
  }
};

TEST(SignScript, SetPairTypeTakesItsColoursAndShowsTheDisconnectedState) {
  struct Case {
    EPairType type;
    const char* disconnected;  // nullptr: no colours
    const char* connected;
  };
  const Case cases[] = {
      {EPairType::SPHERE, ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_SPHERE,
       ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_SPHERE},
      {EPairType::CUBE, ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_CUBE,
       ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_CUBE},
      {EPairType::TRIANGLE, ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_TRIANGLE,
       ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_TRIANGLE},
      {EPairType::PLUS, ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_PLUS,
       ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_PLUS},
      {EPairType::NONE, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.type));
    SignWorld w;
    BuiltConnector b = w.Add();
    b.highlight->SetAlpha(1);
    b.sign->SetPairType(c.type);
    EXPECT_EQ(b.sign->pairType, c.type);
    const Color disconnected = c.disconnected ? ColorHelper::hexToColor(c.disconnected) : Color::Clear();
    const Color connected = c.connected ? ColorHelper::hexToColor(c.connected) : Color::Clear();
    ExpectColorNear(b.sign->colorDisconnected, disconnected);
    ExpectColorNear(b.sign->colorConnected, connected);
    w.StepSeconds(SignScript::kHighlightTime);
    ExpectColorNear(b.Emission(), disconnected);
    EXPECT_NEAR(b.highlight->Alpha(), 0.0f, 1e-5f);
  }
}

TEST(SignScript, ConnectedSignGlowsAndShimmersUntilItIsDisconnected) {
  SignWorld w;
  BuiltConnector b = w.Add(EPairType::TRIANGLE);
  b.sign->SetPairType(EPairType::TRIANGLE);
  b.sign->SetConnected(true);
  // Before the longest beam delay nothing of the beam has moved; the glow is there already.
  w.StepSeconds(0.1f);
  EXPECT_EQ(b.beam->LocalScale(), vec3::zero);
  ExpectColorNear(b.Emission(), b.sign->colorConnected);

  // After the delay and the growth the beam shimmers.
  w.StepSeconds(SignScript::kBeamDelayMax + SignScript::kBeamGrowTime);
  EXPECT_TRUE(b.sign->loopTween.IsActive());
  EXPECT_NEAR(b.highlight->Alpha(), SignScript::kHighlightAlpha, 1e-4f);
  EXPECT_NEAR(b.beamSprite->Alpha(), SignScript::kBeamSpriteAlpha, 1e-4f);
  for (int step = 0; step < 3; ++step) {  // one shimmer step after another (at most 3 s each)
    w.StepSeconds(3.0f);
    EXPECT_TRUE(b.sign->loopTween.IsActive());
  }
  EXPECT_TRUE(w.InRange(b.beam->LocalScale())) << "between two random targets, each in its ranges";

  b.sign->SetConnected(false);
  EXPECT_FALSE(b.sign->loopTween.IsActive()) << "the shimmer stops where it is";
  w.StepSeconds(SignScript::kBeamCloseTime);
  EXPECT_EQ(b.beam->LocalScale(), vec3::zero);
  EXPECT_NEAR(b.highlight->Alpha(), 0.0f, 1e-5f);
  EXPECT_NEAR(b.beamSprite->Alpha(), 0.0f, 1e-5f);
  ExpectColorNear(b.Emission(), b.sign->colorDisconnected);
  w.StepSeconds(4.0f);
  EXPECT_EQ(b.beam->LocalScale(), vec3::zero);
  EXPECT_EQ(w.world.Tweens().CountForTarget(b.beam), 0);
}

TEST(SignScript, KilledLoopStaysStopped) {
  struct Case {
    const char* what;
    bool completeBeamTweensFirst;  // as the level's finish does before it calls KillLoop
  };
  const Case cases[] = {{"KillLoop alone", false}, {"the beam's tweens completed, then KillLoop", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignWorld w;
    BuiltConnector b = w.Add();
    b.sign->SetPairType(EPairType::SPHERE);
    b.sign->SetConnected(true);
    w.StepSeconds(SignScript::kBeamDelayMax + SignScript::kBeamGrowTime + 0.5f);
    ASSERT_TRUE(b.sign->loopTween.IsActive());

    if (c.completeBeamTweensFirst) w.world.Tweens().Kill(b.beam, true);
    b.sign->KillLoop();
    EXPECT_FALSE(b.sign->loopTween.IsActive());
    const Vec3 stoppedAt = b.beam->LocalScale();
    EXPECT_TRUE(w.InRange(stoppedAt)) << "the running step jumped to its end";
    EXPECT_EQ(w.world.Tweens().CountForTarget(b.beam), 0);
    w.StepSeconds(5.0f);
    EXPECT_EQ(b.beam->LocalScale(), stoppedAt);
    EXPECT_EQ(w.world.Tweens().CountForTarget(b.beam), 0);
  }
}

}  // namespace
