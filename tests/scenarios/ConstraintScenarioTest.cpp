// Sign pillars, pair connectors and the glow end to end: the constraint slice levels (outside the
// build list) played through the headless runner with scripted pointer input, judged by the state
// dump: clashes of signs after a turn and their end when the next turn begins, connectors that
// connect and break as cubes turn, the corner connector's two directions, and the bloom level's
// first frame.
#include "scenario/Scenario.h"
#include "engine/Stores.h"
#include "flow/PrefsConfig.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace scenario {
namespace {

std::string Slice(const char* name) { return (ContentRoot() / "scenes" / (std::string(name) + ".json")).string(); }

// A drag on a side: from the side's centre on the screen, `length` viewport units at `theta`
// degrees (0 to the right of the screen, 90 up), over nine frames, released one frame later.
json Drag(const std::string& side, double at, float theta, float length = 0.12f) {
  const float rad = theta * 3.14159265f / 180.0f;
  return {{"at", at},
          {"drag",
           {{"from", {{"node", side}}},
            {"to", {{"node", side}, {"offset", {length * std::cos(rad), length * std::sin(rad)}}}},
            {"duration", 9 * kStep}}}};
}

// A turn that is still under way: the finger goes down on the side at `at`, moves `length`
// viewport units at `theta` degrees over eight frames and stays down for `holdFrames` frames
// more. The turn begins once the finger has moved 0.04 and then follows it at 600 degrees per
// viewport unit.
json HeldTurn(const std::string& scene, const std::string& side, double at, float theta, float length,
              int holdFrames) {
  std::string error;
  const std::optional<engine::Vec2> start = ViewportOf(scene, side, error);
  EXPECT_TRUE(start.has_value()) << error;
  const float rad = theta * 3.14159265f / 180.0f;
  std::vector<engine::Vec2> offsets;
  for (int i = 1; i <= 8; ++i) offsets.push_back(engine::Vec2{std::cos(rad), std::sin(rad)} * (length * i / 8.0f));
  return TouchEvents(start.value_or(engine::Vec2{0.5f, 0.5f}), at, offsets, holdFrames);
}

// The events of an input script of tests/scenarios/scripts (the slices' scripts also serve their
// screenshots, docs/constraints.md).
json ScriptEvents(std::string_view fileName) {
  json script;
  std::ifstream(ScenarioScript(fileName)) >> script;
  return script.at("events");
}

json Concat(std::initializer_list<json> parts) {
  json all = json::array();
  for (const json& p : parts) {
    if (p.is_array()) {
      for (const json& e : p) all.push_back(e);
    } else {
      all.push_back(p);
    }
  }
  return all;
}

// The node at `path` (from the scene roots), also while a turn has put its cube below a pivot
// root named by number: the path is then matched from its second name on.
const json* NodeAt(const Dump& d, std::string_view path) {
  if (const json* n = d.Node(path)) return n;
  const std::size_t slash = path.find('/');
  return slash == std::string_view::npos ? nullptr : d.NodeEndingWith(path.substr(slash + 1));
}

// The fields of the first component of `type` on the node at `path`; a failure (and an empty
// object, whose lookups then throw) when there is none.
const json& FieldsAt(const Dump& d, std::string_view path, std::string_view type) {
  static const json kNone = json::object();
  const json* node = NodeAt(d, path);
  const json* fields = node ? Dump::ComponentFields(*node, type) : nullptr;
  if (!fields) {
    ADD_FAILURE() << path << ": no " << type;
    return kNone;
  }
  return *fields;
}

engine::Vec3 PositionAt(const Dump& d, std::string_view path) {
  const json* node = NodeAt(d, path);
  if (!node) {
    ADD_FAILURE() << "no node " << path;
    return {0, 0, 0};
  }
  return Dump::Position(*node);
}

// Whether the first component of `type` on the node at `path` is enabled.
bool Enabled(const Dump& d, const std::string& path, std::string_view type) {
  const json* node = NodeAt(d, path);
  EXPECT_NE(node, nullptr) << path;
  if (!node) return false;
  for (const json& c : node->at("components")) {
    if (c.at("type") == type) return c.at("enabled").get<bool>();
  }
  ADD_FAILURE() << path << " has no " << type;
  return false;
}

engine::Vec3 Vec(const json& a) { return {a.at(0).get<float>(), a.at(1).get<float>(), a.at(2).get<float>()}; }

void ExpectNear(engine::Vec3 actual, engine::Vec3 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

int CountCues(const Dump& d, std::string_view cue) {
  int n = 0;
  for (const CueCall& c : d.Cues()) n += c.cue == cue;
  return n;
}

// --- sign pillars ---

// slice_sign_clash and slice_sign_match: cube A at the origin turns as a whole and lists cube B,
// which cannot turn and stands one step up and to the right, as a cube whose signs its turns
// check. A drag to the right on A's left wall turns A a quarter about up and brings the sign on
// A's top front left corner to the top front right one, face to face with the sign on B's lower
// front left corner across the seam. The clash slice has a sphere and a cube sign there, the
// match slice two spheres.
constexpr const char* kSignA = "Level/KostkaA/Marks/Corners/Corner/Sign";
constexpr const char* kSignB = "Level/KostkaB/Marks/Corners/Corner/Sign";
constexpr const char* kLeftWallA = "Level/KostkaA/Rotator/SideLeft";

TEST(ConstraintScenario, SignsOfTwoTypesBroughtFaceToFaceShowBouncingClonesAfterTheSnapAndSameTypesDoNot) {
  struct Case {
    const char* scene;
    bool clash;
  };
  for (const Case& c : {Case{"slice_sign_clash", true}, Case{"slice_sign_match", false}}) {
    SCOPED_TRACE(c.scene);
    const std::string scene = Slice(c.scene);
    // Mid-turn (the finger still down): no clash yet, whatever the types.
    const ScenarioResult during = RunEvents(scene, HeldTurn(scene, kLeftWallA, 0.5, 0.0f, 0.1f, 10), 0.95);
    ASSERT_EQ(during.exitCode, 0) << during.err;
    for (const char* sign : {kSignA, kSignB}) {
      EXPECT_TRUE(FieldsAt(during.dump, sign, "SignPillarScript").at("collisionSignClone").is_null()) << sign;
    }

    const ScenarioResult r = RunEvents(scene, ScriptEvents("slice_turn_a_right.json"), 2.0);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    // Face to face: each lies on the other's sign ray (half a unit long, centred on the sign).
    EXPECT_LT(engine::Length(PositionAt(d, kSignA) - PositionAt(d, kSignB)), 0.5f);
    EXPECT_EQ(d.NodesWith("SignPillarScript").size(), c.clash ? 4u : 2u) << "one clone for each sign";
    EXPECT_EQ(CountCues(d, "LIFT_DOWN"), c.clash ? 2 : 0);
    struct Side {
      const char* sign;
      const char* other;
      const char* push;  // the offset field its push rule picks
    };
    // A's partner cube lies up and to the right of it: its clone is pushed left along A's top
    // front edge; B's is pushed up along B's front left edge. Both away from the seam.
    for (const Side& s : {Side{kSignA, kSignB, "leftDown"}, Side{kSignB, kSignA, "up"}}) {
      SCOPED_TRACE(s.sign);
      const json& f = FieldsAt(d, s.sign, "SignPillarScript");
      const bool meshShown = Enabled(d, std::string(s.sign) + "/Mesh", "MeshRenderer");
      if (!c.clash) {
        EXPECT_TRUE(f.at("collisionSignClone").is_null());
        EXPECT_TRUE(f.at("collidedPairSigns").empty());
        EXPECT_TRUE(meshShown);
        continue;
      }
      EXPECT_EQ(f.at("collidedPairSigns"), json::array({std::string(s.other) + ":SignPillarScript"}));
      ASSERT_TRUE(f.at("collisionSignClone").is_string());
      const json* clone = NodeAt(d, f.at("collisionSignClone").get<std::string>());
      ASSERT_NE(clone, nullptr);
      EXPECT_EQ(clone->at("tag"), "Untagged") << "inert";
      EXPECT_FALSE(meshShown) << "the sign hides while its clone shows";
      ExpectNear(Dump::Position(*clone), PositionAt(d, s.sign) + Vec(f.at(s.push)));
    }
  }
}

TEST(ConstraintScenario, TheNextTurnEndsTheClashWhileTheFingerIsStillDown) {
  const std::string scene = Slice("slice_sign_clash");
  // The clash from the first turn, then a second drag to the right that stays held.
  const json events =
      Concat({ScriptEvents("slice_turn_a_right.json"), HeldTurn(scene, kLeftWallA, 2.2, 0.0f, 0.07f, 20)});
  const ScenarioResult r = RunEvents(scene, events, 3.0);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Dump& d = r.dump;
  EXPECT_TRUE(FieldsAt(d, "Level/KostkaA", "KostkaScript").at("isRotationDrag").get<bool>())
      << "the second turn is still under way";
  EXPECT_EQ(CountCues(d, "LIFT_DOWN"), 2) << "the first turn clashed";
  EXPECT_EQ(d.NodesWith("SignPillarScript").size(), 2u) << "both clones went back and are gone";
  for (const char* sign : {kSignA, kSignB}) {
    SCOPED_TRACE(sign);
    const json& f = FieldsAt(d, sign, "SignPillarScript");
    EXPECT_TRUE(f.at("collisionSignClone").is_null());
    EXPECT_TRUE(f.at("collidedPairSigns").empty());
    EXPECT_TRUE(Enabled(d, std::string(sign) + "/Mesh", "MeshRenderer")) << "the sign shows again";
  }
}

// --- pair connectors ---

// slice_connectors: a Z_UP turn of cube A brings its connector from the left wall up to the top,
// where it meets the connector low on the front wall of cube B (one step up and back) round the
// inner corner. A drag to the left on A's right wall then turns A about up and takes the
// connector away again: both bars shrink and go, and both signs lose their lit look.
constexpr const char* kConnectorA = "Level/KostkaA/ConnectorA";
constexpr const char* kConnectorB = "Level/KostkaB/ConnectorB";

TEST(ConstraintScenario, ConnectorsTurnedApartShrinkTheirBarsAwayAndLoseTheirLitLook) {
  const std::string scene = Slice("slice_connectors");
  const json connect = ScriptEvents("slice_connectors_z_up.json");
  constexpr double kAwayAt = 2.0;
  const json away = Drag("Level/KostkaA/Rotator/SideRight", kAwayAt, 180.0f);
  // The drag's release, ten frames after its press, starts the snap and re-tests the pair.
  const double release = kAwayAt + 10 * kStep;
  enum class State { Connected, Shrinking, Gone };
  struct Sample {
    const char* what;
    json events;
    double seconds;
    State state;
  };
  const Sample samples[] = {
      {"connected", connect, 1.9, State::Connected},
      {"turned away: the bars shrink", Concat({connect, away}), release + 3 * kStep, State::Shrinking},
      {"turned away: the bars are gone", Concat({connect, away}), release + 1.0, State::Gone},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.what);
    const ScenarioResult r = RunEvents(scene, s.events, s.seconds);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    const bool connected = s.state == State::Connected;
    for (const char* connector : {kConnectorA, kConnectorB}) {
      SCOPED_TRACE(connector);
      const std::string path = connector;
      const json& pc = FieldsAt(d, path, "PairConnectorScript");
      EXPECT_EQ(pc.at("isConnected").get<bool>(), connected);
      EXPECT_EQ(pc.at("isConnectedOuter").get<bool>(), connected);
      EXPECT_EQ(pc.at("isKillingOuterShell").get<bool>(), s.state == State::Shrinking);
      EXPECT_EQ(pc.at("connectionBarOuterShell").is_null(), s.state == State::Gone);
      const json* bar = NodeAt(d, path + "/ConnectionBar");
      EXPECT_EQ(bar != nullptr, s.state != State::Gone) << "the bar node itself";
      if (bar && s.state == State::Shrinking) {
        EXPECT_LT(Dump::LocalScale(*bar).y, 0.6f);
        EXPECT_GT(Dump::LocalScale(*bar).y, 0.0f);
      }
      const float highlight = FieldsAt(d, path + "/Sign/Highlight", "SpriteRenderer").at("color").at(3).get<float>();
      const json* beamNode = NodeAt(d, path + "/Sign/Beam");
      ASSERT_NE(beamNode, nullptr);
      const float beam = Dump::LocalScale(*beamNode).y;
      switch (s.state) {
        case State::Connected:
          EXPECT_NEAR(highlight, 0.9f, 1e-4f);
          EXPECT_GT(beam, 0.1f) << "the beam shimmers";
          break;
        case State::Shrinking:
          EXPECT_LT(highlight, 0.9f) << "fading out";
          break;
        case State::Gone:
          EXPECT_NEAR(highlight, 0.0f, 1e-4f);
          EXPECT_NEAR(beam, 0.0f, 1e-4f) << "the beam is closed";
          break;
      }
    }
    EXPECT_EQ(CountCues(d, "BEAM_LIGHT_UP"), 1) << "the one connection";
  }
}

// The connections of the slices are made where the level camera sees them: with the visibility
// rule switched on (a PairConnectorsSwitchBehaviour in the level), a partner counts only when
// both connectors are the nearest thing on the camera ray through them, and the same turns still
// connect. A pair that meets in the gap between two cubes side by side (B moved next to A, the
// connectors put where a Z_UP turn brings them face to face in that gap) connects without the
// rule and not with it.
json& Child(json& parent, const std::string& name) {
  for (json& c : parent.at(parent.contains("nodes") ? "nodes" : "children")) {
    if (c.value("name", "") == name) return c;
  }
  throw std::runtime_error("no node " + name);
}

TEST(ConstraintScenario, TheSliceConnectionsAreMadeInViewOfTheLevelCamera) {
  struct Case {
    const char* what;
    const char* scene;
    bool hiddenGap;
    json events;
    std::vector<std::string> connectors;
  };
  const json zUp = ScriptEvents("slice_connectors_z_up.json");
  const Case cases[] = {
      {"connectors", "slice_connectors", false, zUp, {kConnectorA, kConnectorB}},
      {"corner connector", "slice_corner_connector", false, ScriptEvents("slice_corner_q_then_r.json"),
       {"Level/KostkaH/ConnectorCorner", "Level/KostkaQ/ConnectorQ", "Level/KostkaR/ConnectorR"}},
      {"bloom", "slice_bloom", false, ScriptEvents("slice_turn_a_right.json"), {kConnectorA, kConnectorB}},
      {"a pair in the gap between cubes side by side", "slice_connectors", true, zUp, {kConnectorA, kConnectorB}},
  };
  testsupport::TempFolder folder;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json level;
    std::ifstream(Slice(c.scene)) >> level;
    if (c.hiddenGap) {
      json& cubes = Child(level, "Level");
      Child(cubes, "KostkaB")["position"] = {3.25, 0, 0};
      Child(Child(cubes, "KostkaB"), "ConnectorB")["position"] = {-1.52, 0, 0};
      Child(Child(cubes, "KostkaB"), "ConnectorB")["rotation"] = {0, 0, 90};
      Child(Child(cubes, "KostkaA"), "ConnectorA")["position"] = {0, 1.52, 0};
      Child(Child(cubes, "KostkaA"), "ConnectorA")["rotation"] = {0, 0, 0};
    }
    for (const bool rule : {false, true}) {
      SCOPED_TRACE(rule ? "with the visibility rule" : "without it");
      json variant = level;
      if (rule) {
        variant["nodes"].push_back(
            {{"name", "VisibilityRule"}, {"components", {{{"type", "PairConnectorsSwitchBehaviour"}}}}});
      }
      const std::filesystem::path file = folder.path() / ("level" + std::to_string(n++) + ".json");
      std::ofstream(file) << variant.dump();
      const ScenarioResult r = RunEvents(file.string(), c.events, 3.5);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      for (const std::string& connector : c.connectors) {
        const json* pc = r.dump.Fields(connector, "PairConnectorScript");
        ASSERT_NE(pc, nullptr) << connector;
        EXPECT_EQ(pc->at("switchBehaviour").get<bool>(), rule) << connector;
        EXPECT_EQ(pc->at("isConnected").get<bool>(), !(rule && c.hiddenGap)) << connector;
      }
    }
  }
}

