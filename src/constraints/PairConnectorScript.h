// A pair connector: a typed socket on a cube side or a block. Two connectors of the same pair
// type that face each other across a gap connect: both signs light up, a light bar grows out of
// each, and the sign's beam shimmers. A corner connector must connect in two directions at once.
// Connections are recomputed from ray casts whenever something has moved (CheckConnection);
// the level controller counts a level solved only when every connector is solved (IsSolved).
//
// Node layout: the connector node carries this component and a box collider, and is tagged
// "PairConnector". Below it: the sign (SignScript), the outer shell (OuterShellScript; its up
// axis is the main direction), for corner connectors the outer corner (OuterCornerScript; its up
// axis is the corner direction) and the connector mesh (PairConnectorMesh).
//
// Rays (the node's axes; d = raycastSearchDistance; default ray-cast layers, every hit):
//   K1  position                 -right     d   corner connectors only
//   K2  position - 0.75 right    forward    1   corner connectors only
//   K3  position - 0.75 right    -forward   1   corner connectors only
//   M1  position                 up         d
//   M2  position + 0.75 up       forward    1
//   M3  position + 0.75 up       -forward   1
// K rays grow bars along -right (the corner direction), M rays along up (the main direction).
//
// Bars: copies of the AssetsHolder's connection-bar template, children of the connector node.
// A bar kind goes absent -> growing (0.5 s) -> present -> shrinking (0.2 s) -> destroyed at the
// end of that frame -> absent; a shrinking bar is never stopped before it has gone.
#pragma once

#include "engine/Component.h"
#include "engine/Physics.h"
#include "engine/Routine.h"
#include "flow/Enums.h"

#include <vector>

namespace engine {
class BoxCollider;
}
class SignScript;
class OuterShellScript;
class OuterCornerScript;

class PairConnectorScript : public engine::Component {
  QT_COMPONENT(PairConnectorScript)
 public:
  // --- fields, in declaration order ---
  // Found a partner in the last check, or answered a partner's check-back since. A check with
  // the collider off leaves it as it was.
  bool isConnected = false;
  // The sign below the node, found when created.
  engine::Handle<SignScript> sign;
  // Level setting: the connector's type.
  EPairType pairType = EPairType::NONE;
  // The box collider on the node, found when created; off while the connector's block is lifted.
  engine::Handle<engine::BoxCollider> collider;
  // The bar in the main direction and the one in the corner direction, or empty. Cleared when
  // the bar is destroyed.
  engine::Handle<engine::Node> connectionBarOuterShell;
  engine::Handle<engine::Node> connectionBarCornerShell;
  // The markers below the node, found when created; outerCorner is absent on plain connectors.
  engine::Handle<OuterShellScript> outerShell;
  engine::Handle<OuterCornerScript> outerCorner;
  // Connected in the main direction / in the corner direction.
  bool isConnectedOuter = false;
  bool isConnectedCorner = false;
  // Level setting: the connector sits on a cube that turns on its own; its main rays reach 2.0.
  bool isOnSingleRotationKostka = false;
  // Length of K1 and M1 (world units).
  float raycastSearchDistance = 1.5f;
  // Level setting: a corner connector needs both directions.
  bool isCorner = false;
  // A partner counts only while both connectors are visible to the camera. Set when created
  // when the level holds a PairConnectorsSwitchBehaviour.
  bool switchBehaviour = false;
  // A bar of that kind is shrinking towards its destruction.
  bool isKillingOuterShell = false;
  bool isKillingCornerShell = false;

  void Fields(engine::FieldVisitor& v) override;

  // Finds the sign, the collider and the markers, and reads the level's switch behaviour.
  void Awake() override;

  // Once, on the level controller's first frame: shows the disconnected state, hands pairType to
  // the sign (which takes its colours), and lengthens the main rays on a single-turning cube.
  void Init();

