// The full-version link of the HUD's menu. These editions have no full version to sell, so the
// link stays hidden and its press opens nothing: it writes kOpenLogLine instead.
#pragma once

#include "engine/Component.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class FullVersionLink final : public engine::Component {
  QT_COMPONENT(FullVersionLink)
 public:
  static constexpr const char* kOpenLogLine = "FullVersionLink: no store link on this platform";

  // The button control on this node and its text label (on this node or a descendant).
  engine::Handle<engine::Button> button;
  engine::Handle<engine::Text> text;

  // "button", "text".
  void Fields(engine::FieldVisitor& v) override;
  // Finds the control and the label, makes the label transparent and deaf to pointer rays, the
  // button non-interactable, and switches its own node off.
  void Awake() override;

  // Called with the menu's other buttons; the link never shows.
  void FadeIn() {}
  void FadeOut() {}
  // The press: logs kOpenLogLine.
  void Open();
};
