// A face of an edge fill, flattened to a sliver when created.
#include "cubes/EdgeFillPart.h"

namespace {
// A face is a thin sliver across the seam; the fill's own scale shows and hides it.
constexpr float kFaceDepth = 0.005f;
}

void EdgeFillPart::Awake() {
  engine::Vec3 s = GetNode()->LocalScale();
  s.y = kFaceDepth;
  GetNode()->SetLocalScale(s);
}
