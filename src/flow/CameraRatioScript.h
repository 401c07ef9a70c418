// Widens the camera on screens narrower than 16:9 (phones held tall, tablets): the orthographic
// size grows so that the visible width stays that of a 16:9 screen; wider screens keep the size
// the scene gives. Put it on the camera's node.
#pragma once

#include "engine/Component.h"

namespace engine {
class Camera;
}

class CameraRatioScript final : public engine::Component {
  QT_COMPONENT(CameraRatioScript)
 public:
  // The width-to-height ratio every level is laid out for, and the one ToggleIPhoneX widens to.
  static constexpr float kDesignAspect = 16.0f / 9.0f;
  static constexpr float kIPhoneXAspect = 19.5f / 9.0f;
  static constexpr const char* kIPhoneXOnLogLine = "aaa";
  static constexpr const char* kIPhoneXOffLogLine = "bbb";

  bool isIphoneX = false;
  // Screen size in pixels and the camera's orthographic size, as on the first frame.
  float initWidth = 0.0f;
  float initHeight = 0.0f;
  float initOrtoSize = 0.0f;
  // The widened size (0 until a widening happened).
  float regularOrtoSize = 0.0f;

  // The last camera ratio script created, or nullptr once it is gone.
  static CameraRatioScript* Get();

  // "isIphoneX", "initWidth", "initHeight", "initOrtoSize", "regularOrtoSize".
  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;
  // Records the screen and the size, and widens the camera on a screen narrower than 16:9. A
  // screen with no width or no height leaves the camera alone.
  void Start() override;

  // Flips isIphoneX; turning it on widens the camera to a 19.5:9 width on narrower screens.
  // Nothing in the game calls it.
  void ToggleIPhoneX();

  // The orthographic size that keeps the width of `targetAspect` on a width x height screen, or
  // `size` itself when the screen is at least that wide or has no width or no height.
  static float WidenedSize(float size, float width, float height, float targetAspect);

 private:
  static engine::Handle<CameraRatioScript> instance;
  engine::Camera* OwnCamera() const;
};
