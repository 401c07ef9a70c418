// Sign pillars: the block-sign and cube-sign placement checks (in both hit orders), the clash
// clones with their push offsets, the clash after a real cube turn and its end when the next
// turn begins, the pairing animation and its cues.
#include "constraints/SignPillarScript.h"

#include "cubes/KostkaCornerScript.h"
#include "cubes/KostkaScript.h"
#include "cubes/SideScript.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Input.h"
#include "engine/Layers.h"
#include "engine/Physics.h"
#include "engine/SceneLoader.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "flow/GameComponents.h"
#include "flow/GameManagerScript.h"
#include "flow/LayersAndTags.h"
#include "support/CubeFixture.h"
#include "support/SignFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace engine;
using testsupport::BuildCornerSign;
using testsupport::BuiltSign;
using testsupport::SignOptions;

namespace {

constexpr float kDt = 1.0f / 30.0f;

void ExpectNear(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

struct SignWorld {
  World world;
  SignWorld() { world.MakeCurrent(); }

  BuiltSign Sign(EPairType type, Vec3 position, Vec3 right = vec3::right, Node* parent = nullptr) {
    SignOptions o;
    o.type = type;
    o.position = position;
    o.right = right;
    o.parent = parent;
    return BuildCornerSign(world, o);
  }
  void ReverseHits(bool reverse) { world.Service<PhysicsWorld>().SetReverseHitOrderForTests(reverse); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
  std::vector<AudioCall> Plays(const std::string& cue) {
    std::vector<AudioCall> out;
    for (const AudioCall& c : *world.Service<AudioManager>().Recorded()) {
      if (c.call == "play" && c.cue == cue) out.push_back(c);
    }
    return out;
  }
  // Every SignPillarScript node in the world that is not one of `signs`: the clash clones.
  std::vector<Node*> Clones(const std::vector<SignPillarScript*>& signs) const {
    std::vector<Node*> out;
    for (SignPillarScript* s : world.FindObjectsOfType<SignPillarScript>()) {
      if (std::find(signs.begin(), signs.end(), s) == signs.end() && !s->GetNode()->IsDestroyPending()) {
        out.push_back(s->GetNode());
      }
    }
    return out;
  }
};

// A chain standing for a cube: Cube (at `cubePosition`) / Rotator / Corners, whose corner signs
// have the cube node as fourth ancestor. The rotator stands `rotatorOffset` away from the cube
// node, so that the third and fourth ancestors can be told apart.
Node* CubeChain(World& world, const std::string& name, Vec3 cubePosition, Vec3 rotatorOffset = {0, 0, 0}) {
  Node* cube = world.CreateNode(name);
  cube->SetPosition(cubePosition);
  Node* rotator = world.CreateNode("Rotator", cube);
  rotator->SetLocalPosition(rotatorOffset);
  return testsupport::CornersOf(world, rotator);
}

}  // namespace

// --- creation ---

TEST(SignPillarCreation, TakesTheCornerTypeTagLayerAndShapeScaleWithItsColliderOff) {
  struct Case {
    EPairType type;
    float scale;
  };
  for (const Case& c : {Case{EPairType::SPHERE, 4.4f}, Case{EPairType::CUBE, 3.9f}, Case{EPairType::TRIANGLE, 3.3f}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    SignWorld w;
    SignOptions o;
    o.type = c.type;
    o.colliderOn = false;
    BuiltSign s = BuildCornerSign(w.world, o);
    EXPECT_EQ(s.sign->signType, c.type);
    EXPECT_EQ(s.node->Tag(), LayersAndTags::Tag::SIGN_PILLAR);
    EXPECT_EQ(s.node->Layer(), LayerMask::NameToLayer(LayersAndTags::Layer::COLLIDER_BASE));
    ExpectNear(s.node->LocalScale(), vec3::one * c.scale);
    auto* sphere = s.node->GetComponentInChildren<SphereCollider>();
    ASSERT_NE(sphere, nullptr);
    EXPECT_FLOAT_EQ(sphere->Radius(), 0.35f);
    EXPECT_FALSE(sphere->Enabled());
    EXPECT_EQ(s.sign->collider.Get(), sphere);
    w.Step();
    ExpectNear(s.sign->originalScale, vec3::one * c.scale);
  }
}

// The shipped corner-sign templates make working signs: a block sign of each shape pairs with a
// cube sign of its shape a few hundredths behind it.
TEST(SignPillarCreation, ShippedCornerSignsPairWithTheirOwnShape) {
  struct Case {
    const char* prefab;
    EPairType type;
  };
  RegisterGameComponents();
  const SceneLoader loader(QT_CONTENT_DIR);
  for (const Case& c : {Case{"CornerSignSphere", EPairType::SPHERE}, Case{"CornerSignCube", EPairType::CUBE},
                        Case{"CornerSignTriangle", EPairType::TRIANGLE}}) {
    SCOPED_TRACE(c.prefab);
    SignWorld w;
    std::string error;
    Node* templ = loader.LoadPrefab(w.world, c.prefab, error);
    ASSERT_NE(templ, nullptr) << error;
    Node* block = w.world.Instantiate(*templ);
    Node* cube = w.world.Instantiate(*templ);
    cube->SetPosition({-0.05f, 0, 0});
    cube->SetRotation(AngleAxis(180, vec3::up));
    auto* blockSign = block->GetComponentInChildren<SignPillarScript>();
    auto* cubeSign = cube->GetComponentInChildren<SignPillarScript>();
    ASSERT_NE(blockSign, nullptr);
    ASSERT_NE(cubeSign, nullptr);
    EXPECT_EQ(blockSign->signType, c.type);
    ASSERT_TRUE(blockSign->collider);
    EXPECT_EQ(blockSign->collider->GetNode()->Tag(), LayersAndTags::Tag::SIGN_PILLAR);
    EXPECT_NE(blockSign->GetComponentInChildren<MeshRenderer>(), nullptr);
    blockSign->ActivateCollidersBase();
    cubeSign->ActivateCollidersBase();
    blockSign->CheckCollision();
    EXPECT_FALSE(blockSign->IsCollision());
    EXPECT_EQ(blockSign->pairedSign.Get(), cubeSign);
  }
}

// --- placement checks ---

// A block sign may rest only where at least one sign of its own type and none of another type
// lies on its ray, whatever order the hits come in. Its own collider is on and never counts.
TEST(SignPillarPlacement, BlockSignNeedsItsOwnTypeAndNoOtherOnItsRay) {
  struct Facing {
    EPairType type;
    Vec3 position;
  };
  struct Case {
    const char* what;
    std::vector<Facing> others;
    bool collision;
    int paired;  // index into others, or -1
  };
  const std::vector<Case> cases = {
      {"facing nothing", {}, true, -1},
      {"a same-type sign", {{EPairType::SPHERE, {-0.05f, 0, 0}}}, false, 0},
      {"a sign of another type", {{EPairType::CUBE, {-0.05f, 0, 0}}}, true, -1},
      {"same type, then another type", {{EPairType::SPHERE, {-0.05f, 0, 0}}, {EPairType::CUBE, {0.05f, 0, 0}}}, true, 0},
      {"another type, then same type", {{EPairType::TRIANGLE, {0.05f, 0, 0}}, {EPairType::SPHERE, {-0.05f, 0, 0}}}, true, 1},
      {"a same-type sign beside the ray", {{EPairType::SPHERE, {0, 0.5f, 0}}}, true, -1},
      {"a same-type sign beyond the ray's reach", {{EPairType::SPHERE, {-0.45f, 0, 0}}}, true, -1},
  };
  for (const Case& c : cases) {
    for (bool reverse : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (reverse ? ", hits reversed" : ""));
      SignWorld w;
      w.ReverseHits(reverse);
      BuiltSign block = w.Sign(EPairType::SPHERE, {0, 0, 0});
      std::vector<BuiltSign> others;
      for (const Facing& f : c.others) others.push_back(w.Sign(f.type, f.position));
      block.sign->isCollision = !c.collision;
      block.sign->CheckCollision();
      EXPECT_EQ(block.sign->IsCollision(), c.collision);
      EXPECT_EQ(block.sign->pairedSign.Get(), c.paired < 0 ? nullptr : others[c.paired].sign);
    }
  }
}

// A cube sign is covered by a block corner on its ray unless either corner has neverCollide; its
// own corner never counts, and of two covering corners the last one on the ray decides.
TEST(SignPillarPlacement, CubeSignCoveredByABlockCorner) {
  struct Case {
    const char* what;
    bool ownNeverCollide;
    std::vector<bool> blockCorners;  // neverCollide of each block corner on the ray
    bool collision;
    bool collisionReversed;
  };
  const std::vector<Case> cases = {
      {"only its own corner", false, {}, false, false},
      {"a block corner", false, {false}, true, true},
      {"a block corner with neverCollide", false, {true}, false, false},
      {"its own corner with neverCollide", true, {false}, false, false},
      {"a plain corner, then one with neverCollide", false, {false, true}, false, true},
  };
  for (const Case& c : cases) {
    for (bool reverse : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (reverse ? ", hits reversed" : ""));
      SignWorld w;
      w.ReverseHits(reverse);
      SignOptions o;
      o.neverCollide = c.ownNeverCollide;
      BuiltSign cubeSign = BuildCornerSign(w.world, o);
      for (std::size_t i = 0; i < c.blockCorners.size(); ++i) {
        testsupport::BuildPlainCorner(w.world, {0.12f + 0.06f * static_cast<float>(i), 0, 0}, c.blockCorners[i]);
      }
      cubeSign.sign->isCollision = true;
      cubeSign.sign->pairedSign = cubeSign.sign;
      cubeSign.sign->CheckCollisionFromSignOnSide();
      EXPECT_EQ(cubeSign.sign->IsCollision(), reverse ? c.collisionReversed : c.collision);
      EXPECT_FALSE(cubeSign.sign->pairedSign);
    }
  }
}

// The controller lists the signs under each side's cube once per side, and its fan-out runs the
// cube-sign check on them; sides switch their signs' colliders on at their first frame.
TEST(SignPillarPlacement, ControllerChecksTheSignsStandingOnSides) {
  SignWorld w;
  testsupport::CubeOptions co;
  co.activate = false;
  auto cube = testsupport::BuildCube(w.world, co);
  SignOptions o;
  o.parent = testsupport::CornersOf(w.world, cube.rotator);
  o.position = {-1.5f, 1.5f, -1.5f};
  o.right = {-1, 0, 0};
  BuiltSign sign = BuildCornerSign(w.world, o);
  cube.node->SetActive(true);
  GameManagerScript* gm = testsupport::AddLevelController(w.world);

  ASSERT_EQ(gm->signPillarsOnSides.size(), static_cast<std::size_t>(testsupport::kSideSlots));
  for (auto& h : gm->signPillarsOnSides) EXPECT_EQ(h.Get(), sign.sign);
  ASSERT_EQ(cube.Side(testsupport::SideSlot::Left)->GetSignPillars().size(), 1u);
  EXPECT_FALSE(sign.sign->collider->Enabled());
  w.Step();
  EXPECT_TRUE(sign.sign->collider->Enabled());

  KostkaCornerScript* blockCorner = testsupport::BuildPlainCorner(w.world, {-1.62f, 1.5f, -1.5f});
  gm->CheckCollisionsInSingPillarsOnSides();
  EXPECT_TRUE(gm->IsCollisionsInSingPillarsOnSides());
  blockCorner->GetNode()->SetPosition({-1.62f, 3, -1.5f});
  gm->CheckCollisionsInSingPillarsOnSides();
  EXPECT_FALSE(gm->IsCollisionsInSingPillarsOnSides());
}

// --- clash clones ---

// On a turning cube the clone is pushed by the first matching row of the rounded table with one
// partner, or by the three unrounded rules when the partner position is the zero vector; on a
// movable side towards the sign's third ancestor.
TEST(SignPillarClash, PushOffsets) {
  const Vec3 leftDown{-0.8f, -0.05f, 0}, leftUp{0, -0.05f, 0.8f}, rightDown{0, -0.05f, -0.8f}, up{0, 0.7f, 0};
  struct Case {
    const char* what;
    Vec3 a;  // own cube - partner cube (the partner is zero when a is)
    Vec3 b;  // own cube - sign
    Vec3 expected;
  };
  const Vec3 none{0, 0, 0};
  const std::vector<Case> cases = {
      {"row 1", {-3.25f, 0, 0}, {-1.5f, -1.5f, -1.5f}, leftDown},
      {"row 2", {3.25f, 0, 0}, {1.5f, 1.5f, -1.5f}, up},
      {"row 3", {3.25f, 0, 0}, {-1.5f, -1.5f, -1.5f}, rightDown},
      {"row 4 before row 5 (b.y rounds to 0)", {0, 3.25f, 0}, {-1.5f, 0.02f, 1.5f}, up},
      {"row 5 through rounding (row 12 unrounded)", {0, 0, 3.25f}, {0.04f, -1.5f, 1.5f}, leftDown},
      {"row 8", {0, 0, -3.25f}, {1.5f, -1.5f, 1.5f}, leftUp},
      {"no row", {3.25f, 3.25f, 3.25f}, {1.5f, 1.5f, 1.5f}, none},
      // Partner position zero: own cube - sign, unrounded.
      {"zero partner, rule 1", {}, {-1.5f, -1.5f, 1.5f}, leftDown},
      {"zero partner, rule 2", {}, {1.5f, 1.5f, 1.5f}, up},
      {"zero partner, rule 3", {}, {1.5f, -1.5f, -1.5f}, rightDown},
      {"zero partner, no rule", {}, {1.5f, -1.5f, 1.5f}, none},
      {"zero partner, unrounded", {}, {0.04f, -1.5f, 1.5f}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignWorld w;
    const Vec3 own{10, 10, 10};
    const Vec3 rotatorOffset{0, -20, 0};
    BuiltSign s = w.Sign(EPairType::SPHERE, own - c.b, vec3::right, CubeChain(w.world, "Cube", own, rotatorOffset));
    const Vec3 partner = ApproxEqual(c.a, vec3::zero) ? vec3::zero : own - c.a;
    ExpectNear(s.sign->DetectTargetCollisionPositionOnRotatingKostka(partner), c.expected, 1e-6f);
    ExpectNear(s.sign->DetectTargetCollisionPositionOnMovingSide(partner),
               Normalize(own + rotatorOffset - s.node->Position()));
  }
}

// Through a real clash: a sign with two partners, or with one whose cube node stands at the
// world origin, takes the unrounded rules (here: no push), where the rounded table would push
// it up. Its clone settles at the sign plus the offset after the 0.3 s bounce.
TEST(SignPillarClash, SeveralPartnersOrAPartnerAtTheOriginTakeTheUnroundedRules) {
  struct Case {
    const char* what;
    std::vector<Vec3> partnerCubes;
  };
  const std::vector<Case> cases = {
      {"one partner at the world origin", {{0, 0, 0}}},
      {"two partners", {{-10, 0, 0}, {-10, 5, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignWorld w;
    const Vec3 ownCube{3.25f, 0, 0};
    const Vec3 p{1.6f, -1.5f, 1.5f};
    BuiltSign s = w.Sign(EPairType::SPHERE, p, vec3::right, CubeChain(w.world, "Own", ownCube));
    const EPairType partnerTypes[] = {EPairType::CUBE, EPairType::TRIANGLE};
    std::vector<SignPillarScript*> signs{s.sign};
    for (std::size_t i = 0; i < c.partnerCubes.size(); ++i) {
      const Vec3 at = p + Vec3{-0.05f + 0.1f * static_cast<float>(i), 0, 0};
      signs.push_back(w.Sign(partnerTypes[i], at, vec3::right, CubeChain(w.world, "Partner", c.partnerCubes[i])).sign);
    }
    // The rounded table's answer for the first partner, which the rules must not take.
    ExpectNear(s.sign->DetectTargetCollisionPositionOnRotatingKostka(c.partnerCubes[0] + Vec3{1e-3f, 0, 0}),
               s.sign->up);

    s.sign->CheckCollisionOnRotatingKostka();
    EXPECT_EQ(s.sign->collidedPairSigns.size(), c.partnerCubes.size());
    ASSERT_TRUE(s.sign->collisionSignClone);
    w.Step(12);
    ExpectNear(s.sign->collisionSignClone->Position(), p);
  }
}

// Signs of different types that face each other show one clone each, however often the checks
// run; the clone is an inert copy and the sign's own mesh hides. Same-type signs do not clash.
TEST(SignPillarClash, OneCloneEachHoweverOftenTheChecksRun) {
  for (bool sameType : {false, true}) {
    SCOPED_TRACE(sameType ? "same type" : "different types");
    SignWorld w;
    BuiltSign a = w.Sign(EPairType::SPHERE, {0, 0, 0});
    BuiltSign b = w.Sign(sameType ? EPairType::SPHERE : EPairType::CUBE, {-0.05f, 0, 0}, {-1, 0, 0});
    for (int round = 0; round < 3; ++round) {
      a.sign->CheckCollisionOnRotatingKostka();
      b.sign->CheckCollisionOnRotatingKostka();
      w.Step(4);
    }
    const auto clones = w.Clones({a.sign, b.sign});
    if (sameType) {
      EXPECT_TRUE(clones.empty());
      EXPECT_TRUE(a.sign->collidedPairSigns.empty());
      EXPECT_TRUE(a.mesh->Enabled());
      EXPECT_TRUE(w.Plays("LIFT_DOWN").empty());
      continue;
    }
    ASSERT_EQ(clones.size(), 2u);
    ASSERT_EQ(a.sign->collidedPairSigns.size(), 1u);
    EXPECT_EQ(a.sign->collidedPairSigns[0].Get(), b.sign);
    ASSERT_EQ(b.sign->collidedPairSigns.size(), 1u);
    EXPECT_EQ(b.sign->collidedPairSigns[0].Get(), a.sign);

    const auto lifts = w.Plays("LIFT_DOWN");
    ASSERT_EQ(lifts.size(), 2u);
    EXPECT_FLOAT_EQ(lifts[0].volume, 0.15f);
    EXPECT_FLOAT_EQ(lifts[0].pitch, 0.7f);

    for (const BuiltSign* s : {&a, &b}) {
      Node* clone = s->sign->collisionSignClone.Get();
      ASSERT_NE(clone, nullptr);
      EXPECT_EQ(clone->Parent(), s->corner);
      EXPECT_EQ(clone->Tag(), LayersAndTags::Tag::UNTAGGED);
      EXPECT_EQ(clone->Layer(), LayerMask::NameToLayer(LayersAndTags::Layer::DEFAULT));
      ExpectNear(clone->LossyScale(), vec3::one * 0.8f);
      EXPECT_FALSE(clone->GetComponentInChildren<SphereCollider>()->Enabled());
      EXPECT_TRUE(clone->GetComponentInChildren<MeshRenderer>()->Enabled());
      EXPECT_FALSE(s->mesh->Enabled());
    }
  }
}

// Ending a clash flies each clone back onto its sign's parent and removes it; the sign shows
// again and checks once more where it now stands.
TEST(SignPillarClash, EndingAClashRemovesTheClonesAndChecksAgain) {
  for (bool movedApart : {true, false}) {
    SCOPED_TRACE(movedApart ? "moved apart" : "still facing");
    SignWorld w;
    BuiltSign a = w.Sign(EPairType::SPHERE, {0, 0, 0});
    BuiltSign b = w.Sign(EPairType::CUBE, {-0.05f, 0, 0}, {-1, 0, 0});
    a.sign->CheckCollisionOnRotatingKostka();
    w.Step(12);
    Node* firstClone = a.sign->collisionSignClone.Get();
    ASSERT_NE(firstClone, nullptr);

    a.sign->DestroyCollisionSign(true);
    if (movedApart) b.corner->SetPosition({0, 2, 0});
    w.Step(5);
    ASSERT_EQ(a.sign->collisionSignClone.Get(), firstClone);
    EXPECT_LT(Distance(firstClone->Position(), a.corner->Position()), 0.1f * Length(a.sign->leftDown));
    w.Step(5);
    EXPECT_NE(a.sign->collisionSignClone.Get(), firstClone);
    const auto clones = w.Clones({a.sign, b.sign});
    if (movedApart) {
      EXPECT_TRUE(clones.empty());
      EXPECT_TRUE(a.sign->collidedPairSigns.empty());
      EXPECT_TRUE(b.sign->collidedPairSigns.empty());
      EXPECT_TRUE(a.mesh->Enabled());
      EXPECT_TRUE(b.mesh->Enabled());
    } else {
      EXPECT_EQ(clones.size(), 2u);
      EXPECT_TRUE(a.sign->collisionSignClone);
      EXPECT_TRUE(b.sign->collisionSignClone);
    }
  }
}

// A movable cube runs the slide variant on its sides' signs: no cue, the clone is pushed one unit
// towards the sign's third ancestor and lifted 0.2 along its up axis, and the check after the
// clash ends is the slide check again.
TEST(SignPillarClash, AMovableCubeRunsTheSlideCheckOnItsSidesSigns) {
  SignWorld w;
  testsupport::CubeOptions co;
  co.isMovable = true;
  co.activate = false;
  auto cube = testsupport::BuildCube(w.world, co);
  SignOptions o;
  o.parent = testsupport::CornersOf(w.world, cube.rotator);
  o.position = {-1.5f, 1.5f, -1.5f};
  o.right = {-1, 0, 0};
  BuiltSign sign = BuildCornerSign(w.world, o);
  cube.node->SetActive(true);
  BuiltSign other = w.Sign(EPairType::CUBE, {-1.55f, 1.5f, -1.5f});
  w.Step();

  cube.kostka->CheckSignPillarCollisionOnRotation();
  EXPECT_TRUE(sign.sign->isMovingSide);
  ASSERT_TRUE(sign.sign->collisionSignClone);
  EXPECT_TRUE(w.Plays("LIFT_DOWN").empty());
  w.Step(12);
  const Vec3 p = sign.node->Position();
  const Vec3 expected = p + Normalize(cube.rotator->Position() - p) + sign.sign->collisionSignClone->Up() * 0.2f;
  ExpectNear(sign.sign->collisionSignClone->Position(), expected);

  // Still facing the other sign when the clash ends, it clashes again the same way.
  Node* firstClone = sign.sign->collisionSignClone.Get();
  cube.kostka->DestroySignPillarCollisionOnRotation();
  w.Step(24);
  ASSERT_TRUE(sign.sign->collisionSignClone);
  EXPECT_NE(sign.sign->collisionSignClone.Get(), firstClone);
  ExpectNear(sign.sign->collisionSignClone->Position(), expected);
  EXPECT_FALSE(other.sign->isMovingSide);
}

// Two cubes side by side: a turn brings a sign of the first cube onto a sign of the second. When
// the snap completes, signs of different types clash (each pushed by its rule); the clones go
// once the next turn begins and turns the cube away.
TEST(SignPillarClash, ACubeTurnBringsSignsTogetherAndTheNextTurnEndsTheClash) {
  for (bool sameType : {false, true}) {
    SCOPED_TRACE(sameType ? "same type" : "different types");
    SignWorld w;
    w.world.Service<Screen>().width = 1000;
    w.world.Service<Screen>().height = 1000;
    ScriptedInputBackend* pointer = w.world.Service<Input>().Scripted();

    testsupport::CubeOptions ao;
    ao.name = "KostkaA";
    ao.activate = false;
    auto a = testsupport::BuildCube(w.world, ao);
    SignOptions so;
    so.parent = testsupport::CornersOf(w.world, a.rotator);
    so.type = EPairType::SPHERE;
    // A quarter turn about up takes it to (1.6, 1.5, 1.5) with its ray along x.
    so.position = {-1.5f, 1.5f, 1.6f};
    so.right = {0, 0, 1};
    BuiltSign signA = BuildCornerSign(w.world, so);
    a.node->SetActive(true);

    testsupport::CubeOptions bo;
    bo.name = "KostkaB";
    bo.localPosition = {testsupport::kCubeLength, 0, 0};
    bo.activate = false;
    auto b = testsupport::BuildCube(w.world, bo);
    so.parent = testsupport::CornersOf(w.world, b.rotator);
    so.type = sameType ? EPairType::SPHERE : EPairType::CUBE;
    so.position = {1.65f, 1.5f, 1.5f};
    so.right = {1, 0, 0};
    BuiltSign signB = BuildCornerSign(w.world, so);
    b.node->SetActive(true);
    // The level lists the cubes whose signs a turn of A checks.
    a.kostka->kostkas = {a.kostka, b.kostka};
    w.Step();

    // The turn: released at 80 degrees, it snaps to the quarter turn.
    pointer->SetPointer(true, {0, 0});
    w.world.Service<Input>().Resample();
    a.kostka->UpdateRotation(nullptr, ERotationAxis::Y_LEFT, true, {0, 0, 0}, {0, 0, 0});
    a.kostka->newParent->SetLocalRotation(AngleAxis(80, vec3::up));
    a.kostka->isSingleSwipe = false;
    a.kostka->wasNoRotationInUpdate = false;
    a.kostka->UpdateRotation(nullptr, ERotationAxis::X_DOWN, false, {}, {});
    w.Step(12);
    ASSERT_FALSE(a.kostka->isSnapping);
    ExpectNear(signA.node->Position(), {1.6f, 1.5f, 1.5f});

    if (sameType) {
      EXPECT_TRUE(w.Clones({signA.sign, signB.sign}).empty());
      EXPECT_TRUE(signA.sign->collidedPairSigns.empty());
      continue;
    }
    ASSERT_TRUE(signA.sign->collisionSignClone);
    ASSERT_TRUE(signB.sign->collisionSignClone);
    EXPECT_EQ(w.Clones({signA.sign, signB.sign}).size(), 2u);
    w.Step(10);
    // A's partner cube is B: the rounded table. B's partner cube stands at the world origin.
    ExpectNear(signA.sign->collisionSignClone->Position(), signA.node->Position() + signA.sign->leftDown);
    ExpectNear(signB.sign->collisionSignClone->Position(), signB.node->Position() + signB.sign->rightDown);
    EXPECT_EQ(w.Clones({signA.sign, signB.sign}).size(), 2u);

    // The next turn begins, and the finger turns the cube away while the clones fly back.
    pointer->SetPointer(true, {0, 0});
    w.world.Service<Input>().Resample();
    a.kostka->UpdateRotation(nullptr, ERotationAxis::Y_RIGHT, true, {0, 0, 0}, {0, 0, 0});
    pointer->SetPointer(true, {100, 0});
    w.Step(12);
    EXPECT_TRUE(a.kostka->IsRotating());
    EXPECT_TRUE(w.Clones({signA.sign, signB.sign}).empty());
    EXPECT_FALSE(signA.sign->collisionSignClone);
    EXPECT_FALSE(signB.sign->collisionSignClone);
    EXPECT_TRUE(signA.mesh->Enabled());
    EXPECT_TRUE(signB.mesh->Enabled());
  }
}

// --- pairing ---

// A triangle sign on a landed group also animates the cube sign it paired with (once); cube and
// sphere signs do not. Every sign grows by 1.4 and returns to its first-frame pose.
TEST(SignPillarPairing, ATriangleSignAnimatesItsPairedCubeSign) {
  struct Case {
    EPairType type;
    bool animateBack;
    bool partnerAnimates;
  };
  const std::vector<Case> cases = {
      {EPairType::TRIANGLE, true, true},
      {EPairType::TRIANGLE, false, false},
      {EPairType::CUBE, true, false},
      {EPairType::SPHERE, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + (c.animateBack ? " back" : ""));
    SignWorld w;
    BuiltSign block = w.Sign(c.type, {0, 0, 0});
    BuiltSign cubeSign = w.Sign(c.type, {-0.05f, 0, 0}, {-1, 0, 0});
    w.Step();
    block.sign->CheckCollision();
    ASSERT_EQ(block.sign->pairedSign.Get(), cubeSign.sign);
    const Vec3 blockScale = block.node->LocalScale();
    const Quat blockRotation = block.node->LocalRotation();
    const Vec3 cubeScale = cubeSign.node->LocalScale();

    block.sign->AnimatePairing(c.animateBack, 0, 0);
    float blockPeak = 0, cubePeak = 0;
    for (int i = 0; i < 60; ++i) {
      w.Step();
      blockPeak = std::max(blockPeak, block.node->LocalScale().x);
      cubePeak = std::max(cubePeak, cubeSign.node->LocalScale().x);
    }
    EXPECT_NEAR(blockPeak, blockScale.x * 1.4f, 1e-4f);
    EXPECT_NEAR(cubePeak, c.partnerAnimates ? cubeScale.x * 1.4f : cubeScale.x, 1e-4f);
    ExpectNear(block.node->LocalScale(), blockScale);
    EXPECT_LT(AngleBetween(block.node->LocalRotation(), blockRotation), 0.01f);
    ExpectNear(cubeSign.node->LocalScale(), cubeScale);
    // The partner plays as the second sign of its group.
    const auto cues = w.Plays("PILLAR_SIGN_PAIR");
    ASSERT_EQ(cues.size(), c.partnerAnimates ? 2u : 1u);
    const bool partnerCue = std::any_of(cues.begin(), cues.end(), [](const AudioCall& a) { return a.pitch == 1.5f; });
    EXPECT_EQ(partnerCue, c.partnerAnimates);
  }
}

// The i-th sign of a landed group pairs after 0.5 + i / 10 s with a rising pitch and a falling
// volume that stops at 0.
TEST(SignPillarPairing, CuesRiseAndTheirVolumeStopsAtZero) {
  SignWorld w;
  constexpr int kSigns = 7;
  std::vector<BuiltSign> signs;
  for (int i = 0; i < kSigns; ++i) signs.push_back(w.Sign(EPairType::SPHERE, {0, 2.0f * static_cast<float>(i), 0}));
  w.Step();
  const double start = w.world.GetTime().time;
  for (int i = 0; i < kSigns; ++i) signs[i].sign->AnimatePairing(true, static_cast<float>(i) / 10.0f, static_cast<float>(i));
  w.Step(40);

  const float volumes[kSigns] = {0.2f, 0.15f, 0.1f, 0.05f, 0, 0, 0};
  const auto pairs = w.Plays("PILLAR_SIGN_PAIR");
  const auto chimes = w.Plays("PAIR_CONNECTORS_SFX_2");
  ASSERT_EQ(pairs.size(), static_cast<std::size_t>(kSigns));
  ASSERT_EQ(chimes.size(), static_cast<std::size_t>(kSigns));
  for (int i = 0; i < kSigns; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(pairs[i].volume, volumes[i], 1e-6f);
    EXPECT_FLOAT_EQ(pairs[i].pitch, 1.0f + 0.5f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(pairs[i].delay, 0.2f);
    EXPECT_FLOAT_EQ(chimes[i].volume, 0.25f);
    EXPECT_FLOAT_EQ(chimes[i].pitch, 1.0f);
    const double due = start + 0.5 + i / 10.0;
    EXPECT_GE(pairs[i].time, due - 1e-6);
    EXPECT_LT(pairs[i].time, due + kDt + 1e-6);
  }
}
