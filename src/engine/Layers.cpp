// Layer names and masks.
#include "engine/Layers.h"

#include <array>

namespace engine {

namespace {

const std::array<std::string, LayerMask::kLayerCount>& Names() {
  static const std::array<std::string, LayerMask::kLayerCount> names = [] {
    std::array<std::string, LayerMask::kLayerCount> n{};
    n[LayerMask::kDefault] = "Default";
    n[LayerMask::kIgnoreRaycast] = "Ignore Raycast";
    n[LayerMask::kColliderBase] = "ColliderBase";
    n[LayerMask::kArrowsHelper] = "ArrowsHelper";
    return n;
  }();
  return names;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  const auto& names = Names();
  for (int i = 0; i < kLayerCount; ++i) {
    if (names[i] == name) return i;
  }
  return -1;
}

const std::string& LayerMask::LayerToName(int layer) {
  static const std::string none;
  if (layer < 0 || layer >= kLayerCount) return none;
  return Names()[layer];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  int mask = 0;
  for (std::string_view n : names) mask |= Bit(NameToLayer(n));
  return mask;
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
  int mask = 0;
  for (const auto& n : names) mask |= Bit(NameToLayer(n));
  return mask;
}

}  // namespace engine
