// Marks the shaped child of a corner: the mesh that shows the corner's sign shape. It has no
// behaviour; the corner finds and removes that child when its shape is changed.
#pragma once

#include "engine/Component.h"

class SignTypeScript : public engine::Component {
  QT_COMPONENT(SignTypeScript)
};
