// A typed pillar on a cube.
#include "constraints/PillarScript.h"

void PillarScript::Fields(engine::FieldVisitor& v) { engine::Field(v, "pillarType", pillarType); }
