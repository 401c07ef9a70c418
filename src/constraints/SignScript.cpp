// The sign of a pair connector: emission colours, highlight and the beam shimmer.
#include "constraints/SignScript.h"

#include "constraints/SelectedPairSpriteScript.h"
#include "engine/TweenNode.h"
#include "engine/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "flow/ColorConfig.h"
#include "flow/GameRandom.h"
#include "presentation/BeamHolder.h"
#include "presentation/ColorHelper.h"

#include <memory>

namespace {

constexpr engine::Vec3 kBeamConnectedScale{1.0f, 0.5f, 1.0f};

// Ranges of one shimmer step.
constexpr float kLoopXMin = 0.2f, kLoopXMax = 0.8f;
constexpr float kLoopYMin = 0.7f, kLoopYMax = 1.4f;
constexpr float kLoopZMin = 0.7f, kLoopZMax = 1.6f;
constexpr float kLoopTimeMin = 1.0f, kLoopTimeMax = 3.0f;

float Uniform(engine::World& world, float min, float max) {
  return min + (max - min) * world.Service<GameRandom>().Value();
}

// Kills the sprite's fades and fades it to `alpha`.
engine::Tween FadeSprite(engine::TweenService& tweens, engine::SpriteRenderer* sprite, float alpha, float duration) {
  tweens.Kill(sprite);
  engine::Handle<engine::SpriteRenderer> h(sprite);
  return tweens.ToAlpha([h] { return h ? h->color : engine::Color::Clear(); },
                        [h](engine::Color c) {
                          if (h) h->color = c;
                        },
                        alpha, duration, sprite);
}

}  // namespace

void SignScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "meshRenderers", meshRenderers);
  engine::Field(v, "pairType", pairType);
  engine::Field(v, "colorConnected", colorConnected);
  engine::Field(v, "colorDisconnected", colorDisconnected);
  engine::Field(v, "selectedSprite", selectedSprite);
  engine::Field(v, "beamHolder", beamHolder);
  engine::Field(v, "beamSprites", beamSprites);
  engine::Field(v, "isLoopStopped", isLoopStopped);
}

void SignScript::Awake() {
  engine::Node* self = GetNode();
  meshRenderers.clear();
  for (engine::MeshRenderer* r : self->GetComponentsInChildren<engine::MeshRenderer>()) meshRenderers.emplace_back(r);

  selectedSprite.Reset();
  if (auto* marker = self->GetComponentInChildren<SelectedPairSpriteScript>()) {
    selectedSprite = marker->GetNode()->GetComponent<engine::SpriteRenderer>();
  }

  beamHolder = self->GetComponentInChildren<BeamHolder>();
  beamSprites.clear();
  if (BeamHolder* beam = beamHolder.Get()) {
    for (engine::SpriteRenderer* s : beam->GetNode()->GetComponentsInChildren<engine::SpriteRenderer>()) {
      beamSprites.emplace_back(s);
    }
  }
}

void SignScript::SetPairType(EPairType type) {
  pairType = type;
  AssignColors();
  SetConnected(false);
}

void SignScript::AssignColors() {
  const char* disconnected = nullptr;
  const char* connected = nullptr;
  switch (pairType) {
    case EPairType::SPHERE:
      disconnected = ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_SPHERE;
      connected = ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_SPHERE;
      break;
    case EPairType::CUBE:
      disconnected = ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_CUBE;
      connected = ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_CUBE;
      break;
    case EPairType::TRIANGLE:
      disconnected = ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_TRIANGLE;
      connected = ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_TRIANGLE;
      break;
    case EPairType::PLUS:
      disconnected = ColorConfig::PAIR_CONNECTOR_INNER_DISCONNECTED_EMISSION_PLUS;
      connected = ColorConfig::PAIR_CONNECTOR_INNER_CONNECTED_EMISSION_PLUS;
      break;
    case EPairType::NONE:
      return;
  }
  colorDisconnected = ColorHelper::hexToColor(disconnected);
  colorConnected = ColorHelper::hexToColor(connected);
}

void SignScript::SetConnected(bool state) {
  engine::World& world = *GetWorld();
  engine::TweenService& tweens = world.Tweens();

  const engine::Color emission = state ? colorConnected : colorDisconnected;
  for (auto& h : meshRenderers) {
    engine::MeshRenderer* renderer = h.Get();
    if (!renderer) continue;
    std::shared_ptr<engine::Material> material = renderer->material();
    // A material without an emission colour shows no state.
    if (!material || !material->HasColor(engine::kEmissionColorProperty)) continue;
    // Both states kill the running emission tween first, so the last call wins at once.
    tweens.Kill(material.get());
    engine::Handle<engine::Material> m(material.get());
    tweens.To([m] { return m ? m->GetColor(engine::kEmissionColorProperty) : engine::Color::Clear(); },
              [m](engine::Color c) {
                if (m) m->SetColor(engine::kEmissionColorProperty, c);
              },
              emission, kEmissionTime, material.get());
  }

  if (engine::SpriteRenderer* highlight = selectedSprite.Get()) {
    FadeSprite(tweens, highlight, state ? kHighlightAlpha : 0.0f, kHighlightTime);
  }

  BeamHolder* beam = beamHolder.Get();
  if (!beam) return;
  engine::Node* beamNode = beam->GetNode();
  // The shimmer targets the beam node too, so this also stops it where it is.
  tweens.Kill(beamNode);

  if (state) {
    const float delay = Uniform(world, kBeamDelayMin, kBeamDelayMax);
    engine::Handle<SignScript> self(this);
    engine::TweenLocalScale(tweens, beamNode, kBeamConnectedScale, kBeamGrowTime)
        .SetEase(engine::Ease::OutBack)
        .SetDelay(delay)
        .OnComplete([self] {
          if (self) self->LoopBeam();
        });
    for (auto& s : beamSprites) {
      if (s) FadeSprite(tweens, s.Get(), kBeamSpriteAlpha, kBeamSpriteTime).SetDelay(delay);
    }
    return;
  }

  loopTween.Kill(false);
  loopTween = {};
  engine::TweenLocalScale(tweens, beamNode, engine::vec3::zero, kBeamCloseTime).SetEase(engine::Ease::InBack);
  for (auto& s : beamSprites) {
    if (s) FadeSprite(tweens, s.Get(), 0.0f, kBeamSpriteTime);
  }
}

void SignScript::LoopBeam() {
  BeamHolder* beam = beamHolder.Get();
  if (!beam || isLoopStopped) return;
  engine::World& world = *GetWorld();
  const engine::Vec3 target{Uniform(world, kLoopXMin, kLoopXMax), Uniform(world, kLoopYMin, kLoopYMax),
                            Uniform(world, kLoopZMin, kLoopZMax)};
  const float duration = Uniform(world, kLoopTimeMin, kLoopTimeMax);
  engine::Handle<SignScript> self(this);
  loopTween = engine::TweenLocalScale(world.Tweens(), beam->GetNode(), target, duration)
                  .SetEase(engine::Ease::Linear)
                  .OnComplete([self] {
                    if (self) self->LoopBeam();
                  });
}

void SignScript::KillLoop() {
  // Stopped before completing: the completion of the running step would otherwise start the
  // next one, and the beam would shimmer on through the level's finish.
  isLoopStopped = true;
  loopTween.Kill(true);
  loopTween = {};
}
