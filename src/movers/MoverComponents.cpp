// Registers the movable-side, beam and trail components by name.
#include "movers/MoverComponents.h"

#include "engine/ComponentRegistry.h"
#include "movers/BelkiPlaneScript.h"
#include "movers/MovableSideScript.h"
#include "movers/MoveBelkaPointScript.h"
#include "movers/MoveBelkaScript.h"
#include "movers/MoveTerminatorScript.h"
#include "movers/MoveTrailSprite.h"
#include "movers/MoveTrails.h"
#include "movers/TrailCollider.h"
#include "movers/TrailCornerRender.h"

void RegisterMoverComponents() {
  auto& registry = engine::ComponentRegistry::Instance();
  registry.Register<MovableSideScript>();
  registry.Register<MoveBelkaScript>();
  registry.Register<MoveBelkaPointScript>();
  registry.Register<MoveTerminatorScript>();
  registry.Register<MoveTrails>();
  registry.Register<MoveTrailSprite>();
  registry.Register<TrailCornerRender>();
  registry.Register<TrailCollider>();
  registry.Register<BelkiPlaneScript>();
}
