// The level's ripples: starts every ripple sprite below it at once. One per level, reached
// through Get().
#pragma once

#include "engine/Component.h"

#include <vector>

class RippleScript;

class RipplesContainer : public engine::Component {
  QT_COMPONENT(RipplesContainer)
 public:
  // The ripples on this node and below, collected when created.
  std::vector<engine::Handle<RippleScript>> ripples;

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;

  // The RipplesContainer of the loaded scenes (cached; found again once the cached one is
  // destroyed), or nullptr when there is none.
  static RipplesContainer* Get();

  // StartShockwave(isDeny) on every ripple: false when a block starts its move onto a side,
  // true when a block group's drop is refused.
  void StartShockwave(bool isDeny);

  // Cache of Get().
  static engine::Handle<RipplesContainer> instance;
};
