// Component base: enable switch, routines, lookups.
#include "engine/Component.h"

#include "engine/Assert.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/World.h"

namespace engine {

Component::~Component() = default;

void Component::Fields(FieldVisitor&) {}

World* Component::GetWorld() const { return node_ ? node_->GetWorld() : nullptr; }

void Component::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  if (World* w = GetWorld()) w->ComponentEnabledChanged(*this);
}

bool Component::IsActiveAndEnabled() const { return enabled_ && node_ && node_->ActiveInHierarchy(); }

void Component::StartCoroutine(Routine routine) {
  World* w = GetWorld();
  if (!QT_ASSERT(w != nullptr, "StartCoroutine: the component is on no node of a world")) return;
  if (!QT_ASSERT(node_->ActiveInHierarchy(), "StartCoroutine: the component's node is inactive")) return;
  w->Routines().Start(this, std::move(routine));
}

void Component::StopAllCoroutines() {
  if (World* w = GetWorld()) w->Routines().StopAll(this);
}

}  // namespace engine