  // Recomputes the connection from the rays. checkBack true (every caller passes it): a
  // candidate counts only when its own rays lead back here (CheckBack), which connects the
  // candidate as well. The connection cues play when this check turns the connector from not
  // connected to connected.
  void CheckConnection(bool checkBack);
  // Asked of a candidate partner: true when its own rays lead back to `originalConnector`. Every
  // ray scan that finds a connector connects this one as a side effect.
  bool CheckBack(PairConnectorScript* originalConnector);
  // One ray of CheckConnection: the first acceptable connector in `hits` that checks back (or any
  // when !checkBack) connects this one along `direction`. True when one did. wasConnected and
  // isCornerCheck play no part.
  bool CheckHitsForConnection(const std::vector<engine::RaycastHit>& hits, engine::Vec3 direction, bool wasConnected,
                              bool isCornerCheck, bool checkBack, bool growBiggerConnectorForOuterCorner);
  // One ray of CheckBack: the first acceptable connector in `hits` connects this one along
  // `direction` and is returned; nullptr when there is none, or when the switch behaviour is on
  // and either of the two is out of sight. isCornerCheck plays no part.
  PairConnectorScript* CheckBackHitsForConnection(const std::vector<engine::RaycastHit>& hits, engine::Vec3 direction,
                                                  bool isCornerCheck, bool growBiggerConnectorForOuterCorner);
  // The nearest of the connectors and inner cubes on the main camera's ray through this
  // connector (100 units) is this connector. False without a main camera.
  bool IsVisible() const;

  // Marks the direction connected (it matches the outer corner's or the outer shell's up axis,
  // rounded to one decimal) and grows a bar of that kind unless one exists: to y scale 0.35, or
  // 0.6 with growBiggerConnectorForOuterCorner, over 0.5 s. A direction that matches neither
  // marker grows nothing. isCornerCheck plays no part.
  void CreateConnectionBar(engine::Vec3 direction, bool isCornerCheck, bool growBiggerConnectorForOuterCorner);
  // Shows the state on the sign. false also clears both directions and starts the shrink of
  // every bar that is not shrinking already.
  void SetConnected(bool state);
  // Marks the kind shrinking and tweens the bar's y scale to 0 over 0.2 s (circular-out); the
  // completion destroys it.
  void AnimateDestroyConnectionBar(engine::Node* bar, bool corner);
  // Completion of the shrink: destroys the bar at the end of the frame.
  void DestroyConnectionBar(engine::Node* bar, bool corner);
  engine::Routine DestroyConnectionBarCO(engine::Handle<engine::Node> bar, bool corner);

  // Switches the collider (the connector's block turns it off while lifted).
  void EnableCollider(bool state);
  // Connected in the main direction and, for a corner connector, in the corner direction too.
  bool IsSolved() const { return isConnectedOuter && (!isCorner || isConnectedCorner); }

  // Authoring: turns a plain connector into a corner connector and back (outer corner shown or
  // hidden, single or double mesh).
  void ToggleCorner();
  void SetPairType(EPairType type) { pairType = type; }
  EPairType GetPairType() const { return pairType; }

  // Settings of the rays and bars.
  static constexpr float kSingleRotationSearchDistance = 2.0f;
  static constexpr float kSideRayOffset = 0.75f;
  static constexpr float kSideRayLength = 1.0f;
  static constexpr float kBarLength = 0.35f;
  static constexpr float kBarLengthBigger = 0.6f;
  static constexpr float kBarGrowTime = 0.5f;
  static constexpr float kBarShrinkTime = 0.2f;
  static constexpr float kVisibilityRayLength = 100.0f;

 private:
  enum class RayName { K1, K2, K3, M1, M2, M3 };
  struct ConnectorRay {
    engine::Vec3 origin;
    engine::Vec3 direction;
    float length;
    engine::Vec3 barDirection;
    bool isCornerCheck;
  };
  ConnectorRay RayOf(RayName name) const;
  std::vector<engine::RaycastHit> Cast(const ConnectorRay& ray) const;
  // The connector on the hit when it may pair with this one, else nullptr.
  PairConnectorScript* AcceptableConnector(const engine::RaycastHit& hit) const;
  // CheckBackHitsForConnection on one of this connector's rays.
  PairConnectorScript* ScanBack(RayName name, bool growBigger);
  // The shrink of one bar kind, unless it shrinks already.
  void RemoveBar(engine::Handle<engine::Node>& bar, bool shrinking, bool corner);
};
