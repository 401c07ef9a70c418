#include "cubes/KostkaBlinkScript.h"

// Hidden until the level finish grows it.
void KostkaBlinkScript::Awake() { GetNode()->SetLocalScale(engine::vec3::zero); }
