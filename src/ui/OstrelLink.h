// A publisher link of the HUD's menu (publisher edition). It stays hidden, and its press opens
// nothing on these platforms: it writes kOpenLogLine instead.
#pragma once

#include "engine/Component.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

class OstrelLink final : public engine::Component {
  QT_COMPONENT(OstrelLink)
 public:
  static constexpr const char* kOpenLogLine = "OstrelLink: no publisher link on this platform";

  // Level setting: the link is the publisher's logo (its button stays interactable).
  bool isOstrelLogo = false;
  // The button control on this node and the image on the descendant marked InnerImageScript
  // (empty when there is none).
  engine::Handle<engine::Button> button;
  engine::Handle<engine::Image> image;

  // "isOstrelLogo", "button", "image".
  void Fields(engine::FieldVisitor& v) override;
  // Finds the image and the control; unless isOstrelLogo the button becomes non-interactable;
  // the image goes transparent at once; then its own node is switched off.
  void Awake() override;

  // Called by the menu in the publisher edition; the links never show.
  void FadeIn() {}
  void FadeOut() {}
  // The press: logs kOpenLogLine.
  void Open();
};
