// Trail effect: collects its sprites and flicks those that point along a slide.
#include "movers/MoveTrails.h"

#include "cubes/MathHelper.h"
#include "engine/Node.h"
#include "movers/MoveTrailSprite.h"

void MoveTrails::Fields(engine::FieldVisitor& v) { engine::Field(v, "trails", trails); }

void MoveTrails::Start() {
  trails.clear();
  for (MoveTrailSprite* sprite : GetNode()->GetComponentsInChildren<MoveTrailSprite>()) trails.emplace_back(sprite);
}

void MoveTrails::AnimateTrail(engine::Vec3 moveVector) {
  for (auto& trail : trails) {
    MoveTrailSprite* sprite = trail.Get();
    if (!sprite) continue;
    if (MathHelper::CompareVectorsRoundTo(-sprite->GetNode()->Up(), moveVector, 1)) sprite->AnimateMove();
  }
}
