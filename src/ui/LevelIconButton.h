// The face of one level icon on the level-selection screen: shows whether its level is locked,
// open or completed, and hands a press of its button to the level-select root.
//
// Lives on the icon's node next to an engine::LevelIcon (the level it stands for), an
// engine::Button (bound in content to this component's "Press" action) and the tile's Image.
// Below it: a Text "Number" (the level's number), an Image "Lock" and an Image "Check".
#pragma once

#include "engine/Component.h"

namespace engine {
class LevelIcon;
}

class LevelIconButton : public engine::Component {
  QT_COMPONENT(LevelIconButton)
 public:
  // How an icon looks: its level cannot be played yet, is the one to play, or was solved.
  enum class Look { Locked, Open, Completed };

  // Colours of the tile and of the number for each look (scene settings).
  engine::Color lockedColor{0.22f, 0.25f, 0.34f, 1.0f};
  engine::Color openColor{1.0f, 0.72f, 0.30f, 1.0f};
  engine::Color completedColor{0.24f, 0.74f, 0.62f, 1.0f};
  engine::Color lockedTextColor{0.50f, 0.55f, 0.68f, 1.0f};
  engine::Color openTextColor{0.13f, 0.10f, 0.16f, 1.0f};
  engine::Color completedTextColor{1.0f, 1.0f, 1.0f, 1.0f};

  void Fields(engine::FieldVisitor& v) override;
  void OnEnable() override { ApplyLook(); }
  // After the icon refreshed its flags in its own per-frame step.
  void LateUpdate() override { ApplyLook(); }

  // The look of the icon's level as the level list has it now.
  Look CurrentLook() const;
  // Colours the tile and the number, shows the lock or the check, and lets the button take
  // presses only when the level is not locked.
  void ApplyLook();

  // The button's action: the level-select root's HandleLevelLoad with this icon. A locked icon
  // or a screen without a level-select root ignores it.
  void Press();

 private:
  engine::LevelIcon* Icon() const;
};
