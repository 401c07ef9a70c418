// Trail sprite: the flick target from the node's name, and the out-and-back tween.
#include "movers/MoveTrailSprite.h"

#include "engine/Node.h"
#include "engine/TweenNode.h"
#include "engine/World.h"

namespace {
constexpr float kFlickTime = 0.2f;
constexpr float kFlickLength = 5.0f;
}  // namespace

void MoveTrailSprite::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "originalLocalPosition", originalLocalPosition);
  engine::Field(v, "animateTo", animateTo);
}

void MoveTrailSprite::Start() {
  originalLocalPosition = GetNode()->LocalPosition();
  animateTo = engine::Vec3{0, 0, 0};
  const std::string& name = GetNode()->Name();
  engine::Vec3 p = originalLocalPosition;
  if (name == "Left") {
    animateTo = {p.x, p.y + kFlickLength, p.z};
  } else if (name == "Right") {
    animateTo = {p.x, p.y - kFlickLength, p.z};
  } else if (name == "Down") {
    animateTo = {p.x - kFlickLength, p.y, p.z};
  } else if (name == "Up") {
    animateTo = {p.x + kFlickLength, p.y, p.z};
  }
}

void MoveTrailSprite::AnimateMove() {
  engine::TweenLocalPosition(GetWorld()->Tweens(), GetNode(), animateTo, kFlickTime).OnComplete([this] {
    OnMoveComplete();
  });
}

void MoveTrailSprite::OnMoveComplete() {
  engine::TweenLocalPosition(GetWorld()->Tweens(), GetNode(), originalLocalPosition, kFlickTime);
}
