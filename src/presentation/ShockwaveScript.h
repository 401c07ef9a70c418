// A single shockwave sprite that swells once and snaps back. Not started by the game itself; a
// scene may start it. Reached through Get().
#pragma once

#include "engine/Component.h"

class ShockwaveScript : public engine::Component {
  QT_COMPONENT(ShockwaveScript)
 public:
  // The ShockwaveScript of the loaded scenes (cached; found again once the cached one is
  // destroyed), or nullptr when there is none.
  static ShockwaveScript* Get();

  // Tweens the node's local scale to (50, 50, 0) over 1 s, then OnSchockwaveComplete.
  void StartShockwave();
  // Sets the local scale back to (1, 1, 1).
  void OnSchockwaveComplete();

  // Cache of Get().
  static engine::Handle<ShockwaveScript> instance;
};
