// Corner streak: switched on and off by the corner's triggers.
#include "movers/TrailCornerRender.h"

#include "engine/render/TrailRenderer.h"

void TrailCornerRender::Fields(engine::FieldVisitor& v) { engine::Field(v, "trailRenderer", trailRenderer); }

void TrailCornerRender::Start() { trailRenderer = GetComponent<engine::TrailRenderer>(); }

void TrailCornerRender::TurnTrailRenderer(bool turnOn) {
  engine::TrailRenderer* trail = trailRenderer.Get();
  // Triggers may fire before this component's first frame.
  if (!trail) trail = GetComponent<engine::TrailRenderer>();
  if (!trail) return;
  if (turnOn && !trail->Enabled()) trail->Clear();
  trail->SetEnabled(turnOn);
}
