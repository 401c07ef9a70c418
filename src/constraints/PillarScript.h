// A typed pillar standing on a cube: a pillar block (a block whose pillar type is not NONE) may
// only go to a side of a cube that carries a pillar of the block's type. The edge pieces of a
// pillar (whose grandparent carries this component) take no part in the seam test.
#pragma once

#include "engine/Component.h"
#include "flow/Enums.h"

class PillarScript : public engine::Component {
  QT_COMPONENT(PillarScript)
 public:
  // Level setting.
  EPillarType pillarType = EPillarType::NONE;

  void Fields(engine::FieldVisitor& v) override;

  EPillarType GetPillarType() const { return pillarType; }
};
