// The camera's widening for screens narrower than 16:9.
#include "flow/CameraRatioScript.h"

#include "engine/Camera.h"
#include "engine/Node.h"
#include "engine/World.h"

// Start records the screen and the camera's scene size, and both widenings are computed from those
// recorded values through WidenedSize, so a later toggle does not build on an already widened
// size.
engine::Handle<CameraRatioScript> CameraRatioScript::instance;

void CameraRatioScript::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "isIphoneX", isIphoneX);
  engine::Field(v, "initWidth", initWidth);
  engine::Field(v, "initHeight", initHeight);
  engine::Field(v, "initOrtoSize", initOrtoSize);
  engine::Field(v, "regularOrtoSize", regularOrtoSize);
}

CameraRatioScript* CameraRatioScript::Get() { return instance.Get(); }

void CameraRatioScript::Awake() { instance = this; }

engine::Camera* CameraRatioScript::OwnCamera() const { return GetNode()->GetComponent<engine::Camera>(); }

float CameraRatioScript::WidenedSize(float size, float width, float height, float targetAspect) {
  // A screen without a width or a height (a window being set up, a broken report) has no ratio:
  // dividing by it would give an infinite or zero size.
  if (!(width > 0.0f) || !(height > 0.0f)) return size;
  const float aspect = width / height;
  if (aspect / targetAspect >= 1.0f) return size;
  // Example: 1024 x 768 has aspect 1.333, so a size of 5 becomes 1.778 / 1.333 * 5 = 6.67 and the
  // visible width stays 17.78 units.
  return targetAspect / aspect * size;
}

void CameraRatioScript::Start() {
  const auto& screen = GetWorld()->Service<engine::Screen>();
  initWidth = static_cast<float>(screen.width);
  initHeight = static_cast<float>(screen.height);
  engine::Camera* cam = OwnCamera();
  if (!cam) return;
  initOrtoSize = cam->orthographicSize;
  const float widened = WidenedSize(initOrtoSize, initWidth, initHeight, kDesignAspect);
  // WidenedSize returns its argument untouched when nothing has to grow, so the exact float
  // comparison is reliable here.
  if (widened != initOrtoSize) {
    cam->orthographicSize = widened;
    regularOrtoSize = widened;
  }
}

void CameraRatioScript::ToggleIPhoneX() {
  isIphoneX = !isIphoneX;
  if (!isIphoneX) {
    GetWorld()->Log(kIPhoneXOffLogLine);
    return;
  }
  const float widened = WidenedSize(initOrtoSize, initWidth, initHeight, kIPhoneXAspect);
  // Also taken when Start found no camera: the recorded size is then 0 and widens to 0.
  if (widened == initOrtoSize) return;
  if (engine::Camera* cam = OwnCamera()) cam->orthographicSize = widened;
  GetWorld()->Log(kIPhoneXOnLogLine);
}
