// The graphics-device workaround on block materials.
#include "blocks/InstancingWorkaround.h"

#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {
constexpr std::string_view kDeviceFamily = "adreno";
constexpr std::string_view kDeviceModel = "630";
constexpr int kAlwaysInBuildIndex = 49;
}  // namespace

bool NeedsInstancingWorkaround(std::string_view graphicsDeviceName, int activeBuildIndex) {
  std::string name(graphicsDeviceName);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool device = name.find(kDeviceFamily) != std::string::npos && name.find(kDeviceModel) != std::string::npos;
  return device || activeBuildIndex == kAlwaysInBuildIndex;
}

void SwitchInstancingOff(engine::Node* node) {
  engine::MeshRenderer* renderer = node ? node->GetComponent<engine::MeshRenderer>() : nullptr;
  if (!renderer) return;
  if (auto material = renderer->sharedMaterial()) material->enableInstancing = false;
}
