// The sign of a pair connector: its meshes glow in the pair type's connected or disconnected
// emission colour, a highlight sprite fades in while connected, and an optional beam grows and
// then shimmers in an endless chain of random scale tweens. Its connector switches it.
//
// Node layout: the sign node's descendants hold the mesh renderers, one sprite marked by
// SelectedPairSpriteScript (the highlight) and optionally a node marked by BeamHolder with
// sprite renderers under it. All of them are collected when the sign is created.
//
// Emission tweens act on each mesh renderer's own material copy (made on first use), so every
// sign glows on its own. Durations are game seconds.
#pragma once

#include "engine/Component.h"
#include "engine/Tween.h"
#include "flow/Enums.h"

#include <vector>

namespace engine {
class MeshRenderer;
class SpriteRenderer;
}  // namespace engine
class BeamHolder;

class SignScript : public engine::Component {
  QT_COMPONENT(SignScript)
 public:
  // --- fields ---
  // Every mesh renderer on the sign node and below, collected when created.
  std::vector<engine::Handle<engine::MeshRenderer>> meshRenderers;
  // Given by the connector (Init).
  EPairType pairType = EPairType::NONE;
  // Emission colours of the two states; transparent black until a pair type other than NONE
  // assigns them.
  engine::Color colorConnected = engine::Color::Clear();
  engine::Color colorDisconnected = engine::Color::Clear();
  // The highlight: the sprite renderer on the SelectedPairSpriteScript node.
  engine::Handle<engine::SpriteRenderer> selectedSprite;
  // The first beam node below the sign, or empty.
  engine::Handle<BeamHolder> beamHolder;
  // The sprite renderers on the beam node and below.
  std::vector<engine::Handle<engine::SpriteRenderer>> beamSprites;
  // Set by KillLoop: the shimmer never starts again on this sign.
  bool isLoopStopped = false;

  // The running shimmer tween (inactive when none).
  engine::Tween loopTween;

  void Fields(engine::FieldVisitor& v) override;

  // Collects the renderers, the highlight and the beam.
  void Awake() override;

  // Stores the type, assigns its colours and shows the disconnected state.
  void SetPairType(EPairType type);
  // The colours of pairType from ColorConfig; NONE changes nothing.
  void AssignColors();
  // true: emission to colorConnected (0.1 s), highlight to alpha 0.9 (0.3 s), and after a random
  // 0.2 to 0.4 s the beam grows to (1, 0.5, 1) (0.6 s, back-out) and starts shimmering while its
  // sprites fade to 0.5 (0.3 s). false: emission to colorDisconnected, highlight out, shimmer
  // stopped where it is, beam to zero (0.3 s, back-in) and its sprites out.
  void SetConnected(bool state);
  // One shimmer step: the beam's scale to a random (0.2..0.8, 0.7..1.4, 0.7..1.6) over 1 to 3 s,
  // linear; its completion starts the next. Does nothing without a beam or once stopped.
  void LoopBeam();
  // Ends the shimmer for good: the running step jumps to its end and no next step follows (the
  // level's finish calls it on every beam and then takes the beams away itself).
  void KillLoop();

  // Settings of the states.
  static constexpr float kEmissionTime = 0.1f;
  static constexpr float kHighlightTime = 0.3f;
  static constexpr float kHighlightAlpha = 0.9f;
  static constexpr float kBeamDelayMin = 0.2f;
  static constexpr float kBeamDelayMax = 0.4f;
  static constexpr float kBeamGrowTime = 0.6f;
  static constexpr float kBeamCloseTime = 0.3f;
  static constexpr float kBeamSpriteTime = 0.3f;
  static constexpr float kBeamSpriteAlpha = 0.5f;
};
