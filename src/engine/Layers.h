// The 32 layers a node can be on, their names, and the bit masks that select layers.
//
// A node's layer is an index 0..31 (Node::Layer). A mask has bit i set for layer i. Ray casts
// take a mask; kDefaultRaycastLayers is every layer but "Ignore Raycast", kAllLayers is -1.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class LayerMask {
 public:
  static constexpr int kLayerCount = 32;

  // The named layers. The rest are unnamed ("") and usable by index.
  static constexpr int kDefault = 0;          // "Default"
  static constexpr int kIgnoreRaycast = 2;    // "Ignore Raycast"
  static constexpr int kColliderBase = 8;     // "ColliderBase"
  static constexpr int kArrowsHelper = 9;     // "ArrowsHelper"

  static constexpr int kAllLayers = -1;
  static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycast);

  // Layer index of a name (exact, case-sensitive), or -1 when no layer has that name.
  static int NameToLayer(std::string_view name);
  // Name of a layer, "" for an unnamed layer or an index outside 0..31.
  static const std::string& LayerToName(int layer);
  // Mask with the bits of the named layers; names no layer has add nothing.
  static int GetMask(std::initializer_list<std::string_view> names);
  static int GetMask(const std::vector<std::string>& names);
  // Bit of one layer (0 for an index outside 0..31).
  static constexpr int Bit(int layer) {
    return (layer >= 0 && layer < kLayerCount) ? static_cast<int>(1u << static_cast<unsigned>(layer)) : 0;
  }
  // True when the layer's bit is in the mask.
  static constexpr bool Contains(int mask, int layer) { return (mask & Bit(layer)) != 0; }
};

}  // namespace engine
