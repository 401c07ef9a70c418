// Pair connectors end to end: the connector slice level (not in the build list) played through
// the headless runner, a cube turned by scripted pointer input, judged by the state dump.
#include "scenario/Scenario.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

namespace scenario {
namespace {

// slice_connectors: cube A at the origin turns as a whole (its turning node is its own node) and
// carries a connector on its left wall, towards the back; cube B, one cube length up and back,
// does not turn and carries a connector low on its front wall. A Z_UP turn of A brings the left
// wall, and its connector, up to the top, where the two meet round the inner corner between A's
// top and B's front wall (each finds the other on its side ray, so both bars grow long).
TEST(ConnectorScenario, TurningTheConnectorRoundToItsPartnerConnectsBothAndGrowsTheirBars) {
  const std::string scene = (ContentRoot() / "scenes/slice_connectors.json").string();
  constexpr const char* kSide = "Level/KostkaA/Rotator/SideLeft";
  const float rad = 50.0f * 3.14159265f / 180.0f;  // a drag up and to the right on the left wall: Z_UP
  const json turn = json::array(
      {{{"at", 0.5},
        {"drag",
         {{"from", {{"node", kSide}}},
          {"to", {{"node", kSide}, {"offset", {0.12f * std::cos(rad), 0.12f * std::sin(rad)}}}},
          {"duration", 9 * kStep}}}}});
  struct Case {
    const char* what;
    json events;
    bool connected;
  };
  const Case cases[] = {{"untouched", json::array(), false}, {"A turned Z_UP", turn, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScenarioResult r = RunEvents(scene, c.events, 2.5);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    for (const char* connector : {"Level/KostkaA/ConnectorA", "Level/KostkaB/ConnectorB"}) {
      SCOPED_TRACE(connector);
      const json* pc = d.Fields(connector, "PairConnectorScript");
      ASSERT_NE(pc, nullptr);
      EXPECT_EQ(pc->at("isConnected").get<bool>(), c.connected);
      EXPECT_EQ(pc->at("isConnectedOuter").get<bool>(), c.connected);
      const json* bar = d.Node(std::string(connector) + "/ConnectionBar");
      ASSERT_EQ(bar != nullptr, c.connected);
      if (bar) {
        EXPECT_NEAR(Dump::LocalScale(*bar).y, 0.6f, 1e-4f) << "grown";
      }
    }
    if (c.connected) {
      const engine::Vec3 a = Dump::Position(*d.Node("Level/KostkaA/ConnectorA"));
      EXPECT_NEAR(a.y, 1.52f, 1e-3f) << "on A's top after the turn";
      EXPECT_NEAR(a.z, 1.0f, 1e-3f);
    }
    int lightUps = 0;
    for (const CueCall& cue : d.Cues()) lightUps += cue.cue == "BEAM_LIGHT_UP";
    EXPECT_EQ(lightUps, c.connected ? 1 : 0) << "one connection, one light-up";
  }
}

// The two connector prefabs as a level places them: the sign, the markers and the mesh found when
// created, the outer corner and the double mesh only on the corner connector.
TEST(ConnectorScenario, ConnectorPrefabsCarryTheConnectorLayout) {
  testsupport::TempFolder folder;
  const std::filesystem::path scene = folder.path() / "connector_prefabs.json";
  std::ofstream(scene) << R"({"format": 1, "name": "connector_prefabs", "nodes": [
    {"name": "Level", "children": [
      {"prefab": "PairConnector", "name": "Plain"},
      {"prefab": "PairConnectorCorner", "name": "Corner", "position": [0, 3, 0]}]}]})";
  const ScenarioResult r = RunEvents(scene.string(), json::array(), 2 * kStep);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const bool corner : {false, true}) {
    const std::string path = corner ? "Level/Corner" : "Level/Plain";
    SCOPED_TRACE(path);
    const json* node = r.dump.Node(path);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->at("tag"), "PairConnector");
    EXPECT_NE(Dump::ComponentFields(*node, "BoxCollider"), nullptr);
    const json* pc = Dump::ComponentFields(*node, "PairConnectorScript");
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->at("isCorner").get<bool>(), corner);
    EXPECT_EQ(pc->at("sign"), path + "/Sign:SignScript");
    EXPECT_EQ(pc->at("collider"), path + ":BoxCollider");
    EXPECT_EQ(pc->at("outerShell"), path + "/OuterShell:OuterShellScript");
    EXPECT_EQ(pc->at("outerCorner"), corner ? json(path + "/OuterCorner:OuterCornerScript") : json(nullptr));
    const json* sign = r.dump.Fields(path + "/Sign", "SignScript");
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->at("meshRenderers").size(), 1u);
    EXPECT_EQ(sign->at("selectedSprite"), path + "/Sign/Highlight:SpriteRenderer");
    EXPECT_EQ(sign->at("beamHolder"), path + "/Sign/Beam:BeamHolder");
    EXPECT_EQ(sign->at("beamSprites").size(), 1u);
    EXPECT_NE(r.dump.Fields(path + "/Mesh", "PairConnectorMesh"), nullptr);
    EXPECT_EQ(r.dump.Fields(path + "/Mesh", "MeshFilter")->at("mesh"),
              corner ? "Models/pair_connector_double" : "Models/pair_connector_single");
  }
}

}  // namespace
}  // namespace scenario
