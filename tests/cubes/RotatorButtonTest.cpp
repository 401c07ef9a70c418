// The rotator button's quarter turn of its node about a temporary pivot, its squash and own turn,
// presses during a turn, and the spinner.
#include "cubes/RotatorButton.h"
#include "cubes/SimpleRotator.h"

#include "engine/Collider.h"
#include "engine/Input.h"
#include "engine/Tween.h"
#include "engine/World.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 30.0f;

void ExpectNear(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// A button at (5, 0, 0), tipped 90 degrees about z (its up axis is world -x), turning a node at
// (5, 0, 3) that hangs below a holder.
struct RotatorScene {
  World world;
  Node* holder = nullptr;
  Node* turned = nullptr;
  Node* buttonNode = nullptr;
  RotatorButton* button = nullptr;
  Quat turnedStart;

  explicit RotatorScene(Quat buttonRotation = Euler(0, 0, 90)) {
    world.MakeCurrent();
    holder = world.CreateNode("Holder");
    holder->SetPosition({0, 1, 0});
    turned = world.CreateNode("Turned", holder);
    turned->SetPosition({5, 0, 3});
    turned->SetRotation(Euler(10, 20, 0));
    turnedStart = turned->Rotation();
    buttonNode = world.CreateNode("Button");
    buttonNode->SetPosition({5, 0, 0});
    buttonNode->SetRotation(buttonRotation);
    buttonNode->SetLocalScale({2, 2, 2});
    buttonNode->SetActive(false);
    button = buttonNode->AddComponent<RotatorButton>();
    button->rotateTrans = turned;
    buttonNode->AddComponent<BoxCollider>();
    buttonNode->SetActive(true);
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
  // Where the turned node ends after `quarterTurns` presses: about the button's up axis
  // through the button's position.
  Vec3 ExpectedPosition(int quarterTurns) const {
    Quat q = AngleAxis(90.0f * quarterTurns, buttonNode->Rotation() * vec3::up);
    return Vec3{5, 0, 0} + q * Vec3{0, 0, 3};
  }
  Quat ExpectedRotation(int quarterTurns) const {
    return AngleAxis(90.0f * quarterTurns, buttonNode->Rotation() * vec3::up) * turnedStart;
  }
};

TEST(RotatorButton, RecordsItsScaleAndTheTurnedNodesParentWhenCreated) {
  RotatorScene s;
  EXPECT_EQ(s.button->originalRotateTransParent.Get(), s.holder);
  ExpectNear(s.button->originalScale, {2, 2, 2});
  EXPECT_FLOAT_EQ(s.world.Tweens().BackOvershoot(), 0.9f);
}

TEST(RotatorButton, APressTurnsTheNodeAQuarterTurnAboutTheButtonsUpAxisAndHandsItBack) {
  RotatorScene s;
  const Quat buttonStart = s.buttonNode->LocalRotation();
  s.world.Tweens().SetBackOvershoot(2);
  s.button->OnMouseDown();
  EXPECT_TRUE(s.button->block);
  EXPECT_FLOAT_EQ(s.world.Tweens().BackOvershoot(), 0.9f) << "set again on each press";
  Node* pivot = s.button->newParent.Get();
  ASSERT_NE(pivot, nullptr);
  EXPECT_EQ(s.turned->Parent(), pivot);
  ExpectNear(pivot->Position(), {5, 0, 0});
  ExpectNear(s.turned->Position(), {5, 0, 3});  // re-parenting keeps the world pose

  s.Step(2);  // 0.067 s: the squash has started
  EXPECT_LT(s.buttonNode->LocalScale().y, 2.0f);
  EXPECT_GT(s.buttonNode->LocalScale().y, 1.0f);
  EXPECT_FLOAT_EQ(s.buttonNode->LocalScale().x, 2.0f);
  s.Step(1);  // 0.1 s: half height
  EXPECT_NEAR(s.buttonNode->LocalScale().y, 1.0f, 1e-4f);
  s.Step(2);  // 5 frames into the 0.3 s quad in-out turn
  const float t = 5 * kDt / 0.3f;
  const float eased = 1 - 2 * (1 - t) * (1 - t);
  EXPECT_NEAR(AngleBetween(s.turned->Rotation(), s.turnedStart), 90 * eased, 0.5f);
  EXPECT_TRUE(s.button->block);

  Handle<Node> pivotHandle(pivot);
  s.Step(6);  // 0.367 s: done
  EXPECT_FALSE(s.button->block);
  EXPECT_FALSE(pivotHandle) << "the pivot is destroyed";
  EXPECT_EQ(s.turned->Parent(), s.holder);
  EXPECT_FALSE(s.button->newParent);
  ExpectNear(s.turned->Position(), s.ExpectedPosition(1));
  EXPECT_TRUE(ApproxEqual(s.turned->Rotation(), s.ExpectedRotation(1)));
  ExpectNear(s.buttonNode->LocalScale(), {2, 2, 2});
  // The button has turned a quarter turn about its own up axis, linearly.
  EXPECT_TRUE(ApproxEqual(s.buttonNode->LocalRotation(), buttonStart * AngleAxis(90, vec3::up)));
}

TEST(RotatorButton, TwoQuickPressesTurnOnceAndLandExactlyOnTheQuarterTurn) {
  RotatorScene s;
  s.button->OnMouseDown();
  Node* pivot = s.button->newParent.Get();
  s.Step(3);
  s.button->OnMouseDown();  // during the turn: ignored
  EXPECT_EQ(s.button->newParent.Get(), pivot);
  s.Step(9);
  ExpectNear(s.turned->Position(), s.ExpectedPosition(1), 1e-5f);
  EXPECT_TRUE(ApproxEqual(s.turned->Rotation(), s.ExpectedRotation(1)));
  EXPECT_FALSE(s.button->block);

  s.button->OnMouseDown();  // after the turn: a second quarter turn
  s.Step(12);
  ExpectNear(s.turned->Position(), s.ExpectedPosition(2), 1e-4f);
  EXPECT_TRUE(ApproxEqual(s.turned->Rotation(), s.ExpectedRotation(2)));
}

TEST(RotatorButton, ReactsToThePointerGoingDownOnItsCollider) {
  RotatorScene s;
  Input& input = s.world.Service<Input>();
  input.pointerRaycastHook = [&](Vec3) { return s.buttonNode; };
  s.world.onPointerEvents = DispatchPointerEvents;
  input.Scripted()->SetPointer(true, {100, 100});
  s.Step(1);
  EXPECT_TRUE(s.button->block);
  s.Step(5);  // held down: no further presses
  input.Scripted()->SetPointer(false, {100, 100});
  s.Step(6);
  ExpectNear(s.turned->Position(), s.ExpectedPosition(1), 1e-4f);
}

TEST(SimpleRotator, TurnsAboutTheWorldUpAxisAtItsSpeed) {
  struct Case {
    float speed;
    int frames;
  };
  const Case cases[] = {{0, 30}, {45, 30}, {-90, 15}};  // 0: the default speed
  for (const Case& c : cases) {
    World world;
    world.MakeCurrent();
    Node* tilted = world.CreateNode("Tilted");
    tilted->SetRotation(Euler(90, 0, 0));  // the spinner's own up axis is not world up
    Node* n = world.CreateNode("Spinner", tilted);
    n->SetActive(false);
    auto* spinner = n->AddComponent<SimpleRotator>();
    if (c.speed != 0) spinner->speed = c.speed;
    const float speed = spinner->speed;
    EXPECT_FLOAT_EQ(speed, c.speed != 0 ? c.speed : 10.0f);
    n->SetActive(true);
    const Quat start = n->Rotation();
    for (int i = 0; i < c.frames; ++i) world.Step(kDt);
    const float degrees = speed * kDt * c.frames;
    EXPECT_TRUE(ApproxEqual(n->Rotation(), AngleAxis(degrees, vec3::up) * start)) << c.speed;
  }
}

}  // namespace
