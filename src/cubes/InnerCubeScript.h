// The inner body of a cube: the collider tagged as the inner cube that the collision sweeps and
// the arrows look for, and the dark body drawn inside the shell. It carries the cube's inner
// colour index.
//
// The collider stays on this node, a child of the cube node, where the sweeps expect it. The body
// that is drawn is a node below the cube's turning node (`body`), so that it turns with the
// shell and never shows through it mid-turn; it is named "InnerCube" as well, so that a
// see-through level keeps it opaque.
#pragma once

#include "engine/Component.h"

class InnerCubeScript : public engine::Component {
  QT_COMPONENT(InnerCubeScript)
 public:
  // Level setting: the node (and its body) is destroyed on its first frame.
  bool turnInvisible = false;
  // Level setting: 1, 2 or 3 pick the inner-cube material; 0 keeps the scene's.
  int colorIndex = 0;
  // The drawn body, when it lives on another node (the cube prefab's); empty: none of its own.
  engine::Handle<engine::Node> body;

  void Fields(engine::FieldVisitor& v) override;
  void Start() override;

  int GetColor() const { return colorIndex; }
};
