// Light fields.
#include "engine/render/Light.h"

namespace engine {

void Light::Fields(FieldVisitor& v) {
  Field(v, "type", type);
  Field(v, "color", color);
  Field(v, "intensity", intensity);
  Field(v, "range", range);
  Field(v, "spotAngle", spotAngle);
  Field(v, "renderMode", renderMode);
  Field(v, "shadows", shadows);
  Field(v, "shadowStrength", shadowStrength);
}

}  // namespace engine
