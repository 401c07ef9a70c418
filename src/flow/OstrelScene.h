// The publisher splash scene (build index 2, publisher edition): the publisher's logo fades in,
// grows slowly and fades out, then the boot scene loads.
#pragma once

#include "engine/Component.h"

namespace engine {
class SpriteRenderer;
}

class OstrelScene final : public engine::Component {
  QT_COMPONENT(OstrelScene)
 public:
  static constexpr int kBootBuildIndex = 1;
  static constexpr float kFadeInTime = 0.5f;
  static constexpr float kGrowTime = 4.0f;
  static constexpr float kGrowScale = 1.07f;
  static constexpr float kFadeOutTime = 0.5f;

  // Scene setting: the publisher's logo.
  engine::Handle<engine::SpriteRenderer> ostrelLogo;

  // "ostrelLogo".
  void Fields(engine::FieldVisitor& v) override;
  // Plays the splash sequence; its end calls Load().
  void Start() override;

  // Loads the boot scene.
  void Load();
  // For a video player of the scene to call when its video ends (scene content): loads the boot
  // scene. These platforms play no video, so nothing calls it here.
  void EndReached();
};
