// The rotation-arrows group: a small tree of arrows and highlight sprites copied from the level's
// template while a side is pressed. Shown, it measures how far the cube structure reaches around
// it and places each arrow beyond it; hidden, it fades everything out and destroys its own node
// after a quarter of a second.
//
// Template layout: this component on the root; each arrow (ArrowHelperScript) on a node whose
// parent is a holder node directly below the root; sprites (ArrowSpriteHelper) anywhere below.
#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"

#include <utility>
#include <vector>

class ArrowHelperScript;
class ArrowSpriteHelper;
class SideScript;

// Directions paired with the extent of the structure along them, in the order measured.
using DirectionDistances = std::vector<std::pair<engine::Vec3, float>>;

class ArrowsHelperGroup : public engine::Component {
  QT_COMPONENT(ArrowsHelperGroup)
 public:
  // --- fields ---
  // Collected from the group's descendants on first use.
  std::vector<engine::Handle<ArrowHelperScript>> arrows;
  std::vector<engine::Handle<ArrowSpriteHelper>> spriteHelpers;
  // The side whose press created the group, or empty (the warm-up copy of the level start).
  engine::Handle<SideScript> originalClickedSide;

  void Fields(engine::FieldVisitor& v) override;

  // Shows (true) or hides (false) every arrow; hiding also fades out every sprite below the
  // group and destroys the group's node 0.25 s later. scaleRatio has no effect.
  void ShowArrows(bool state, float scaleRatio);
  // The extent of the structure along the group's forward axis, its negation, its up axis and
  // its negation, in that order.
  DirectionDistances FindEdges();
  // The farthest inner-cube hit of a 100-unit ray from one unit behind the group (along -x) in
  // direction dir, on the default layers; 0 when none.
  float LookForEdgeInDirection(engine::Vec3 dir);

 private:
  void CollectParts();
  engine::Routine DestroyAfterCO(float seconds);
  bool collected_ = false;
  bool destroyScheduled_ = false;
};
