// Code-built scenes for touch-dispatch tests: an orthographic main camera looking along +z, a
// touch dispatcher and a level controller, and sides made of a SideScript node with a press
// collider (tag "Side") and a target collider (tag "SideTargetCollider") below it. Each press
// collider's node carries a RecordingTouchable, which counts the presses and releases it hears.
#pragma once

#include "cubes/SideScript.h"
#include "cubes/SideTargetCollider.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "engine/StoreService.h"
#include "flow/BootstrapScript.h"
#include "flow/GameManagerScript.h"
#include "flow/LayersAndTags.h"
#include "input/ITouchable.h"
#include "input/TouchManager.h"
#include "support/TempFolder.h"

#include <string>

namespace testsupport {

class RecordingTouchable : public engine::Component, public ITouchable {
  QT_COMPONENT(RecordingTouchable)
 public:
  int downs = 0;
  int ups = 0;
  void OnClickDown() override { ++downs; }
  void OnClickUp() override { ++ups; }
  engine::Node* GetTransform() override { return GetNode(); }
};

class TouchScene {
 public:
  static constexpr float kDt = 1.0f / 30.0f;
  // Camera: at z = -20 looking along +z, orthographic size 5 on a 1280 x 720 screen, so one
  // world unit is 72 pixels and a node at z has depth z + 20.
  static constexpr float kCameraZ = -20.0f;
  static constexpr float kPixelsPerUnit = 72.0f;
  static constexpr float kCentreX = 640.0f;
  static constexpr float kCentreY = 360.0f;

  struct Side {
    SideScript* side = nullptr;
    RecordingTouchable* press = nullptr;  // on the press collider's node
    engine::Node* pressNode = nullptr;
    engine::Node* targetNode = nullptr;   // nullptr when built without a target collider
  };

  TouchScene() {
    world.MakeCurrent();
    world.Service<engine::StoreService>().OpenIn(folder.path());
    world.CreateNode("Boot")->AddComponent<BootstrapScript>();
    engine::Node* camNode = world.CreateNode("Main Camera");
    camNode->SetTag(engine::Camera::kMainCameraTag);
    camNode->SetPosition({0, 0, kCameraZ});
    camera = camNode->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 5.0f;
    gm = world.CreateNode("Level")->AddComponent<GameManagerScript>();
    touch = world.CreateNode("Touch")->AddComponent<TouchManager>();
  }

  // A side facing the top wall (its local x axis turned onto world up), at `position`. Its
  // press collider's node sits at `position + pressOffset` (the node the screen distance is
  // measured to). Both colliders are world-aligned plates facing the camera (press 4 x 4, target
  // 3 x 3), large enough for the camera ray through the screen centre to meet them.
  Side AddSide(const std::string& name, engine::Vec3 position, bool withTarget = true,
               engine::Vec3 pressOffset = {0, 0, 0}) {
    Side s;
    engine::Node* node = world.CreateNode(name);
    node->SetPosition(position);
    node->SetRotation(engine::Euler(0, 0, 90));
    node->SetActive(false);  // the parts are in place before the side wakes
    s.side = node->AddComponent<SideScript>();
    s.pressNode = world.CreateNode("Click", node);
    s.pressNode->SetPositionAndRotation(position + pressOffset, engine::Quat(1, 0, 0, 0));
    s.pressNode->SetTag(LayersAndTags::Tag::SIDE);
    s.pressNode->AddComponent<engine::BoxCollider>()->SetSize({4, 4, 0.2f});
    s.press = s.pressNode->AddComponent<RecordingTouchable>();
    if (withTarget) {
      s.targetNode = world.CreateNode("Target", node);
      s.targetNode->SetPositionAndRotation(position, engine::Quat(1, 0, 0, 0));
      s.targetNode->SetTag(LayersAndTags::Tag::SIDE_TARGET_COLLIDER);
      s.targetNode->AddComponent<engine::BoxCollider>()->SetSize({3, 3, 0.1f});
      s.targetNode->AddComponent<SideTargetCollider>();
    }
    node->SetActive(true);
    return s;
  }

  // A node tagged as the revert button with its own press target.
  RecordingTouchable* AddRevertButton(engine::Vec3 position) {
    engine::Node* node = world.CreateNode("RevertButton");
    node->SetPosition(position);
    node->SetTag(LayersAndTags::Tag::REVERT_KLOCEK_BUTTON);
    node->AddComponent<engine::BoxCollider>()->SetSize({2, 2, 0.2f});
    return node->AddComponent<RecordingTouchable>();
  }

  void ReverseHitOrder(bool reverse) { world.Service<engine::PhysicsWorld>().SetReverseHitOrderForTests(reverse); }

  // Pointer in pixels.
  void Press(float x = kCentreX, float y = kCentreY) { Pointer(true, x, y); }
  void MoveTo(float x, float y) { Pointer(true, x, y); }
  void Release() {
    auto* in = world.Service<engine::Input>().Scripted();
    in->SetPointer(false, in->State().pointerPosition);
    Step();
  }
  void Pointer(bool down, float x, float y) {
    world.Service<engine::Input>().Scripted()->SetPointer(down, {x, y});
    Step();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }

  TempFolder folder;
  engine::World world;
  engine::Camera* camera = nullptr;
  GameManagerScript* gm = nullptr;
  TouchManager* touch = nullptr;
};

}  // namespace testsupport
