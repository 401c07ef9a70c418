// Interface element layout fields.
#include "engine/render/UiRect.h"

namespace engine {

void UiRect::Fields(FieldVisitor& v) {
  Field(v, "anchorMin", anchorMin);
  Field(v, "anchorMax", anchorMax);
  Field(v, "pivot", pivot);
  Field(v, "anchoredPosition", anchoredPosition);
  Field(v, "sizeDelta", sizeDelta);
}

}  // namespace engine
