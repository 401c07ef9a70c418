// The swaying point light.
#include "presentation/MovingPointLightScript.h"

#include "engine/Node.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/render/Light.h"

void MovingPointLightScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "intensity", intensity);
  engine::Field(v, "blockAnimation", blockAnimation);
  engine::Field(v, "light", light);
  engine::Field(v, "dontAnimate", dontAnimate);
}

void MovingPointLightScript::Awake() { RecordIntensity(); }

void MovingPointLightScript::RecordIntensity() {
  if (recorded_) return;
  recorded_ = true;
  light = GetComponent<engine::Light>();
  if (engine::Light* l = light.Get()) intensity = l->intensity;
}

void MovingPointLightScript::StartAnimation(bool forceStart) {
  if (dontAnimate || (blockAnimation && !forceStart)) return;
  blockAnimation = false;
  engine::World& world = *GetWorld();
  engine::Node* self = GetNode();
  world.Tweens().Kill(self);
  engine::Handle<engine::Node> h(self);
  // A punch rises to start + punch and swings back to the start; with no vibrato it is one
  // slow swing out and back, restarted for ever.
  world.Tweens()
      .Punch([h] { return h ? h->Position() : engine::Vec3(0.0f); },
             [h](engine::Vec3 p) {
               if (h) h->SetPosition(p);
             },
             self->Position() * kSwayFactor, kSwayPeriod, 0, 1.0f, self)
      .SetLoops(-1);
}

void MovingPointLightScript::KillTween() { GetWorld()->Tweens().Kill(GetNode()); }

void MovingPointLightScript::KillAndBlockTween() {
  KillTween();
  blockAnimation = true;
}

void MovingPointLightScript::TurnOn() {
  if (engine::Light* l = light.Get()) l->renderMode = engine::LightRenderMode::ForcePixel;
}

void MovingPointLightScript::TurnOff() {
  if (engine::Light* l = light.Get()) l->renderMode = engine::LightRenderMode::ForceVertex;
}
