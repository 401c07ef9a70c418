// A block's mini-cube and its nudge.
#include "blocks/MiniCubeScript.h"

#include "engine/Tween.h"
#include "engine/TweenNode.h"
#include "engine/World.h"

void MiniCubeScript::Animate(float delayIn, float timeIn) {
  engine::Node* node = GetNode();
  engine::Handle<MiniCubeScript> self(this);
  engine::TweenLocalPositionX(GetWorld()->Tweens(), node, node->LocalPosition().x - kNudge, timeIn)
      .SetDelay(delayIn)
      .OnComplete([self, timeIn] {
        if (MiniCubeScript* m = self.Get()) m->AnimateBack(timeIn);
      });
}

void MiniCubeScript::AnimateBack(float timeIn) {
  engine::Node* node = GetNode();
  engine::TweenLocalPositionX(GetWorld()->Tweens(), node, node->LocalPosition().x + kNudge, timeIn);
}
