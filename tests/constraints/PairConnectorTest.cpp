// Pair connectors: the pairing rules of the rays, check-back, corner connectors, the visibility
// switch, colliders, the connection cues, the light bars and the level controller's use of them.
#include "constraints/PairConnectorScript.h"

#include "constraints/PairConnectorsSwitchBehaviour.h"
#include "constraints/SignScript.h"
#include "cubes/InnerCubeScript.h"
#include "cubes/KostkaScript.h"
#include "cubes/SideScript.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Physics.h"
#include "engine/StoreService.h"
#include "engine/World.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/SpriteRenderer.h"
#include "flow/BootstrapScript.h"
#include "flow/ColorConfig.h"
#include "flow/GameManagerScript.h"
#include "flow/LayersAndTags.h"
#include "presentation/ColorHelper.h"
#include "support/ConnectorFixture.h"
#include "support/CubeFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

using namespace engine;
using testsupport::BuildConnector;
using testsupport::BuiltConnector;
using testsupport::ConnectorOptions;
using testsupport::FacingDown;

namespace {

constexpr float kDt = 1.0f / 30.0f;

void ExpectColorNear(Color actual, Color expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.r, expected.r, tol);
  EXPECT_NEAR(actual.g, expected.g, tol);
  EXPECT_NEAR(actual.b, expected.b, tol);
  EXPECT_NEAR(actual.a, expected.a, tol);
}

