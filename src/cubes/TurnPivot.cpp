// Temporary turn pivots: made at the turn's centre, dissolved when the turn ends.
#include "cubes/TurnPivot.h"

#include "engine/Tween.h"
#include "engine/World.h"

engine::Node* CreateTurnPivot(engine::World& world, engine::Node* turned, const std::string& name,
                              engine::Vec3 position, engine::Quat rotation) {
  engine::Node* pivot = world.CreateNode(name);
  if (name.empty()) pivot->SetName(std::to_string(pivot->InstanceId()));
  pivot->SetPositionAndRotation(position, rotation);
  if (turned) turned->SetParent(pivot, true);
  return pivot;
}

void ReleaseTurnPivot(engine::World& world, engine::Handle<engine::Node>& pivot, engine::Node* turned,
                      engine::Node* parent) {
  if (turned) turned->SetParent(parent, true);
  engine::Node* p = pivot.Get();
  if (!p) return;
  // The turned node hangs elsewhere now: whatever still animates the pivot may finish at once.
  world.Tweens().Kill(p, true);
  world.Destroy(p);
  pivot.Reset();
}
