// A 3D line through the marker points below it, whose first segment stays attached to the first
// two markers as they move.
#pragma once

#include "engine/Component.h"

#include <vector>

namespace engine {
class LineRenderer;
}
class LinePointScript;

class LineScript : public engine::Component {
  QT_COMPONENT(LineScript)
 public:
  // Name of the line's node, its width in screen pixels and its colour.
  static constexpr const char* LINE_NAME = "Line";
  static constexpr float LINE_WIDTH = 4.0f;

  // The markers on this node and below, in hierarchy order, collected on the first frame.
  std::vector<engine::Handle<LinePointScript>> linePoints;
  // The line this component owns (a LineRenderer on a child node named "Line"); empty until
  // the first frame, and for ever with fewer than two markers.
  engine::Handle<engine::LineRenderer> line;

  void Fields(engine::FieldVisitor& v) override;
  // Collects the markers and makes the line through their world positions. Fewer than two
  // markers make no line.
  void Start() override;
  // While the line exists: its first two points move to the first two markers' current world
  // positions; the other points stay where they were made.
  void Update() override;
  // The line goes with its owner.
  void OnDestroy() override;
};
