// A publisher link of the HUD's menu (publisher edition): its operations do nothing here.
#pragma once

#include "engine/Component.h"

class OstrelLink final : public engine::Component {
  QT_COMPONENT(OstrelLink)
 public:
  // Level setting: the link is the publisher's logo.
  bool isOstrelLogo = false;

  void Fields(engine::FieldVisitor& v) override;

  void FadeIn() {}
  void FadeOut() {}
  void Open() {}
};
