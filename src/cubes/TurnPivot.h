// The temporary pivot a node hangs from while it turns: cubes (by drag) and the rotator button
// both turn a node by turning a fresh root node at the turn's centre, then put the node back.
#pragma once

#include "engine/Math.h"
#include "engine/Object.h"

#include <string>

namespace engine {
class Node;
class World;
}  // namespace engine

// Creates a root node named `name` (its own instance id when `name` is empty) at world
// `position` and `rotation`, and hangs `turned` from it keeping its world pose (`turned` may be
// null: the pivot is made all the same). The pivot belongs to the world's active scene; the
// caller keeps it in a handle and ends the turn with ReleaseTurnPivot.
engine::Node* CreateTurnPivot(engine::World& world, engine::Node* turned, const std::string& name,
                              engine::Vec3 position, engine::Quat rotation = engine::QuatIdentity());

// Ends a turn: hangs `turned` (when given) from `parent` keeping its world pose, then, when the
// pivot still lives, completes every tween still running on it, destroys it (at the end of the
// frame) and empties the handle. Legal from the pivot's own tween callbacks.
void ReleaseTurnPivot(engine::World& world, engine::Handle<engine::Node>& pivot, engine::Node* turned,
                      engine::Node* parent);
