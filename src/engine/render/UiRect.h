// Layout of an interface element inside its parent element's rectangle, in canvas units
// (pixels divided by the canvas's scale factor), measured from the bottom-left.
//
// The anchors are fractions of the parent rectangle; the element's size is the anchored span
// plus sizeDelta, and its pivot sits at anchoredPosition from the point between the anchors
// chosen by the pivot. With both anchors at the parent's centre, sizeDelta is simply the size
// and anchoredPosition the pivot's offset from the parent's centre.
#pragma once

#include "engine/Component.h"

namespace engine {

class UiRect final : public Component {
  QT_COMPONENT(UiRect)
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0.0f, 0.0f};
  Vec2 sizeDelta{100.0f, 100.0f};

  // "anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta".
  void Fields(FieldVisitor& v) override;

  // Size of the element in a parent of size `parentSize`.
  Vec2 SizeIn(Vec2 parentSize) const { return (anchorMax - anchorMin) * parentSize + sizeDelta; }
  // The pivot's place in the parent, from the parent rectangle's bottom-left corner.
  Vec2 PivotIn(Vec2 parentSize) const {
    Vec2 lo = anchorMin * parentSize;
    Vec2 hi = anchorMax * parentSize;
    return lo + (hi - lo) * pivot + anchoredPosition;
  }
};

}  // namespace engine
