// Interface element colour and ray switch.
#include "engine/render/Graphic.h"

namespace engine {

void Graphic::Fields(FieldVisitor& v) {
  Field(v, "color", color);
  Field(v, "raycastTarget", raycastTarget);
}

}  // namespace engine
