// A cube's blink effect node, hidden until the level finish grows it.
#include "cubes/KostkaBlinkScript.h"

// Hidden until the level finish grows it.
void KostkaBlinkScript::Awake() { GetNode()->SetLocalScale(engine::vec3::zero); }