// slice_corner_connector: cube H cannot turn and carries a corner connector on its top, by its
// back edge; its main direction looks up, its corner direction back across the edge. Cube Q,
// behind H and half a step up, brings a partner round to its front wall, level with H's top, when
// turned to the right; cube R, one step up and to the right, brings one round to its left wall,
// above H's top, when turned to the left. Each turn connects one direction of the corner
// connector; only both together solve it.
TEST(ConstraintScenario, TheCornerConnectorIsSolvedOnlyOnceBothItsDirectionsConnect) {
  const std::string scene = Slice("slice_corner_connector");
  const json turnQ = Drag("Level/KostkaQ/Rotator/SideLeft", 0.5, 0.0f);
  const json turnR = Drag("Level/KostkaR/Rotator/SideLeft", 2.0, 180.0f);
  struct Case {
    const char* what;
    json events;
    bool corner;  // connected across the back edge, to Q
    bool outer;   // connected in the main direction, to R
  };
  const Case cases[] = {
      {"untouched", json::array(), false, false},
      {"Q turned", json::array({turnQ}), true, false},
      {"R turned", json::array({turnR}), false, true},
      {"Q, then R turned", ScriptEvents("slice_corner_q_then_r.json"), true, true},
  };
  constexpr const char* kCorner = "Level/KostkaH/ConnectorCorner";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScenarioResult r = RunEvents(scene, c.events, 3.5);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    const json& pc = FieldsAt(d, kCorner, "PairConnectorScript");
    EXPECT_TRUE(pc.at("isCorner").get<bool>());
    EXPECT_EQ(pc.at("isConnected").get<bool>(), c.corner || c.outer);
    EXPECT_EQ(pc.at("isConnectedCorner").get<bool>(), c.corner);
    EXPECT_EQ(pc.at("isConnectedOuter").get<bool>(), c.outer);
    const bool solved = pc.at("isConnectedOuter").get<bool>() && pc.at("isConnectedCorner").get<bool>();
    EXPECT_EQ(solved, c.corner && c.outer);
    EXPECT_EQ(pc.at("connectionBarCornerShell").is_null(), !c.corner);
    EXPECT_EQ(pc.at("connectionBarOuterShell").is_null(), !c.outer);
    if (c.corner) {
      // The corner bar starts at the outer corner, on the back edge, and grows back towards Q.
      const json* bar = NodeAt(d, pc.at("connectionBarCornerShell").get<std::string>());
      ASSERT_NE(bar, nullptr);
      ExpectNear(Dump::Position(*bar), PositionAt(d, std::string(kCorner) + "/OuterCorner"));
      const engine::Vec3 along = Dump::Rotation(*bar) * engine::Vec3{0, 1, 0};
      ExpectNear(along, {0, 0, 1});
    }
    EXPECT_EQ(FieldsAt(d, "Level/KostkaQ/ConnectorQ", "PairConnectorScript").at("isConnected").get<bool>(), c.corner);
    EXPECT_EQ(FieldsAt(d, "Level/KostkaR/ConnectorR", "PairConnectorScript").at("isConnected").get<bool>(), c.outer);
    EXPECT_EQ(CountCues(d, "BEAM_LIGHT_UP"), c.corner || c.outer ? 1 : 0) << "the corner connector lit once";
  }
}

