// The full-version link of the HUD's menu: its operations do nothing on these platforms.
#pragma once

#include "engine/Component.h"

class FullVersionLink final : public engine::Component {
  QT_COMPONENT(FullVersionLink)
 public:
  void FadeIn() {}
  void FadeOut() {}
  void Open() {}
};
