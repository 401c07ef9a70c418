// Block-level builder shared by the block tests.
#include "support/BlockFixture.h"

#include "audio/ChordUtil.h"
#include "tutorial/FingerSnapTargetScript.h"
#include "blocks/KlocekClickScript.h"
#include "blocks/KlocekScript.h"
#include "blocks/NadKlocekScript.h"
#include "cubes/KostkaEdgeScript.h"
#include "cubes/SideScript.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "input/TouchManager.h"

namespace testsupport {

engine::Quat FacingLeftWall() { return engine::Euler(0, 90, 0); }
engine::Quat FacingRightWall() { return engine::QuatIdentity(); }
engine::Quat FacingTop() { return engine::Euler(90, 0, 0); }

BuiltGroup BuildGroup(engine::World& world, const GroupSpec& spec) {
  BuiltGroup g;
  g.node = world.CreateNode(spec.name);
  g.node->SetActive(false);
  g.node->SetPosition(spec.position);
  g.group = g.node->AddComponent<NadKlocekScript>();
  g.group->isSmaller = spec.isSmaller;
  if (spec.isSmaller) g.node->SetLocalScale(engine::vec3::one * NadKlocekScript::SMALL_SCALE);
  if (spec.withAnchor) {
    g.anchor = world.CreateNode("Anchor", g.node);
    g.anchor->SetPosition(spec.position + spec.anchorOffset);
    g.anchor->AddComponent<FingerSnapTargetScript>();
  }
  for (const BlockSpec& b : spec.blocks) {
    BuiltBlock built;
    built.node = world.CreateNode(b.name, g.node);
    built.node->SetPosition(spec.position + b.offset);
    built.node->SetRotation(b.rotation);
    built.klocek = built.node->AddComponent<KlocekScript>();
    built.klocek->pillarType = b.pillarType;
    built.clickNode = world.CreateNode("Click", built.node);
    built.clickNode->SetPositionAndRotation(spec.position + b.offset + b.clickOffset, engine::QuatIdentity());
    built.clickNode->AddComponent<engine::BoxCollider>()->SetSize({1, 1, 1});
    built.click = built.clickNode->AddComponent<KlocekClickScript>();
    g.blocks.push_back(built);
  }
  if (spec.decorate) spec.decorate(g);
  g.node->SetActive(true);
  return g;
}

KostkaEdgeScript* AddEdge(engine::World& world, engine::Node* parent, engine::Vec3 position, engine::Vec3 right,
                          bool neverCollide) {
  engine::Node* n = world.CreateNode("Edge", parent);
  const bool wasActive = n->ActiveSelf();
  n->SetActive(false);
  n->SetPositionAndRotation(position, engine::FromToRotation(engine::vec3::right, right));
  n->AddComponent<engine::BoxCollider>()->SetSize({0.1f, 0.1f, 0.1f});
  auto* edge = n->AddComponent<KostkaEdgeScript>();
  edge->neverCollide = neverCollide;
  n->SetActive(wasActive);
  return edge;
}

BlockScene::BlockScene() {
  world.MakeCurrent();
  camera = AddLevelCamera(world);
  cube = BuildCube(world);
  touch = world.CreateNode("TouchManager")->AddComponent<TouchManager>();
}

ChordUtil* BlockScene::AddChordUtil() { return world.CreateNode("ChordUtil")->AddComponent<ChordUtil>(); }

GameManagerScript* BlockScene::Finish(const LevelControllerOptions& options) {
  gm = AddLevelController(world, options);
  Step();
  return gm;
}

engine::Vec3 BlockScene::OnRayOf(engine::Vec3 target, float towardsCamera) const {
  return target - camera->GetNode()->Forward() * towardsCamera;
}

engine::Vec3 BlockScene::SideCentre(SideSlot slot) const { return cube.Side(slot)->GetNode()->Position(); }

engine::Vec3 BlockScene::Staging(int i) const {
  engine::Node* cam = camera->GetNode();
  return cam->Right() * -6.0f + cam->Up() * (3.0f - 2.5f * static_cast<float>(i));
}

engine::Vec3 BlockScene::ScreenOf(engine::Vec3 worldPoint) const {
  const engine::Vec3 s = camera->WorldToScreenPoint(worldPoint);
  return {s.x, s.y, 0};
}

void BlockScene::Press(engine::Vec3 pixels) {
  world.Service<engine::Input>().Scripted()->SetPointer(true, {pixels.x, pixels.y});
  Step();
}

void BlockScene::MoveTo(engine::Vec3 pixels) { Press(pixels); }

void BlockScene::Release() {
  auto* in = world.Service<engine::Input>().Scripted();
  in->SetPointer(false, in->State().pointerPosition);
  Step();
}

void BlockScene::Step(int frames) {
  for (int i = 0; i < frames; ++i) world.Step(kDt);
}

void BlockScene::StepSeconds(float seconds) { Step(static_cast<int>(seconds / kDt + 0.5f)); }

std::vector<std::string> BlockScene::Cues() {
  std::vector<std::string> out;
  for (const engine::AudioCall& c : *world.Service<engine::AudioManager>().Recorded()) {
    if (c.call == "play") out.push_back(c.cue);
  }
  return out;
}

int BlockScene::CueCount(const std::string& cue) {
  int n = 0;
  for (const std::string& c : Cues()) n += c == cue;
  return n;
}

}  // namespace testsupport