// --- the glow ---

// slice_bloom: the main camera carries a post-processing profile (authored at a low glow) and a
// BloomControl driving it. Its first frame brings the profile to the base intensity; the level's
// turn (signs meeting, connectors connecting, as in the slices above) leaves it there, since
// nothing in a level without blocks pulses the glow.
TEST(ConstraintScenario, TheBloomLevelsFirstFrameSetsTheBaseGlowOnTheCamerasProfile) {
  json level;
  std::ifstream(Slice("slice_bloom")) >> level;
  float authored = -1;
  for (const json& c : level.at("nodes").at(0).at("components")) {
    if (c.at("type") == "PostProcessProfile") authored = c.at("fields").at("bloomIntensity").get<float>();
  }
  ASSERT_GE(authored, 0.0f);
  EXPECT_GT(std::fabs(authored - 2.1f), 0.5f) << "authored away from the base, so the first frame shows";

  struct Case {
    const char* what;
    json events;
    double seconds;
  };
  const Case cases[] = {{"first frame", json::array(), kStep},
                        {"after the turn", ScriptEvents("slice_turn_a_right.json"), 2.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Measured rates of a fast device, as the logo scene stores them: the battery saver stays
    // off and leaves the glow's stage on.
    testsupport::TempFolder data;
    engine::SettingsStore(data.path()).SetInt(PrefsConfig::ANDROID_FPS_MAX, 60);
    engine::SettingsStore(data.path()).SetInt(PrefsConfig::ANDROID_FPS_MIN, 60);
    ScenarioOptions o;
    o.scene = Slice("slice_bloom");
    o.events = c.events;
    o.seconds = c.seconds;
    o.dataDir = data.path();
    const ScenarioResult r = RunScenario(o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    const json* profile = d.Fields("Main Camera", "PostProcessProfile");
    const json* control = d.Fields("Main Camera", "BloomControl");
    ASSERT_NE(profile, nullptr);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->at("ppProfile"), "Main Camera:PostProcessProfile");
    EXPECT_TRUE(profile->at("bloomEnabled").get<bool>());
    EXPECT_NEAR(profile->at("bloomIntensity").get<float>(), 2.1f, 1e-5f);
    EXPECT_NEAR(control->at("bloomSettingsIntensity").get<float>(), 2.1f, 1e-5f);
    if (c.events.empty()) continue;
    for (const char* connector : {kConnectorA, kConnectorB}) {
      EXPECT_TRUE(FieldsAt(d, connector, "PairConnectorScript").at("isConnected").get<bool>()) << connector;
    }
    EXPECT_EQ(d.NodesWith("SignPillarScript").size(), 2u) << "the signs meet their own type: no clones";
  }
}

// The bloom level's dressing: pillar marks on cube B whose sprites take the level's pillar colour,
// breathe between 0.9 and 1 and are registered with the level controller for the blink of a
// landing block; ripples at rest (scale zero) and a shockwave at its resting scale, both behind
// the level.
TEST(ConstraintScenario, TheBloomLevelsPillarSpritesBreatheInTheLevelsColourAndItsRipplesRest) {
  const std::string scene = Slice("slice_bloom");
  std::vector<float> alphas;  // of the left pillar's sprite, over time
  for (double seconds : {0.5, 1.6, 3.1}) {
    const ScenarioResult r = RunEvents(scene, json::array(), seconds);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    const json& assets = *Dump::ComponentFields(*d.NodesWith("AssetsHolder").at(0), "AssetsHolder");
    const json* manager = d.Fields("GameManager", "GameManagerScript");
    ASSERT_NE(manager, nullptr);
    std::vector<std::string> sprites;
    for (const char* pillar : {"Level/KostkaB/PillarLeft", "Level/KostkaB/PillarRight"}) {
      SCOPED_TRACE(pillar);
      EXPECT_NE(d.Fields(pillar, "PillarScript"), nullptr);
      const std::string glow = std::string(pillar) + "/Glow";
      sprites.push_back(glow + ":InnePillarSprite");
      const json& color = FieldsAt(d, glow, "SpriteRenderer").at("color");
      const json& levelColor = assets.at("innerPillarSpriteColor");
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(color.at(i).get<float>(), levelColor.at(i).get<float>(), 1e-5f);
      const float a = color.at(3).get<float>();
      EXPECT_GE(a, 0.9f - 1e-4f);
      EXPECT_LE(a, 1.0f + 1e-4f);
      if (sprites.size() == 1) alphas.push_back(a);
    }
    EXPECT_EQ(manager->at("pillarSprites"), json(sprites));
    EXPECT_EQ(FieldsAt(d, "Level/KostkaB/PillarLeft", "PillarScript").at("pillarType"), "LEFT");
    EXPECT_EQ(FieldsAt(d, "Level/KostkaB/PillarRight", "PillarScript").at("pillarType"), "RIGHT");
    const json* ripples = d.Fields("Ripples", "RipplesContainer");
    ASSERT_NE(ripples, nullptr);
    ASSERT_EQ(ripples->at("ripples").size(), 2u);
    for (const json& ref : ripples->at("ripples")) {
      const std::string path = ref.get<std::string>().substr(0, ref.get<std::string>().find(':'));
      const json* ripple = NodeAt(d, path);
      ASSERT_NE(ripple, nullptr) << path;
      ExpectNear(Dump::LocalScale(*ripple), {0, 0, 0});
    }
    ExpectNear(Dump::LocalScale(*d.NodesWith("ShockwaveScript").at(0)), {1, 1, 1});
  }
  EXPECT_GT(*std::max_element(alphas.begin(), alphas.end()) - *std::min_element(alphas.begin(), alphas.end()), 0.03f)
      << "breathing";
}

}  // namespace
}  // namespace scenario
