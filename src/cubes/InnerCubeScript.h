// The inner body of a cube: the collider tagged as the inner cube that the collision sweeps and
// the arrows look for. It carries the cube's inner colour index.
#pragma once

#include "engine/Component.h"

class InnerCubeScript : public engine::Component {
  QT_COMPONENT(InnerCubeScript)
 public:
  // Level setting: the node is destroyed on its first frame.
  bool turnInvisible = false;
  // Level setting: 1, 2 or 3 pick the inner-cube material; 0 keeps the scene's.
  int colorIndex = 0;

  void Fields(engine::FieldVisitor& v) override;
  void Start() override;

  int GetColor() const { return colorIndex; }
};
