// A spinner: turns its node about the world up axis at a steady rate.
#pragma once

#include "engine/Component.h"

class SimpleRotator : public engine::Component {
  QT_COMPONENT(SimpleRotator)
 public:
  // Degrees per second.
  float speed = 10;

  void Fields(engine::FieldVisitor& v) override;
  void Update() override;
};
