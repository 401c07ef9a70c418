// Text label fields.
#include "engine/render/Text.h"

namespace engine {

void Text::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  Field(v, "text", text);
  AssetField(v, "font", font, "font");
  Field(v, "fontSize", fontSize);
  Field(v, "alignment", alignment);
}

}  // namespace engine
