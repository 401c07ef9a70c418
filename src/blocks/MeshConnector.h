// The stretchable bar of a block's mesh connector: while stretching it spans two points, centred
// between them and as long as their distance times `factor` along its local x axis (z with
// changeAxisToSecondConnector). It is hidden until the block logic switches stretching on (a lift,
// or a move onto a movable cube's side) and keeps its authored length and pose to go back to.
//
// One under each end of a connector (MiniKlocekMeshConnectorFirst / ...Second). The mesh
// renderer on the bar's own node is switched off when created; it is on exactly while stretching
// with both points set. A bar with either point unset stays hidden and its per-frame step does
// nothing.
#pragma once

#include "engine/Component.h"

namespace engine {
class MeshRenderer;
}

class MeshConnector : public engine::Component {
  QT_COMPONENT(MeshConnector)
 public:
  // --- fields, in declaration order ---
  // The two points the bar spans (level data; the first end of the connector sets `end` of its
  // partner's bar on its first frame).
  engine::Handle<engine::Node> start;
  engine::Handle<engine::Node> end;
  // The bar follows its two points every frame.
  bool updateScale = false;
  // Length of the bar per unit of distance between the points.
  float factor = 1;
  // Recorded on the first frame: the pose to go back to.
  engine::Vec3 originalScale{1, 1, 1};
  engine::Quat originalLocalRotation{1, 0, 0, 0};
  // The local position; with changeAxisToSecondConnector the world offset from the parent.
  engine::Vec3 originalLocalPosition{0, 0, 0};
  // The bar stretches along its local z axis instead of x.
  bool changeAxisToSecondConnector = false;
  // The bar's renderer, on its own node; found when created.
  engine::Handle<engine::MeshRenderer> meshRenderer;

  void Fields(engine::FieldVisitor& v) override;

  // Finds the renderer and hides the bar.
  void Awake() override;
  // Records the original scale, rotation and position.
  void Start() override;
  // While stretching with both points set: SetPos(start, end).
  void Update() override;

  // Stretching on or off. Off puts the authored length back at once; on stretches the bar from
  // the next frame and shows it when both points are set.
  void SetUpdateScale(bool state);
  // Local rotation and position back to the recorded ones.
  void RevertOriginalRotationAndPosition();
  // Sets the far point of the bar.
  void SetPair(engine::Node* node);
  // Centres the bar between a and b (world positions) and sets its length along the stretch axis
  // to |b - a| * factor; the other two scale components stay.
  void SetPos(engine::Vec3 a, engine::Vec3 b);

  bool HasBothPoints() const { return start && end; }

 private:
  // The renderer is on exactly while stretching between two set points.
  void RefreshRenderer();
};
