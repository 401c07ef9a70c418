// The HUD's level-number label: the Text on its node shows a level's number. It turns fully
// transparent on its first frame, and nothing in the game shows it.
#pragma once

#include "engine/Component.h"

namespace engine {
class Text;
}

class LevelNumberScript final : public engine::Component {
  QT_COMPONENT(LevelNumberScript)
 public:
  void Start() override;

  // Alpha 1 / 0 over kFadeTime seconds.
  void FadeIn();
  void FadeOut();
  // Writes the active scene's build index plus levelAddition, wrapping around: -1 in the scene
  // with build index 1 writes (scene count - 1), +1 in the last scene writes "1".
  void SetLevelNumber(int levelAddition);

  static constexpr float kFadeTime = 0.2f;

 private:
  engine::Text* Label() const;
  void FadeTo(float alpha);
};
