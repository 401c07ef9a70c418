// In-process level runs: a game host with its own data folder and a scripted pointer.
#include "scenario/LevelRun.h"

#include "flow/LevelAnimator.h"

#include "engine/Input.h"
#include "engine/World.h"

namespace scenario {

namespace {
platform::HostConfig ConfigFor(std::filesystem::path contentRoot, const std::filesystem::path& dataDir) {
  platform::HostConfig c;
  c.contentRoot = contentRoot.empty() ? ContentRoot() : std::move(contentRoot);
  c.dataDir = dataDir;
  c.screenWidth = kScreenWidth;
  c.screenHeight = kScreenHeight;
  return c;
}
}  // namespace

LevelRun::LevelRun(std::filesystem::path contentRoot)
    : data_("qt-level-run-"), host_(ConfigFor(std::move(contentRoot), data_.Path())) {
  input_ = host_.GetWorld().Service<engine::Input>().Scripted();
}

bool LevelRun::Start(const std::string& scene, std::string& error) {
  if (data_.Path().empty()) {
    error = "cannot make a temporary data folder";
    return false;
  }
  return host_.LoadContent(error) && host_.Start(scene, error);
}

void LevelRun::Step(int frames) {
  for (int i = 0; i < frames; ++i) host_.GetWorld().Step(static_cast<float>(kStep));
}

std::optional<engine::Vec2> LevelRun::ViewportOf(const std::string& path) const {
  engine::Vec2 v;
  if (!host_.NodeViewportPoint(path, v)) return std::nullopt;
  return v;
}

void LevelRun::Pointer(bool down, engine::Vec2 viewport) {
  if (input_) input_->SetPointer(down, {viewport.x * kScreenWidth, viewport.y * kScreenHeight});
}

void LevelRun::SetInput(const engine::RawInput& state) {
  if (input_) input_->SetState(state);
}

int LevelRun::StepUntilPlayable(int maxFrames) {
  int frames = 0;
  do {
    Step();
    ++frames;
    const LevelAnimator* animator = host_.GetWorld().FindObjectOfType<LevelAnimator>();
    if (!animator || !animator->IsAnimatingLevel()) break;
  } while (frames < maxFrames);
  return frames;
}

}  // namespace scenario
