// Base of the visible interface elements (images, text labels): a colour with alpha and whether
// the element catches pointer rays (see UiRaycast.h). Alpha fades target the element.
#pragma once

#include "engine/Component.h"

namespace engine {

class Graphic : public Component {
 public:
  Color color = Color::White();
  // Catches pointer rays; an element that does not is only drawn.
  bool raycastTarget = true;

  // "color", "raycastTarget".
  void Fields(FieldVisitor& v) override;

  float Alpha() const { return color.a; }
  void SetAlpha(float a) { color.a = a; }

 protected:
  Graphic() = default;
};

}  // namespace engine
