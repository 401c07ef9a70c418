// Root of a screen overlay: the interface elements below it are laid out in a rectangle the
// size of the screen and drawn over the scene. Canvases with a higher sortingOrder draw on top.
//
// With scaleWithScreenSize the canvas keeps a reference resolution: canvas units are scaled by
// 2^lerp(log2(w / refW), log2(h / refH), matchWidthOrHeight), so 0 follows the width, 1 the height.
#pragma once

#include "engine/Component.h"

namespace engine {

class Canvas final : public Component {
  QT_COMPONENT(Canvas)
 public:
  int sortingOrder = 0;
  bool scaleWithScreenSize = false;
  Vec2 referenceResolution{800.0f, 600.0f};
  float matchWidthOrHeight = 0.0f;

  // "sortingOrder", "scaleWithScreenSize", "referenceResolution", "matchWidthOrHeight".
  void Fields(FieldVisitor& v) override;

  // Screen pixels per canvas unit for a screen of `screenSize` pixels.
  float ScaleFactor(Vec2 screenSize) const;
  // The canvas rectangle's size in canvas units.
  Vec2 CanvasSize(Vec2 screenSize) const { return screenSize / ScaleFactor(screenSize); }
};

}  // namespace engine
