// The graphics-device workaround on block materials: on devices whose driver draws instanced
// block pieces wrongly (a graphics device name containing "adreno" and "630", in any case), and
// always in the scene with build index 49, GPU instancing is switched off on the shared materials
// of the blocks' mini-block and edge pieces. The level controller applies it when created.
//
// Materials are shared: switching one off changes every renderer that draws with it.
#pragma once

#include "engine/Node.h"

#include <string_view>
#include <vector>

// Whether the workaround applies for this graphics device name (empty where the platform reports
// none) and the active scene's build index.
bool NeedsInstancingWorkaround(std::string_view graphicsDeviceName, int activeBuildIndex);

// Switches instancing off on the shared material of the mesh renderer on `node`; nothing when
// the node is nullptr or has no renderer or material.
void SwitchInstancingOff(engine::Node* node);

// For each block node in order: the first node carrying a T, the block's node first and then its
// active descendants depth-first, has instancing switched off on its renderer's shared material.
template <class T>
void SwitchInstancingOffOnFirst(const std::vector<engine::Node*>& blocks) {
  for (engine::Node* block : blocks) {
    if (!block) continue;
    if (T* piece = block->GetComponentInChildren<T>()) SwitchInstancingOff(piece->GetNode());
  }
}
