// The level animator: the start sequence's stagger and lock, the movable beams hidden, grown first
// and shrunk after the cubes, the finish reaching the next level (also without a moving point
// light), the light fade, the point light's sway, and the logo scene's way on in the publisher
// edition.
#include "flow/LevelAnimator.h"

#include "blocks/NadKlocekScript.h"
#include "cubes/KostkaScript.h"
#include "engine/Audio.h"
#include "engine/Node.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/render/Light.h"
#include "flow/GameManagerScript.h"
#include "flow/OstrelPersister.h"
#include "input/TouchManager.h"
#include "movers/MoveBelkaScript.h"
#include "presentation/DirectionalLightMain.h"
#include "presentation/MovingPointLightScript.h"
#include "scenario/LevelRun.h"
#include "scenario/Scenario.h"
#include "support/CubeFixture.h"
#include "support/LevelWorld.h"
#include "support/PublisherContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using testsupport::LevelWorld;

namespace {

struct Lights {
  bool main = true;
  bool point = true;
};

// A beam's authored scale: long along x, thin across.
constexpr engine::Vec3 kBeamScale{10.75f, 0.2f, 0.2f};

// A level of `cubes` cubes, `groups` block groups and `beams` movable beams below the "Level"
// node, with the animator beside the controller and the lights asked for. The pieces are created
// after the animator, as in the shipped scenes. Block groups are bare groups (no blocks), so
// the level is never solved by itself.
struct AnimatedLevel {
  int cubes = 2;
  int groups = 3;
  int beams = 0;
  Lights lights;
  std::function<void(LevelAnimator&)> settings;

