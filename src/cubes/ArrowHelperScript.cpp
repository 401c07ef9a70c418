// One rotation arrow: grows in or out and moves beyond the structure it points across.
#include "cubes/ArrowHelperScript.h"

#include "cubes/MathHelper.h"
#include "engine/Tween.h"
#include "engine/TweenNode.h"
#include "engine/World.h"

namespace {
// Extents shorter than this lie within the pressed cube itself: the arrow stays put.
constexpr float kMinExtent = 1.7f;
// Clearance added beyond a structure the arrow is moved past.
constexpr float kExtentMargin = 1.5f;
constexpr float kGrowTime = 0.1f;
constexpr float kShrinkTime = 0.2f;
}  // namespace

void ArrowHelperScript::Fields(engine::FieldVisitor& v) { engine::Field(v, "targetScale", targetScale); }

void ArrowHelperScript::Awake() {
  engine::Node* self = GetNode();
  // A copy of an arrow that has already shrunk carries its size in targetScale instead.
  if (self->LocalScale() != engine::vec3::zero) targetScale = self->LocalScale();
  self->SetLocalScale(engine::vec3::zero);
}

float ArrowHelperScript::ExtentFor(const DirectionDistances& dir2Distance) const {
  const engine::Vec3 pointing = GetNode()->Right();
  for (const auto& [dir, distance] : dir2Distance) {
    if (MathHelper::CompareVectorsRoundTo(dir, pointing, 1) && distance >= kMinExtent) return distance;
  }
  return 0;
}

void ArrowHelperScript::ShowArrow(bool state, float /*scaleRatio*/, const DirectionDistances& dir2Distance) {
  engine::Node* self = GetNode();
  engine::TweenService& tweens = GetWorld()->Tweens();
  const float extent = ExtentFor(dir2Distance);
  tweens.Kill(self);

  if (state) {
    self->SetLocalScale({0, targetScale.y, 0});
    engine::TweenLocalScale(tweens, self, targetScale, kGrowTime);
    if (extent > 0) {
      // Outward from the group's centre (the arrow's grandparent), past the structure.
      engine::Node* holder = self->Parent();
      engine::Node* group = holder ? holder->Parent() : nullptr;
      if (group) {
        const engine::Vec3 outward = engine::Normalize(self->Position() - group->Position());
        self->SetPosition(self->Position() + outward * (extent + kExtentMargin));
      }
    }
    return;
  }

  engine::Handle<engine::Node> selfHandle(self);
  engine::World* world = GetWorld();
  engine::TweenLocalScale(tweens, self, engine::vec3::zero, kShrinkTime).OnComplete([world, selfHandle] {
    engine::Node* node = selfHandle.Get();
    if (!node) return;
    node->SetLocalScale(engine::vec3::zero);
    if (engine::Node* holder = node->Parent()) world->Destroy(holder);
  });
}
