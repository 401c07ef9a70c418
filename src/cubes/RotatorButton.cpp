// Rotator button: a squash and a quarter turn of its node about the button's up axis per press.
#include "cubes/RotatorButton.h"

#include "cubes/TurnPivot.h"
#include "engine/Tween.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "flow/GameManagerScript.h"

namespace {
constexpr float kSquashTime = 0.1f;
// The button itself turns by a quarter turn, whatever angle it turns its node by.
constexpr float kButtonTurn = 90;
// Overshoot of the back eases while the button is in use.
constexpr float kBackOvershoot = 0.9f;
}  // namespace

void RotatorButton::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "rotateTrans", rotateTrans);
  engine::Field(v, "originalRotateTransParent", originalRotateTransParent);
  engine::Field(v, "newParent", newParent);
  engine::Field(v, "originalScale", originalScale);
  engine::Field(v, "rotationAngle", rotationAngle);
  engine::Field(v, "rotationTime", rotationTime);
  engine::Field(v, "block", block);
}

void RotatorButton::Awake() {
  if (engine::Node* turned = rotateTrans.Get()) originalRotateTransParent = turned->Parent();
  originalScale = GetNode()->LocalScale();
  GetWorld()->Tweens().SetBackOvershoot(kBackOvershoot);
}

void RotatorButton::OnMouseDown() {
  engine::Node* turned = rotateTrans.Get();
  if (block || !turned) return;
  block = true;

  engine::World* world = GetWorld();
  engine::TweenService& tweens = world->Tweens();
  engine::Node* self = GetNode();

  // Squash: half height and back.
  engine::Handle<engine::Node> selfHandle(self);
  auto scaleY = [selfHandle] { return selfHandle ? selfHandle->LocalScale().y : 0.0f; };
  auto setScaleY = [selfHandle](float y) {
    if (!selfHandle) return;
    engine::Vec3 s = selfHandle->LocalScale();
    s.y = y;
    selfHandle->SetLocalScale(s);
  };
  engine::NodeSequence(tweens, self)
      .Append(tweens.To(scaleY, setScaleY, self->LocalScale().y * 0.5f, kSquashTime, self))
      .Append(tweens.To(scaleY, setScaleY, originalScale.y, kSquashTime, self));

  // The turned node hangs from a pivot at the button for the duration of the turn.
  engine::Node* pivot = CreateTurnPivot(*world, turned, "RotatorPivot", self->Position(), self->Rotation());
  newParent = pivot;

  const engine::Quat finalRotation = pivot->LocalRotation() * engine::AngleAxis(rotationAngle, engine::vec3::up);
  tweens.SetBackOvershoot(kBackOvershoot);

  engine::TweenLocalRotationQuat(tweens, pivot, finalRotation, rotationTime)
      .SetEase(engine::Ease::InOutQuad)
      .OnComplete([me = engine::Handle<RotatorButton>(this), finalRotation] {
        if (me) me->OnTurnComplete(finalRotation);
      });
  engine::TweenLocalRotation(tweens, self, {0, kButtonTurn, 0}, rotationTime, engine::RotateMode::LocalAxisAdd)
      .SetEase(engine::Ease::Linear);
}

void RotatorButton::OnTurnComplete(engine::Quat finalRotation) {
  if (engine::Node* pivot = newParent.Get()) {
    pivot->SetLocalRotation(finalRotation);
    ReleaseTurnPivot(*GetWorld(), newParent, rotateTrans.Get(), originalRotateTransParent.Get());
  }
  newParent.Reset();
  block = false;
  if (GameManagerScript* gm = GameManagerScript::Get()) gm->UpdateSideScriptsFacingDirections();
}
