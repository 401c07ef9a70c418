// The level's ripple sprites, started together.
#include "presentation/RipplesContainer.h"

#include "engine/World.h"
#include "presentation/RippleScript.h"

engine::Handle<RipplesContainer> RipplesContainer::instance;

void RipplesContainer::Fields(engine::FieldVisitor& v) { engine::Field(v, "ripples", ripples); }

void RipplesContainer::Awake() {
  ripples.clear();
  for (RippleScript* r : GetNode()->GetComponentsInChildren<RippleScript>()) ripples.emplace_back(r);
}

RipplesContainer* RipplesContainer::Get() {
  engine::World* world = engine::World::Current();
  if (!world) return nullptr;
  if (!instance || instance->GetWorld() != world) instance = world->FindObjectOfType<RipplesContainer>();
  return instance.Get();
}

void RipplesContainer::StartShockwave(bool isDeny) {
  for (const auto& h : ripples) {
    if (RippleScript* r = h.Get()) r->StartShockwave(isDeny);
  }
}