  void Furnish(LevelWorld& lw) {
    lw.configure = [](GameManagerScript& gm) { gm.isLevelSolved = true; };
    lw.furnish = [this](engine::World& w, engine::Scene& scene, engine::Node& level) {
      if (lights.main) {
        engine::Node* n = w.CreateNodeIn(scene, "Main Light");
        auto* l = n->AddComponent<engine::Light>();
        l->intensity = 1.2f;
        n->AddComponent<DirectionalLightMain>();
      }
      if (lights.point) {
        engine::Node* n = w.CreateNodeIn(scene, "Point Light");
        n->SetPosition({-6, 8, -6});
        auto* l = n->AddComponent<engine::Light>();
        l->type = engine::LightType::Point;
        l->intensity = 0.8f;
        n->AddComponent<MovingPointLightScript>();
      }
      auto* animator = level.AddComponent<LevelAnimator>();
      if (settings) settings(*animator);
      for (int i = 0; i < cubes; ++i) {
        testsupport::BuildCube(w, {.name = "Kostka" + std::to_string(i), .parent = &level,
                                   .localPosition = {3.25f * static_cast<float>(i), 0, 0}});
      }
      for (int i = 0; i < groups; ++i) {
        engine::Node* g = w.CreateNode("Group" + std::to_string(i), &level);
        g->SetLocalScale(engine::Vec3(0.8f));
        g->AddComponent<NadKlocekScript>();
      }
      for (int i = 0; i < beams; ++i) {
        engine::Node* b = w.CreateNode("Beam" + std::to_string(i), &level);
        b->SetLocalPosition({0, 2.0f + static_cast<float>(i), 0});
        b->SetLocalScale(kBeamScale);
        b->AddComponent<MoveBelkaScript>();
      }
    };
  }
};

engine::Node* Piece(engine::World& world, const std::string& name) {
  if (engine::Node* n = world.FindByPath(name)) return n;
  engine::Node* n = world.FindByPath("Level/" + name);
  EXPECT_NE(n, nullptr) << name;
  return n;
}

// Runs the booted level "1a" at a fine step, calling `probe` with the run time after each frame.
void RunFine(LevelWorld& lw, float seconds, const std::function<void(float)>& probe) {
  constexpr float dt = 1.0f / 400.0f;
  float t = 0.0f;
  const int frames = static_cast<int>(std::lround(seconds / dt));
  for (int i = 0; i < frames; ++i) {
    lw.world.Step(dt);
    t += dt;
    probe(t);
  }
}

TEST(LevelAnimatorTest, PiecesGrowOneStaggerApartAfterTheLightsAndThenTheLevelIsPlayable) {
  // The first frame is the level's start; the lights take 0.7 s, then the two cubes and the three
  // groups start delayDelta apart and each grows for 0.4 s.
  struct Case {
    const char* what;
    bool speedUp, superSpeedUp;
    float stagger;
  };
  const Case cases[] = {
      {"default", false, false, 0.1f},
      {"sped up", true, false, 0.05f},
      {"super sped up wins", true, true, 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimatedLevel level;
    level.settings = [&](LevelAnimator& a) {
      a.speedUpAnimation = c.speedUp;
      a.superSpeedUpAnimation = c.superSpeedUp;
    };
    LevelWorld lw;
    level.Furnish(lw);
    lw.Boot();
    lw.Open("1a");
    const char* names[] = {"Kostka0", "Kostka1", "Group0", "Group1", "Group2"};
    // Hidden when created: cubes at zero, groups at a thousandth.
    for (const char* n : names) {
      const float hidden = std::string(n).starts_with("Kostka") ? 0.0f : LevelAnimator::kHiddenGroupScale;
      EXPECT_FLOAT_EQ(Piece(lw.world, n)->LocalScale().x, hidden) << n;
    }
    std::vector<float> firstGrown(5, -1.0f);
    float playableAt = -1.0f;
    const LevelAnimator* animator = lw.world.FindObjectOfType<LevelAnimator>();
    RunFine(lw, 2.0f, [&](float t) {
      for (int i = 0; i < 5; ++i) {
        const float s = Piece(lw.world, names[i])->LocalScale().x;
        if (firstGrown[i] < 0 && s > LevelAnimator::kHiddenGroupScale * 1.5f) firstGrown[i] = t;
      }
      if (playableAt < 0 && t > 0.1f && !animator->IsAnimatingLevel()) playableAt = t;
    });
    // The first frame (0.0025 s) starts the sequence; the piece's first step is one frame after
    // its tween starts.
    constexpr float tol = 0.0101f;
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(firstGrown[i], 0.7f + static_cast<float>(i) * c.stagger, tol) << names[i];
    }
    EXPECT_NEAR(playableAt, 0.7f + 4.0f * c.stagger + 0.4f, tol);
    EXPECT_FLOAT_EQ(Piece(lw.world, "Kostka1")->LocalScale().x, 1.0f);
    EXPECT_FLOAT_EQ(Piece(lw.world, "Group2")->LocalScale().x, 0.8f) << "grown to the authored scale";
  }
}

TEST(LevelAnimatorTest, StartFadesTheLightsToTheirAuthoredIntensityAndLocksTouchesMeanwhile) {
  AnimatedLevel level;
  LevelWorld lw;
  level.Furnish(lw);
  lw.Boot();
  lw.Open("1a");
  engine::Light* main = Piece(lw.world, "Main Light")->GetComponent<engine::Light>();
  engine::Light* point = Piece(lw.world, "Point Light")->GetComponent<engine::Light>();
  EXPECT_EQ(main->intensity, 0.0f);
  EXPECT_EQ(point->intensity, 0.0f);
  EXPECT_FLOAT_EQ(lw.world.FindObjectOfType<DirectionalLightMain>()->intensity, 1.2f);
  lw.Step();
  auto* animator = lw.world.FindObjectOfType<LevelAnimator>();
  EXPECT_TRUE(animator->IsAnimatingLevel());
  lw.Step(10);
  EXPECT_GT(main->intensity, 0.0f);
  EXPECT_LT(main->intensity, 1.2f);
  lw.Step(15);
  EXPECT_FLOAT_EQ(main->intensity, 1.2f);
  EXPECT_FLOAT_EQ(point->intensity, 0.8f);
  // The point light sways (its node moves) from the start on.
  EXPECT_GT(engine::Length(Piece(lw.world, "Point Light")->Position() - engine::Vec3(-6, 8, -6)), 1e-3f);
  lw.Step(40);
  EXPECT_FALSE(animator->IsAnimatingLevel());
}

// Frames from the finish's start until the next level is open, or -1.
int FramesToNextLevel(const Lights& lights, bool* lockedThroughout) {
  AnimatedLevel level;
  level.lights = lights;
  LevelWorld lw;
  level.Furnish(lw);
  lw.Boot();
  lw.Open("1a");
  lw.Step(60);  // the start is over
  auto* animator = lw.world.FindObjectOfType<LevelAnimator>();
  EXPECT_FALSE(animator->IsAnimatingLevel());
  lw.Controller()->PlayLevelFinishAnimation();
  *lockedThroughout = true;
  for (int frames = 1; frames <= 300; ++frames) {
    lw.Step();
    if (lw.ActiveName() == "1b") return frames;
    LevelAnimator* a = lw.world.FindObjectOfType<LevelAnimator>();
    if (frames > 16 && !(a && a->IsAnimatingLevel())) *lockedThroughout = false;
  }
  return -1;
}

TEST(LevelAnimatorTest, FinishReachesTheNextLevelWithOrWithoutAMovingPointLight) {
  // Two cubes leave 0.1 s apart: d = 0.2. The finish starts 0.5 s after the call, the lights go
  // out d + 0.6 s later and fade for 0.8 s, the point light 0.3 s after the main light.
  struct Case {
    const char* what;
    Lights lights;
    float seconds;  // from the call to the load request
  };
  const Case cases[] = {
      {"both lights", {true, true}, 0.5f + 0.2f + 0.6f + 0.3f + 0.8f},
      {"no moving point light: the main light's fade leads on", {true, false}, 0.5f + 0.2f + 0.6f + 0.8f},
      {"no lights at all", {false, false}, 0.5f + 0.2f + 0.6f + 0.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool locked = false;
    const int frames = FramesToNextLevel(c.lights, &locked);
    ASSERT_GT(frames, 0) << "the finish never reached the next level";
    // The load happens at the end of the frame that asked for it.
    EXPECT_NEAR(frames * LevelWorld::kDt, c.seconds, 2.5f * LevelWorld::kDt);
    EXPECT_TRUE(locked) << "touches stay locked until the level changes";
  }
}

TEST(LevelAnimatorTest, FinishTakesTheCubesOutLastFirst) {
  AnimatedLevel level;
  level.groups = 0;
  LevelWorld lw;
  level.Furnish(lw);
  lw.Boot();
  lw.Open("1a");
  lw.Step(60);
  auto* animator = lw.world.FindObjectOfType<LevelAnimator>();
  EXPECT_NEAR(animator->GetAnimationOutDelay(), 0.2f, 1e-6f);
  animator->AnimateLevelFinish();
  EXPECT_TRUE(animator->IsAnimatingLevel());
  // The last cube leaves first: after two frames (0.067 s) its back-in has left full scale while
  // the first one still waits its 0.1 s.
  lw.Step(2);
  const float first = Piece(lw.world, "Kostka0")->LocalScale().x;
  const float last = Piece(lw.world, "Kostka1")->LocalScale().x;
  EXPECT_FLOAT_EQ(first, 1.0f) << "still waiting its 0.1 s";
  EXPECT_NE(last, 1.0f);
  lw.Step(20);
  EXPECT_NEAR(Piece(lw.world, "Kostka0")->LocalScale().x, 0.0f, 1e-5f);
  EXPECT_NEAR(Piece(lw.world, "Kostka1")->LocalScale().x, 0.0f, 1e-5f);
}

TEST(LevelAnimatorTest, SwayStartsOnlyWhenAllowedAndAnOriginLightStaysStill) {
  struct Case {
    const char* what;
    engine::Vec3 position;
    bool dontAnimate, blocked, force;
    bool moves;
  };
  const Case cases[] = {
      {"free", {2, 4, -2}, false, false, false, true},
      {"never animated", {2, 4, -2}, true, false, true, false},
      {"blocked, unforced", {2, 4, -2}, false, true, false, false},
      {"blocked, forced", {2, 4, -2}, false, true, true, true},
      {"at the origin", {0, 0, 0}, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::World world;
    world.MakeCurrent();
    engine::Node* n = world.CreateNode("Point");
    n->SetPosition(c.position);
    n->AddComponent<engine::Light>()->type = engine::LightType::Point;
    auto* light = n->AddComponent<MovingPointLightScript>();
    light->dontAnimate = c.dontAnimate;
    if (c.blocked) light->KillAndBlockTween();
    light->StartAnimation(c.force);
    float furthest = 0.0f;
    for (int i = 0; i < 90; ++i) {
      world.Step(1.0f / 30.0f);
      furthest = std::max(furthest, engine::Length(n->Position() - c.position));
    }
    EXPECT_EQ(furthest > 1e-4f, c.moves) << furthest;
    if (c.moves) {
      EXPECT_LE(furthest, engine::Length(c.position) * MovingPointLightScript::kSwayFactor + 1e-4f);
      light->KillTween();
      const engine::Vec3 stopped = n->Position();
      world.Step(1.0f / 30.0f);
      EXPECT_EQ(n->Position(), stopped) << "KillTween stops the sway";
    }
  }
}

TEST(LevelAnimatorTest, TouchesDuringTheStartAreIgnored) {
  // 1a's start: lights 0.7 s, its cube grows for 0.4 s; a tap on a side clicks only afterwards.
  struct Case {
    double at;
    bool clicks;
  };
  for (const Case& c : {Case{0.5, false}, Case{1.0, false}, Case{1.3, true}}) {
    SCOPED_TRACE(c.at);
    scenario::ScenarioOptions o;
    o.scene = "1a";
    o.afterLevelStart = false;
    o.events = nlohmann::json::array({{{"at", c.at}, {"tap", {{"node", "Level/Kostka/Rotator/SideLeft"}}}}});
    o.seconds = 1.6;
    const scenario::ScenarioResult r = scenario::RunScenario(o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int clicks = 0;
    for (const scenario::CueCall& cue : r.dump.Cues()) clicks += cue.cue == "CLICK";
    EXPECT_EQ(clicks, c.clicks ? 1 : 0);
  }
}

// Every axis of `s` against `expected`.
void ExpectScale(engine::Vec3 s, engine::Vec3 expected, float tol, const std::string& what) {
  EXPECT_NEAR(s.x, expected.x, tol) << what;
  EXPECT_NEAR(s.y, expected.y, tol) << what;
  EXPECT_NEAR(s.z, expected.z, tol) << what;
}

TEST(LevelAnimatorTest, MovableBeamsAreHiddenWhenCreatedAndGrowFirstHalfAStaggerApart) {
  // Two beams, two cubes, one group: after the lights the beams start at once and half a stagger
  // apart, and the cubes and the group go on from there a whole stagger apart.
  struct Case {
    const char* what;
    bool superSpeedUp;
    float stagger;
  };
  const Case cases[] = {{"default", false, 0.1f}, {"super sped up", true, 0.01f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimatedLevel level;
    level.groups = 1;
    level.beams = 2;
    level.settings = [&](LevelAnimator& a) { a.superSpeedUpAnimation = c.superSpeedUp; };
    LevelWorld lw;
    level.Furnish(lw);
    lw.Boot();
    lw.Open("1a");
    const char* names[] = {"Beam0", "Beam1", "Kostka0", "Kostka1", "Group0"};
    const float s = c.stagger;
    const float starts[] = {0.0f, s / 2, s, 2 * s, 3 * s};
    for (const char* n : {"Beam0", "Beam1"}) {
      ExpectScale(Piece(lw.world, n)->LocalScale(), engine::Vec3(LevelAnimator::kHiddenGroupScale), 0.0f,
                  std::string(n) + " hidden when created");
    }
    std::vector<float> firstGrown(5, -1.0f);
    float playableAt = -1.0f;
    float tallestBeam = 0.0f;
    const LevelAnimator* animator = lw.world.FindObjectOfType<LevelAnimator>();
    RunFine(lw, 2.0f, [&](float t) {
      for (int i = 0; i < 5; ++i) {
        const float x = Piece(lw.world, names[i])->LocalScale().x;
        if (firstGrown[i] < 0 && x > LevelAnimator::kHiddenGroupScale * 1.5f) firstGrown[i] = t;
      }
      tallestBeam = std::max(tallestBeam, Piece(lw.world, "Beam1")->LocalScale().x);
      if (playableAt < 0 && t > 0.1f && !animator->IsAnimatingLevel()) playableAt = t;
    });
    EXPECT_NEAR(firstGrown[0], 0.7f, 0.0101f) << "the first beam starts as soon as the lights are up";
    // Against the first beam, the frame on which the sequence started drops out: one fine step.
    for (int i = 1; i < 5; ++i) {
      EXPECT_NEAR(firstGrown[i] - firstGrown[0], starts[i], 0.003f) << names[i];
    }
    // The beams' growths do not count: the group, the last piece, makes the level playable.
    EXPECT_NEAR(playableAt, 0.7f + 3 * s + LevelAnimator::kGrowTime, 0.0101f);
    EXPECT_GT(tallestBeam, kBeamScale.x * 1.01f) << "back-out overshoots the authored scale";
    for (const char* n : {"Beam0", "Beam1"}) {
      const engine::Node* beam = Piece(lw.world, n);
      ExpectScale(beam->LocalScale(), kBeamScale, 1e-5f, std::string(n) + " grown to its authored scale");
      // The beam was created after the animator had hidden it, yet knows its authored scale.
      ExpectScale(beam->GetComponent<MoveBelkaScript>()->GetOriginalScale(), kBeamScale, 1e-5f, n);
    }
  }
}

TEST(LevelAnimatorTest, MovableBeamsShrinkTogetherOnceTheLastCubeHasStarted) {
  // Two cubes leave a stagger apart, so the last one starts at 2 x stagger; then both beams
  // shrink at once over 0.4 s, back-in (they first swell a little).
  struct Case {
    const char* what;
    bool speedUp;
    float stagger;
  };
  const Case cases[] = {{"default", false, 0.1f}, {"sped up", true, 0.05f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimatedLevel level;
    level.groups = 0;
    level.beams = 2;
    level.settings = [&](LevelAnimator& a) { a.speedUpAnimation = c.speedUp; };
    LevelWorld lw;
    level.Furnish(lw);
    lw.Boot();
    lw.Open("1a");
    lw.Step(60);
    auto* animator = lw.world.FindObjectOfType<LevelAnimator>();
    ASSERT_FALSE(animator->IsAnimatingLevel());
    animator->AnimateLevelFinish();
    float leftAt[2] = {-1.0f, -1.0f};
    float goneAt[2] = {-1.0f, -1.0f};
    float widest[2] = {0.0f, 0.0f};
    RunFine(lw, 1.0f, [&](float t) {
      for (int i = 0; i < 2; ++i) {
        const float x = Piece(lw.world, "Beam" + std::to_string(i))->LocalScale().x;
        if (leftAt[i] < 0 && std::abs(x - kBeamScale.x) > 1e-4f) leftAt[i] = t;
        if (goneAt[i] < 0 && std::abs(x) < 1e-5f) goneAt[i] = t;
        widest[i] = std::max(widest[i], x);
      }
    });
    const float d = 2 * c.stagger;
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(leftAt[i], d, 0.0101f);
      EXPECT_NEAR(goneAt[i], d + LevelAnimator::kMoveBelkaOutTime, 0.0101f);
      EXPECT_GT(widest[i], kBeamScale.x * 1.01f) << "back-in winds up before it shrinks";
      ExpectScale(Piece(lw.world, "Beam" + std::to_string(i))->LocalScale(), engine::Vec3(0.0f), 1e-5f, "gone");
    }
    EXPECT_NEAR(leftAt[1], leftAt[0], 1e-6f) << "the beams leave together";
  }
}

// The authored local scale of the node named `name` in a shipped scene file.
engine::Vec3 AuthoredScale(const std::string& scene, const std::string& name) {
  nlohmann::json doc;
  std::ifstream(scenario::ContentRoot() / "scenes" / (scene + ".json")) >> doc;
  std::function<const nlohmann::json*(const nlohmann::json&)> find = [&](const nlohmann::json& nodes) {
    for (const nlohmann::json& n : nodes) {
      if (n.value("name", "") == name) return &n;
      if (n.contains("children")) {
        if (const nlohmann::json* hit = find(n["children"])) return hit;
      }
    }
    return static_cast<const nlohmann::json*>(nullptr);
  };
  const nlohmann::json* node = find(doc.at("nodes"));
  if (!node || !node->contains("scale")) {
    ADD_FAILURE() << name << " has no authored scale in " << scene;
    return engine::Vec3(1.0f);
  }
  const auto& s = node->at("scale");
  return {s[0].get<float>(), s[1].get<float>(), s[2].get<float>()};
}

TEST(LevelAnimatorTest, AShippedBeamStaysHiddenUntilTheStartAndIsAuthoredSizeOnceTheLevelPlays) {
  // In the shipped scene the beams come after the level controller's node, so the animator hides
  // them before they record their scale.
  scenario::LevelRun run;
  std::string error;
  ASSERT_TRUE(run.Start("slice_slide_point", error)) << error;
  const engine::Node* beam = run.World().FindByPath("Beams/Beam_M_1");
  ASSERT_NE(beam, nullptr);
  ExpectScale(beam->LocalScale(), engine::Vec3(LevelAnimator::kHiddenGroupScale), 0.0f, "hidden when created");
  run.StepUntilPlayable();
  const engine::Vec3 authored = AuthoredScale("slice_slide_point", "Beam_M_1");
  ExpectScale(beam->LocalScale(), authored, 1e-5f, "grown back once the level plays");
}

TEST(LevelAnimatorTest, InThePublisherEditionTheLogoGoesOnToThePublisherSplash) {
  // The logo's finish ends about 2.8 s in; the splash then holds for 5 s before the boot scene.
  testsupport::PublisherContent content;
  scenario::LevelRun run(content.path());
  std::string error;
  ASSERT_TRUE(run.Start("logo", error)) << error;
  run.Step(static_cast<int>(4.0 / scenario::kStep));
  ASSERT_NE(run.World().ActiveScene(), nullptr);
  EXPECT_EQ(run.World().ActiveScene()->Name(), OstrelPersister::kSplashSceneName);
  EXPECT_EQ(run.World().ActiveScene()->BuildIndex(), OstrelPersister::kSplashBuildIndex);
}

}  // namespace
