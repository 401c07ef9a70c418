// Edge fills: flatten while their cube turns, grow back after the snap where their axis allows.
#include "cubes/EdgeFillContainer.h"

#include "cubes/MathHelper.h"
#include "engine/Tween.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"

namespace {
// Full depth, and flattened away along the fill's forward axis.
constexpr engine::Vec3 kShown{1, 1, 1};
constexpr engine::Vec3 kFlat{1, 1, 0};
}  // namespace

void EdgeFillContainer::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "isOn", isOn);
  engine::Field(v, "isFlexi", isFlexi);
  engine::Field(v, "currentForward", currentForward);
  engine::Field(v, "allowedForwardVectorOne", allowedForwardVectorOne);
  engine::Field(v, "allowedForwardVectorTwo", allowedForwardVectorTwo);
  engine::Field(v, "allowedForwardVectorThree", allowedForwardVectorThree);
  engine::Field(v, "isGood", isGood);
  engine::Field(v, "meshRenderer", meshRenderer);
}

void EdgeFillContainer::Awake() {
  meshRenderer = GetComponentInChildren<engine::MeshRenderer>();
  allowedForwardVectorOne = {0, 0, 1};
  allowedForwardVectorTwo = {1, 0, 0};
  allowedForwardVectorThree = {0, -1, 0};
  engine::Node* self = GetNode();
  if (!isOn) {
    self->SetLocalScale(engine::vec3::zero);
  } else {
    self->SetLocalScale(isFlexi ? kFlat : kShown);
  }
  AnimateFlexiIn(0);
}

bool EdgeFillContainer::IsGoodForFlexi() const {
  const engine::Vec3 forward = GetNode()->Forward();
  return MathHelper::CompareVectorsRoundTo(forward, allowedForwardVectorOne, 1) ||
         MathHelper::CompareVectorsRoundTo(forward, allowedForwardVectorTwo, 1) ||
         MathHelper::CompareVectorsRoundTo(forward, allowedForwardVectorThree, 1);
}

void EdgeFillContainer::AnimateFlexiIn(float animTime) {
  // A fill that is off keeps its zero scale for good.
  if (!isFlexi || !isOn) return;
  isGood = IsGoodForFlexi();
  if (!isGood) return;
  if (auto* renderer = meshRenderer.Get()) renderer->SetEnabled(true);
  engine::Node* self = GetNode();
  engine::TweenService& tweens = GetWorld()->Tweens();
  tweens.Kill(self);
  engine::TweenLocalScale(tweens, self, kShown, animTime);
}

void EdgeFillContainer::AnimateFlexiOut(float animTime) {
  if (!isFlexi || !isOn) return;
  engine::Node* self = GetNode();
  engine::TweenService& tweens = GetWorld()->Tweens();
  tweens.Kill(self);
  engine::Handle<engine::MeshRenderer> renderer = meshRenderer;
  engine::TweenLocalScale(tweens, self, kFlat, animTime).OnComplete([renderer] {
    if (renderer) renderer->SetEnabled(false);
  });
}
