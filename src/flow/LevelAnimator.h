// The level animator stages a level's appearance and disappearance. When the level is created it
// hides the cubes, block groups and movable beams and darkens the lights; on the level's first
// frame (asked by the level controller) it fades the lights up and grows the pieces in one after
// another, the movable beams first; when the level is solved it stretches and closes the sign
// beams, shrinks and spins the cubes out one after another, shrinks the movable beams, fades the
// lights out and asks for the next level. While either sequence runs, isAnimatingLevel is true
// and touches are ignored.
//
// In the studio logo scene (isLogoScene) it hides nothing and only plays the finish, which ends by
// loading the boot scene, or the publisher splash in the publisher edition.
//
// Times are game seconds; every tween here uses the default ease (quadratic-out) unless named.
#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/Tween.h"

#include <vector>

class KostkaScript;
class NadKlocekScript;
class MoveBelkaScript;
class BeamHolder;
class DirectionalLightMain;
class MovingPointLightScript;
class CollidersBaseScript;

class LevelAnimator : public engine::Component {
  QT_COMPONENT(LevelAnimator)
 public:
  // --- fields, in declaration order ---
  // Level setting: the cubes to animate; when empty, every cube of the loaded scenes (taken when
  // created, not in the logo scene).
  std::vector<engine::Handle<KostkaScript>> kostkas;
  // Level setting: the block groups to animate; when empty, every block group.
  std::vector<engine::Handle<NadKlocekScript>> klocki;
  // The beams the movable sides slide along, every one of the loaded scenes (taken when created):
  // hidden when created, the first to grow in the start and shrunk after the cubes in the finish.
  std::vector<engine::Handle<MoveBelkaScript>> moveBelkas;
  // Level setting: when not empty, the order in which cubes and block groups grow (each node
  // carries a cube or a block group), and the cubes the finish takes out; kostkas and klocki
  // are then not used by either sequence.
  std::vector<engine::Handle<engine::Node>> animables;
  // The beams of the pair-connector signs, stretched and closed by the finish.
  std::vector<engine::Handle<BeamHolder>> beamHolders;
  engine::Handle<DirectionalLightMain> lightMain;
  engine::Handle<MovingPointLightScript> lightPoint;
  // The collider layouts: kept switched off except for a moment after the start sequence.
  std::vector<engine::Handle<CollidersBaseScript>> collidersBases;
  // Seconds between two pieces.
  float delayDelta = 0.1f;
  // Level settings: delayDelta becomes 0.05 / 0.01 (the second wins).
  bool speedUpAnimation = false;
  bool superSpeedUpAnimation = false;
  // The growth tweens of the start sequence still running (only counted).
  std::vector<engine::Tween> tweens;
  bool isAnimatingLevel = false;
  // Level settings: the studio logo scene; the closing level, which ends by showing the studio
  // logo instead of loading the next level.
  bool isLogoScene = false;
  bool isThanksForPlayingLevel = false;

  // Fixed numbers of the sequences.
  static constexpr float kBackOvershoot = 2.0f;
  static constexpr float kLightsFadeIn = 0.7f;
  static constexpr float kGrowTime = 0.4f;
  // Block groups and movable beams are hidden at this scale on every axis.
  static constexpr float kHiddenGroupScale = 0.001f;
  static constexpr float kCubeOutTime = 0.4f;
  static constexpr float kMoveBelkaOutTime = 0.4f;
  static constexpr float kOneSideSpinTime = 0.3f;
  static constexpr float kLightsOutWait = 0.6f;
  static constexpr float kLightsOutTime = 0.8f;
  static constexpr float kPointLightOutDelay = 0.3f;
  static constexpr float kBeamCloseTime = 1.0f;

  void Fields(engine::FieldVisitor& v) override;
  // Creation: the overshoot of back eases, the lights, layouts, movable beams and sign beams;
  // outside the logo scene the layouts go off, the lights dark and the pieces hidden.
  void Awake() override;

  // The level animator of the loaded scenes (cached), or nullptr.
  static LevelAnimator* Get();
  static engine::Handle<LevelAnimator> instance;

  bool IsAnimatingLevel() const { return isAnimatingLevel; }
  void SetIsAnimatingLevel(bool state) { isAnimatingLevel = state; }

  // The start sequence (the level controller's first frame): lights up over 0.7 s, then the
  // movable beams grow delayDelta / 2 apart and the pieces after them delayDelta apart; the level
  // becomes playable when the last growth of a cube or block group ends.
  void AnimateLevelStart();
  // The finish sequence: sign beams stretch and close, cubes leave in reverse order, the movable
  // beams shrink after the last cube starts, the lights fade and then NextLevel() (not in the
  // closing level, which shows the studio logo instead).
  void AnimateLevelFinish();
  // The stagger the finish accumulates before its last piece starts: beams x delayDelta / 1.5
  // plus delayDelta per cube that takes part.
  float GetAnimationOutDelay() const;
  // Logo scene: loads the publisher splash (build index 2) when a publisher persister exists,
  // else the boot scene (build index 1). Elsewhere: the level controller's NextLevel().
  void NextLevel();
  // The beam's scale to zero over 1 s, back-in.
  void CloseBeam(BeamHolder* beam);
  // The cube-blink effect under `node`, starting delay + 0.3 s from now.
  void OnScaleOut(engine::Node* node, float delay);
  // One growth tween of the start sequence ended.
  void OnAnimateInComplete();

  // Timed routines of the sequences.
  engine::Routine LightsOut(float delay);
  engine::Routine ShowKostkasAndKlocki(float delay);
  // Waits `delay` seconds, then puts a copy of `templateNode` at world `position`.
  engine::Routine InstantiateParticleCO(engine::Vec3 position, engine::Handle<engine::Node> templateNode, float delay);

  // Single-piece helpers (nothing in the game calls them).
  void AnimateToFinishScaleKostka(KostkaScript* kostka);
  void AnimateToOriginalScaleKostka(KostkaScript* kostka);
  void AnimateToOriginalScaleKlocek(NadKlocekScript* klocek);

  // A cube takes part in the sequences when it has no parent cube or heads a family.
  static bool TakesPart(const KostkaScript& kostka);
  // The node the sequences scale and spin for a cube that takes part: its own node, or its rotator
  // node for a family head that collects its members there.
  static engine::Node* AnimatedNode(const KostkaScript& kostka);
  // The scale AnimatedNode grows back to.
  static engine::Vec3 FullScale(const KostkaScript& kostka);

 private:
  // The cubes the sequences take, in order: the cube entries of animables, else kostkas.
  std::vector<KostkaScript*> SequenceCubes() const;
  // Tweens the intensity of `light` (the Light on a marker's node) to `end`.
  engine::Tween FadeLight(engine::Node* lightNode, float end, float duration);
  engine::Tween Grow(engine::Node* node, engine::Vec3 scale, float delay);
  // Switches every collider layout's node on or off.
  void SetCollidersActive(bool active);

  // Each piece hidden when created (cubes, block groups, movable beams), with the scales it was
  // authored with. Pieces created after the animator would record the hidden scale as their own, and a cube learns only when created
  // that it belongs to a family head or hangs on another cube; the start sequence sets both right.
  struct HiddenPiece {
    engine::Handle<engine::Component> piece;
    engine::Vec3 authored{1, 1, 1};  // the piece's own node
    engine::Handle<engine::Node> hiddenNode;
    engine::Vec3 hiddenNodeAuthored{1, 1, 1};
  };
  std::vector<HiddenPiece> hidden_;
};