void ExpectNear(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// A world with the connection-bar template; connectors are initialised as the level controller
// does on its first frame.
struct ConnectorWorld {
  World world;
  ConnectorWorld() {
    world.MakeCurrent();
    testsupport::AddConnectionBarTemplate(world);
  }
  BuiltConnector Add(const ConnectorOptions& options) {
    BuiltConnector b = BuildConnector(world, options);
    b.connector->Init();
    return b;
  }
  // One pass of checks in the given order, as the level controller runs them.
  static void CheckAll(std::initializer_list<const BuiltConnector*> connectors) {
    for (const BuiltConnector* c : connectors) c->connector->CheckConnection(true);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
  void StepSeconds(float seconds) { Step(static_cast<int>(std::ceil(seconds / kDt)) + 1); }
  std::vector<AudioCall> Plays() {
    std::vector<AudioCall> out;
    for (const AudioCall& c : *world.Service<AudioManager>().Recorded()) {
      if (c.call == "play") out.push_back(c);
    }
    return out;
  }
};

// The bars below a connector node (copies of the template keep its name).
int BarCount(const BuiltConnector& b) {
  int n = 0;
  for (const auto& child : b.node->Children()) {
    if (child->Name() == "ConnectionBar" && !child->IsDestroyPending()) ++n;
  }
  return n;
}

TEST(PairConnectorScript, FacingPairConnectsBothWaysGrowsBarsAndLightsBothSigns) {
  const EPairType types[] = {EPairType::SPHERE, EPairType::CUBE, EPairType::TRIANGLE, EPairType::PLUS};
  const char* connectedHex[] = {ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_SPHERE,
                                ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_CUBE,
                                ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_TRIANGLE,
                                ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_PLUS};
  const char* disconnectedHex[] = {ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_SPHERE,
                                   ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_CUBE,
                                   ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_TRIANGLE,
                                   ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_PLUS};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(ToString(types[i]));
    ConnectorWorld w;
    BuiltConnector a = w.Add({.name = "A", .pairType = types[i]});
    BuiltConnector b = w.Add({.name = "B", .position = {0, 1, 0}, .rotation = FacingDown(), .pairType = types[i]});
    w.StepSeconds(SignScript::kEmissionTime);
    for (const BuiltConnector* c : {&a, &b}) ExpectColorNear(c->Emission(), ColorHelper::hexToColor(disconnectedHex[i]));

    ConnectorWorld::CheckAll({&a, &b});
    ConnectorWorld::CheckAll({&a, &b});  // a second pass keeps the one bar each
    w.StepSeconds(PairConnectorScript::kBarGrowTime);
    for (const BuiltConnector* c : {&a, &b}) {
      SCOPED_TRACE(c->node->Name());
      PairConnectorScript* pc = c->connector;
      EXPECT_TRUE(pc->isConnected);
      EXPECT_TRUE(pc->isConnectedOuter);
      EXPECT_FALSE(pc->isConnectedCorner);
      EXPECT_TRUE(pc->IsSolved());
      ASSERT_TRUE(pc->connectionBarOuterShell);
      EXPECT_EQ(BarCount(*c), 1);
      Node* bar = pc->connectionBarOuterShell.Get();
      EXPECT_EQ(bar->Parent(), c->node);
      ExpectNear(bar->Up(), c->node->Up());  // the bar points along the connector's main direction
      EXPECT_NEAR(bar->LocalScale().y, PairConnectorScript::kBarLength, 1e-4f);
      ExpectColorNear(c->Emission(), ColorHelper::hexToColor(connectedHex[i]));
      EXPECT_NEAR(c->highlight->Alpha(), SignScript::kHighlightAlpha, 1e-4f);
    }
  }
}

TEST(PairConnectorScript, PairingRulesOfTheMainRay) {
  struct Case {
    const char* what;
    Vec3 partnerPosition;
    Quat partnerRotation;
    bool sameParent = false;
    EPairType partnerType = EPairType::SPHERE;
    bool partnerTagged = true;
    bool singleRotationKostka = false;
    bool connects;
  };
  const Case cases[] = {
      {.what = "facing across the gap", .partnerPosition = {0, 1, 0}, .partnerRotation = FacingDown(), .connects = true},
      {.what = "on the same parent", .partnerPosition = {0, 1, 0}, .partnerRotation = FacingDown(), .sameParent = true,
       .connects = false},
      {.what = "another pair type", .partnerPosition = {0, 1, 0}, .partnerRotation = FacingDown(),
       .partnerType = EPairType::CUBE, .connects = false},
      {.what = "not tagged as a connector", .partnerPosition = {0, 1, 0}, .partnerRotation = FacingDown(),
       .partnerTagged = false, .connects = false},
      {.what = "forward axes exactly opposite", .partnerPosition = {0, 1, 0}, .partnerRotation = Euler(180, 0, 0),
       .connects = false},
      {.what = "forward axes opposite after rounding to one decimal", .partnerPosition = {0, 1, 0},
       .partnerRotation = Euler(180, 2, 0), .connects = false},
      {.what = "forward axes apart by more than the rounding", .partnerPosition = {0, 1, 0},
       .partnerRotation = Euler(180, 6, 0), .connects = true},
      {.what = "the partner does not look back", .partnerPosition = {0, 1, 0}, .partnerRotation = QuatIdentity(),
       .connects = false},
      {.what = "beyond the main ray (1.5)", .partnerPosition = {0, 1.8f, 0}, .partnerRotation = FacingDown(),
       .connects = false},
      {.what = "beyond 1.5, on single-turning cubes (2.0)", .partnerPosition = {0, 1.8f, 0},
       .partnerRotation = FacingDown(), .singleRotationKostka = true, .connects = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConnectorWorld w;
    BuiltConnector a = w.Add({.name = "A", .isOnSingleRotationKostka = c.singleRotationKostka});
    BuiltConnector b = w.Add({.name = "B",
                              .parent = c.sameParent ? a.node->Parent() : nullptr,
                              .position = c.partnerPosition,
                              .rotation = c.partnerRotation,
                              .pairType = c.partnerType,
                              .isOnSingleRotationKostka = c.singleRotationKostka});
    if (!c.partnerTagged) b.node->SetTag(LayersAndTags::Tag::UNTAGGED);
    ConnectorWorld::CheckAll({&a, &b});
    EXPECT_EQ(a.connector->isConnected, c.connects);
    EXPECT_EQ(a.connector->IsSolved(), c.connects);
    EXPECT_EQ(b.connector->isConnected, c.connects);
  }
}

TEST(PairConnectorScript, SideRayAboveTheConnectorGrowsTheLongerBarOnBothSides) {
  // B sits beside the point 0.75 above A, in A's forward direction, and looks back down onto A
  // with its own side ray: both find each other on their second main ray (M2).
  ConnectorWorld w;
  BuiltConnector a = w.Add({.name = "A"});
  BuiltConnector b = w.Add({.name = "B", .position = {0, 0.75f, 0.6f}, .rotation = LookRotation({0, -1, 0}, {0, 0, -1})});
  ExpectNear(b.node->Up(), {0, 0, -1});
  ExpectNear(b.node->Forward(), {0, -1, 0});
  ConnectorWorld::CheckAll({&a, &b});
  w.StepSeconds(PairConnectorScript::kBarGrowTime);
  for (const BuiltConnector* c : {&a, &b}) {
    SCOPED_TRACE(c->node->Name());
    EXPECT_TRUE(c->connector->IsSolved());
    ASSERT_TRUE(c->connector->connectionBarOuterShell);
    EXPECT_NEAR(c->connector->connectionBarOuterShell->LocalScale().y, PairConnectorScript::kBarLengthBigger, 1e-4f);
  }
}

TEST(PairConnectorScript, CornerConnectorIsSolvedOnlyWhenBothDirectionsConnect) {
  struct Case {
    const char* what;
    bool isCorner;
    bool mainPartner;    // above, looking down onto the connector
    bool cornerPartner;  // on its -right side, looking back along +x
    bool outer, corner, solved;
  };
  const Case cases[] = {
      {"corner, main direction only", true, true, false, true, false, false},
      {"corner, corner direction only", true, false, true, false, true, false},
      {"corner, both directions", true, true, true, true, true, true},
      {"plain, main direction", false, true, false, true, false, true},
      {"plain, a partner on its side only", false, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConnectorWorld w;
    BuiltConnector a = w.Add({.name = "A", .isCorner = c.isCorner});
    std::vector<BuiltConnector> partners;
    if (c.mainPartner) partners.push_back(w.Add({.name = "Main", .position = {0, 1, 0}, .rotation = FacingDown()}));
    if (c.cornerPartner) partners.push_back(w.Add({.name = "Side", .position = {-1, 0, 0}, .rotation = Euler(0, 0, -90)}));
    a.connector->CheckConnection(true);
    for (auto& p : partners) p.connector->CheckConnection(true);
    w.StepSeconds(PairConnectorScript::kBarGrowTime);

    PairConnectorScript* pc = a.connector;
    EXPECT_EQ(pc->isConnectedOuter, c.outer);
    EXPECT_EQ(pc->isConnectedCorner, c.corner);
    EXPECT_EQ(pc->IsSolved(), c.solved);
    for (auto& p : partners) EXPECT_EQ(p.connector->IsSolved(), c.outer || c.corner) << p.node->Name();
    // Each connected direction has its fully grown bar, the corner's at the outer corner: a bar
    // of one kind made in the same check does not stop the other kind's growth.
    EXPECT_EQ(static_cast<bool>(pc->connectionBarOuterShell), c.outer);
    EXPECT_EQ(static_cast<bool>(pc->connectionBarCornerShell), c.corner);
    if (Node* bar = pc->connectionBarOuterShell.Get()) {
      EXPECT_NEAR(bar->LocalScale().y, PairConnectorScript::kBarLength, 1e-4f);
    }
    if (Node* bar = pc->connectionBarCornerShell.Get()) {
      EXPECT_NEAR(bar->LocalScale().y, PairConnectorScript::kBarLength, 1e-4f);
      ExpectNear(bar->Position(), a.outerCorner->Position());
      ExpectNear(bar->Up(), {-1, 0, 0});
    }
  }
}

TEST(PairConnectorScript, WithTheSwitchBehaviourAPairHiddenBehindAnInnerCubeDoesNotConnect) {
  struct Case {
    const char* what;
    bool switchBehaviour;
    bool hidden;
    bool connects;
  };
  const Case cases[] = {
      {"no switch behaviour, in view", false, false, true},
      {"no switch behaviour, hidden", false, true, true},
      {"switch behaviour, in view", true, false, true},
      {"switch behaviour, hidden", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConnectorWorld w;
    Camera* camera = testsupport::AddLevelCamera(w.world);
    if (c.switchBehaviour) w.world.CreateNode("Switch")->AddComponent<PairConnectorsSwitchBehaviour>();
    if (c.hidden) {
      // An inner cube between the camera and both connectors, clear of the gap between them.
      Node* inner = w.world.CreateNode("InnerCube");
      inner->SetTag(LayersAndTags::Tag::INNER_CUBE);
      inner->SetPosition(Vec3{0, 0.5f, 0} - camera->GetNode()->Forward() * 4.0f);
      inner->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
      inner->AddComponent<InnerCubeScript>();
    }
    BuiltConnector a = w.Add({.name = "A"});
    BuiltConnector b = w.Add({.name = "B", .position = {0, 1, 0}, .rotation = FacingDown()});
    EXPECT_EQ(a.connector->switchBehaviour, c.switchBehaviour);
    EXPECT_EQ(a.connector->IsVisible(), !c.hidden);
    EXPECT_EQ(b.connector->IsVisible(), !c.hidden);
    ConnectorWorld::CheckAll({&a, &b});
    EXPECT_EQ(a.connector->IsSolved(), c.connects);
    EXPECT_EQ(b.connector->IsSolved(), c.connects);
  }
}

TEST(PairConnectorScript, ColliderOffDisconnectsBothSidesWhicheverChecksFirst) {
  for (bool liftedFirst : {true, false}) {
    SCOPED_TRACE(liftedFirst ? "lifted connector checks first" : "its partner checks first");
    ConnectorWorld w;
    BuiltConnector a = w.Add({.name = "A"});
    BuiltConnector b = w.Add({.name = "B", .position = {0, 1, 0}, .rotation = FacingDown()});
    ConnectorWorld::CheckAll({&a, &b});
    w.StepSeconds(PairConnectorScript::kBarGrowTime);
    ASSERT_TRUE(a.connector->IsSolved() && b.connector->IsSolved());

    b.connector->EnableCollider(false);
    if (liftedFirst) {
      ConnectorWorld::CheckAll({&b, &a});
    } else {
      ConnectorWorld::CheckAll({&a, &b});
    }
    w.StepSeconds(PairConnectorScript::kBarShrinkTime);
    const Color disconnected = ColorHelper::hexToColor(ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_SPHERE);
    for (const BuiltConnector* c : {&a, &b}) {
      SCOPED_TRACE(c->node->Name());
      EXPECT_FALSE(c->connector->IsSolved());
      EXPECT_FALSE(c->connector->connectionBarOuterShell);
      EXPECT_EQ(BarCount(*c), 0);
      ExpectColorNear(c->Emission(), disconnected);
    }
    EXPECT_FALSE(a.connector->isConnected);
    EXPECT_TRUE(b.connector->isConnected) << "a check with the collider off leaves the flag alone";
  }
}

TEST(PairConnectorScript, ConnectionCuesPlayOnlyWhenAConnectorTurnsConnectedInItsOwnCheck) {
  ConnectorWorld w;
  BuiltConnector a = w.Add({.name = "A"});
  BuiltConnector b = w.Add({.name = "B", .position = {0, 1, 0}, .rotation = FacingDown()});
  const Vec3 away{0, 5, 0};
  struct Pass {
    const char* what;
    Vec3 partnerPosition;
    int cuePairs;  // BEAM_LIGHT_UP + PAIR_CONNECTORS_SFX_2
  };
  const Pass passes[] = {
      {"first connection: only A, which checks first (B was connected by its check-back)", {0, 1, 0}, 1},
      {"still connected", {0, 1, 0}, 0},
      {"broken", away, 0},
      {"still broken", away, 0},
      {"connected again", {0, 1, 0}, 1},
  };
  for (const Pass& p : passes) {
    SCOPED_TRACE(p.what);
    b.node->SetPosition(p.partnerPosition);
    const std::size_t before = w.Plays().size();
    ConnectorWorld::CheckAll({&a, &b});
    const std::vector<AudioCall> plays = w.Plays();
    ASSERT_EQ(plays.size() - before, static_cast<std::size_t>(2 * p.cuePairs));
    if (p.cuePairs == 0) continue;
    const AudioCall& light = plays[before];
    const AudioCall& sfx = plays[before + 1];
    EXPECT_EQ(light.cue, "BEAM_LIGHT_UP");
    EXPECT_FLOAT_EQ(light.volume, 0.1f);
    EXPECT_FLOAT_EQ(light.pitch, 1.0f);
    EXPECT_FLOAT_EQ(light.delay, 0.2f);
    EXPECT_EQ(sfx.cue, "PAIR_CONNECTORS_SFX_2");
    EXPECT_FLOAT_EQ(sfx.volume, 0.25f);
    EXPECT_FLOAT_EQ(sfx.pitch, 1.0f);
    EXPECT_FLOAT_EQ(sfx.delay, 0.0f);
  }
}

TEST(PairConnectorScript, BarOfAConnectorToldTwiceItIsDisconnectedStillGoesAway) {
  struct Case {
    const char* what;
    int framesBetween;  // frames between the two checks during the shrink
  };
  const Case cases[] = {{"twice in one pass", 0}, {"again while shrinking", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConnectorWorld w;
    BuiltConnector a = w.Add({.name = "A"});
    BuiltConnector b = w.Add({.name = "B", .position = {0, 1, 0}, .rotation = FacingDown()});
    ConnectorWorld::CheckAll({&a, &b});
    w.StepSeconds(PairConnectorScript::kBarGrowTime);
    Handle<Node> bar = a.connector->connectionBarOuterShell;
    ASSERT_TRUE(bar);

    b.node->SetPosition({0, 5, 0});
    a.connector->CheckConnection(true);
    EXPECT_TRUE(a.connector->isKillingOuterShell);
    w.Step(c.framesBetween);
    a.connector->CheckConnection(true);
    w.StepSeconds(PairConnectorScript::kBarShrinkTime);
    w.Step(2);  // destroyed at the end of the frame the shrink completes in, gone in the next
    EXPECT_FALSE(bar) << "the bar node is destroyed";
    EXPECT_FALSE(a.connector->connectionBarOuterShell);
    EXPECT_FALSE(a.connector->isKillingOuterShell);

    // The next connection grows a new bar.
    b.node->SetPosition({0, 1, 0});
    ConnectorWorld::CheckAll({&a, &b});
    EXPECT_TRUE(a.connector->connectionBarOuterShell);
    EXPECT_EQ(BarCount(a), 1);
  }
}

TEST(PairConnectorScript, CreateConnectionBarMakesAtMostOneBarPerMarkerAndNoneOffTheMarkers) {
  struct Case {
    const char* what;
    bool isCorner;
    Vec3 direction;  // world
    int bars;
    bool outer, corner;
  };
  const Case cases[] = {
      {"along the outer shell", false, {0, 1, 0}, 1, true, false},
      {"along the outer corner", true, {-1, 0, 0}, 1, false, true},
      {"along neither marker", false, {0, 0, 1}, 0, false, false},
      {"along the corner direction of a plain connector", false, {-1, 0, 0}, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConnectorWorld w;
    BuiltConnector a = w.Add({.name = "A", .isCorner = c.isCorner});
    for (int i = 0; i < 3; ++i) a.connector->CreateConnectionBar(c.direction, false, false);
    EXPECT_EQ(BarCount(a), c.bars);
    EXPECT_EQ(a.connector->isConnectedOuter, c.outer);
    EXPECT_EQ(a.connector->isConnectedCorner, c.corner);
  }

  // A connector whose outer shell is turned off its main direction connects but never grows a
  // bar, however often it is checked.
  ConnectorWorld w;
  BuiltConnector a = w.Add({.name = "A"});
  a.outerShell->SetLocalRotation(Euler(90, 0, 0));
  BuiltConnector b = w.Add({.name = "B", .position = {0, 1, 0}, .rotation = FacingDown()});
  for (int i = 0; i < 3; ++i) {
    ConnectorWorld::CheckAll({&a, &b});
    w.Step();
  }
  EXPECT_TRUE(a.connector->isConnected);
  EXPECT_FALSE(a.connector->IsSolved());
  EXPECT_EQ(BarCount(a), 0);
  EXPECT_EQ(BarCount(b), 1);
}

TEST(PairConnectorScript, ToggleCornerSwapsTheOuterCornerAndTheMesh) {
  ConnectorWorld w;
  BuiltConnector a = w.Add({.name = "A"});
  const MeshFilter* mesh = a.mesh->GetComponent<MeshFilter>();
  a.connector->ToggleCorner();
  EXPECT_TRUE(a.connector->isCorner);
  EXPECT_TRUE(a.outerCorner->ActiveSelf());
  EXPECT_EQ(mesh->MeshName(), "Models/pair_connector_double");
  ExpectNear(a.mesh->LocalRotation() * vec3::up, Euler(0, 0, 270) * vec3::up);
  a.connector->ToggleCorner();
  EXPECT_FALSE(a.connector->isCorner);
  EXPECT_FALSE(a.outerCorner->ActiveSelf());
  EXPECT_EQ(mesh->MeshName(), "Models/pair_connector_single");
  ExpectNear(a.mesh->LocalRotation() * vec3::up, Euler(0, 0, 180) * vec3::up);
}

// A booted level built in code: two cubes side by side (B one cube length along +x), a
// connector on A's +x side looking at one on B's -x side, and the level controller last.
struct ConnectorLevel {
  testsupport::TempFolder folder;
  World world;
  testsupport::BuiltCube a, b;
  BuiltConnector onA, onB;
  GameManagerScript* gm = nullptr;

  ConnectorLevel(bool withConnectors, EPairType typeOnB) {
    world.MakeCurrent();
    world.Service<StoreService>().OpenIn(folder.path());
    world.CreateNodeIn(world.SurvivorScene(), "Boot")->AddComponent<BootstrapScript>();
    testsupport::AddLevelCamera(world);
    testsupport::AddConnectionBarTemplate(world);
    a = testsupport::BuildCube(world, {.name = "A", .activate = false});
    b = testsupport::BuildCube(world, {.name = "B", .localPosition = {testsupport::kCubeLength, 0, 0}, .activate = false});
    if (withConnectors) {
      SideScript* sideA = a.Side(testsupport::SideSlot::BehindLeft);  // faces +x
      SideScript* sideB = b.Side(testsupport::SideSlot::Left);        // faces -x
      onA = BuildConnector(world, {.name = "OnA", .parent = sideA->GetNode()});
      onB = BuildConnector(world, {.name = "OnB", .parent = sideB->GetNode(), .pairType = typeOnB});
      onA.node->SetRotation(LookRotation(vec3::forward, vec3::right));
      onB.node->SetRotation(LookRotation(vec3::forward, vec3::left));
    }
    a.node->SetActive(true);
    b.node->SetActive(true);
    gm = world.CreateNode("Level")->AddComponent<GameManagerScript>();
  }
};

TEST(PairConnectorScript, LevelControllerInitialisesCountsAndUpdatesTheConnectorsOfEveryCube) {
  struct Case {
    const char* what;
    bool withConnectors;
    EPairType typeOnB;
    bool solved;
  };
  const Case cases[] = {
      {"no connectors", false, EPairType::SPHERE, true},
      {"a facing pair", true, EPairType::SPHERE, true},
      {"a facing pair of two types", true, EPairType::CUBE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConnectorLevel level(c.withConnectors, c.typeOnB);
    GameManagerScript* gm = level.gm;
    ASSERT_EQ(gm->pairConnectors.size(), c.withConnectors ? 2u : 0u);
    ASSERT_EQ(level.a.kostka->pairConnectors.size(), c.withConnectors ? 1u : 0u);
    level.world.Step(kDt);  // the start sequence initialises every connector
    if (c.withConnectors) {
      EXPECT_EQ(level.onA.sign->pairType, EPairType::SPHERE);
      EXPECT_EQ(level.onB.sign->pairType, c.typeOnB);
      EXPECT_EQ(level.onA.sign->colorConnected,
                ColorHelper::hexToColor(ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_SPHERE));
      EXPECT_FALSE(gm->CheckPairConnectionsOk());
    }
    EXPECT_FALSE(gm->isLevelSolved);
    gm->UpdatePairConnections(nullptr);
    EXPECT_EQ(gm->CheckPairConnectionsOk(), c.solved);
    EXPECT_EQ(gm->isLevelSolved, c.solved);
  }
}

}  // namespace
