// The single swelling shockwave sprite.
#include "presentation/ShockwaveScript.h"

#include "engine/TweenNode.h"
#include "engine/World.h"

namespace {
constexpr engine::Vec3 kSwellScale{50, 50, 0};
constexpr float kSwellTime = 1.0f;
}  // namespace

engine::Handle<ShockwaveScript> ShockwaveScript::instance;

ShockwaveScript* ShockwaveScript::Get() {
  engine::World* world = engine::World::Current();
  if (!world) return nullptr;
  if (!instance || instance->GetWorld() != world) instance = world->FindObjectOfType<ShockwaveScript>();
  return instance.Get();
}

void ShockwaveScript::StartShockwave() {
  engine::Handle<ShockwaveScript> self(this);
  engine::TweenLocalScale(GetWorld()->Tweens(), GetNode(), kSwellScale, kSwellTime).OnComplete([self] {
    if (self) self->OnSchockwaveComplete();
  });
}

void ShockwaveScript::OnSchockwaveComplete() { GetNode()->SetLocalScale(engine::vec3::one); }
