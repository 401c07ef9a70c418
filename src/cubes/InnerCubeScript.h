// The inner body of a cube: its collider, the body drawn inside the shell, its colour index.
//
// The collider, tagged as the inner cube, is on this node, a child of the cube node: the collision
// sweeps and the arrows look for it there. The body that is drawn is a node below the cube's
// turning node (`body`), so that it turns with the faces and never shows through them mid-turn;
// it is named "InnerCube" as well, so that a see-through level keeps it opaque.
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
