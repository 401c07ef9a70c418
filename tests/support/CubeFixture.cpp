// Cube builder shared by the cube and level-controller tests.
#include "support/CubeFixture.h"

#include "cubes/KostkaScript.h"
#include "cubes/SideClickScript.h"
#include "cubes/SideScript.h"
#include "cubes/SideTargetCollider.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/World.h"
#include "flow/GameManagerScript.h"
#include "flow/LayersAndTags.h"

namespace testsupport {

namespace {

struct SlotPose {
  const char* name;
  engine::Vec3 facing;  // the side's local x axis on an unturned cube
  engine::Quat rotation;
};

SlotPose PoseOf(SideSlot slot) {
  switch (slot) {
    case SideSlot::Left: return {"SideLeft", {-1, 0, 0}, engine::Euler(0, 180, 0)};
    case SideSlot::Right: return {"SideRight", {0, 0, -1}, engine::Euler(0, 90, 0)};
    case SideSlot::Top: return {"SideTop", {0, 1, 0}, engine::Euler(0, 0, 90)};
    case SideSlot::BehindLeft: return {"SideBehindLeft", {1, 0, 0}, engine::QuatIdentity()};
    case SideSlot::BehindRight: return {"SideBehindRight", {0, 0, 1}, engine::Euler(0, -90, 0)};
    case SideSlot::Bottom: return {"SideBottom", {0, -1, 0}, engine::Euler(0, 0, -90)};
  }
  return {"Side", {1, 0, 0}, engine::QuatIdentity()};
}

engine::Node* AddBox(engine::World& world, engine::Node* parent, const char* name, const char* tag,
                     engine::Vec3 size) {
  engine::Node* n = world.CreateNode(name, parent);
  n->SetTag(tag);
  n->AddComponent<engine::BoxCollider>()->SetSize(size);
  return n;
}

}  // namespace

BuiltCube BuildCube(engine::World& world, const CubeOptions& options) {
  BuiltCube cube;
  cube.node = world.CreateNode(options.name, options.parent);
  cube.node->SetActive(false);
  cube.node->SetLocalPosition(options.localPosition);

  cube.rotator = world.CreateNode("Rotator", cube.node);
  const float half = kCubeEdge / 2;
  const engine::Vec3 plate{0.1f, kCubeEdge, kCubeEdge};
  for (int i = 0; i < kSideSlots; ++i) {
    const SlotPose pose = PoseOf(static_cast<SideSlot>(i));
    engine::Node* sideNode = world.CreateNode(pose.name, cube.rotator);
    sideNode->SetLocalPosition(pose.facing * half);
    sideNode->SetLocalRotation(pose.rotation);
    cube.sides[i] = sideNode->AddComponent<SideScript>();

    engine::Node* click = AddBox(world, sideNode, "Click", LayersAndTags::Tag::SIDE, plate);
    click->AddComponent<SideClickScript>();
    engine::Node* target = AddBox(world, sideNode, "Target", LayersAndTags::Tag::SIDE_TARGET_COLLIDER, plate);
    target->AddComponent<SideTargetCollider>();
  }
  const float inner = kCubeEdge - 0.1f;
  cube.innerCube = AddBox(world, cube.node, "InnerCube", LayersAndTags::Tag::INNER_CUBE, {inner, inner, inner});

  cube.kostka = cube.node->AddComponent<KostkaScript>();
  cube.kostka->rotateTrans = cube.rotator;
  cube.kostka->isSuperParent = options.isSuperParent;
  cube.kostka->getKostkasFromRotatorTransform = options.getKostkasFromRotatorTransform;
  cube.kostka->isOuterCube = options.isOuterCube;
  cube.kostka->disableRotation = options.disableRotation;
  cube.kostka->isMovable = options.isMovable;

  if (options.activate) cube.node->SetActive(true);
  return cube;
}

GameManagerScript* AddLevelController(engine::World& world, const LevelControllerOptions& options) {
  engine::Node* node = world.CreateNode("GameManager");
  node->SetActive(false);
  auto* gm = node->AddComponent<GameManagerScript>();
  gm->SetEnabled(false);
  gm->isLevelSolved = true;
  gm->isDisableCollisions = options.isDisableCollisions;
  gm->dynamicFramerateCap = options.dynamicFramerateCap;
  gm->isTrailer2 = options.isTrailer2;
  node->SetActive(true);
  return gm;
}

engine::Camera* AddLevelCamera(engine::World& world) {
  engine::Node* node = world.CreateNode("Main Camera");
  node->SetTag(engine::Camera::kMainCameraTag);
  const engine::Vec3 forward = engine::Normalize({1, -1, 1});
  node->SetPosition(forward * -30.0f);
  node->SetRotation(engine::LookRotation(forward, engine::vec3::up));
  auto* camera = node->AddComponent<engine::Camera>();
  camera->orthographic = true;
  camera->orthographicSize = 8;
  return camera;
}

}  // namespace testsupport
