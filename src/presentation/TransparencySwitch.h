// On its first frame, draws its node's subtree with the level's see-through material.
#pragma once

#include "engine/Component.h"

class TransparencySwitch : public engine::Component {
  QT_COMPONENT(TransparencySwitch)
 public:
  // The see-through material (set per level).
  engine::AssetRef transparentMat;

  void Fields(engine::FieldVisitor& v) override;
  // Every active renderer on this node and below takes transparentMat as its material, except
  // renderers on nodes named kKeepOpaqueNodeName. Without a material set nothing changes.
  void Start() override;

  static constexpr const char* kKeepOpaqueNodeName = "InnerCube";
};
