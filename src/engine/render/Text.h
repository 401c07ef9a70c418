// A text label laid out in its UiRect, in a colour with alpha.
#pragma once

#include "engine/render/Graphic.h"

#include <span>
#include <string>

namespace engine {

// Where the text sits in its rectangle.
enum class TextAlignment {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

template <>
struct EnumTraits<TextAlignment> {
  static std::span<const EnumEntry> Entries() {
    static constexpr EnumEntry k[] = {{0, "UpperLeft"},  {1, "UpperCenter"},  {2, "UpperRight"},
                                      {3, "MiddleLeft"}, {4, "MiddleCenter"}, {5, "MiddleRight"},
                                      {6, "LowerLeft"},  {7, "LowerCenter"},  {8, "LowerRight"}};
    return k;
  }
};

class Text final : public Graphic {
  QT_COMPONENT(Text)
 public:
  std::string text;
  // Font by resource name; empty: the renderer's default font.
  AssetRef font;
  // Canvas units.
  int fontSize = 14;
  TextAlignment alignment = TextAlignment::UpperLeft;

  // "color", "raycastTarget", "text", "font", "fontSize", "alignment".
  void Fields(FieldVisitor& v) override;
};

}  // namespace engine
