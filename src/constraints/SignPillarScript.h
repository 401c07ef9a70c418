// A sign pillar: a small shaped marker (sphere, cube or triangle) standing on a corner of a cube or
// of a block. Block signs must come to rest facing a cube sign of their own type; cube signs must
// not be covered by a plain block corner; signs of different types that face each other after a
// cube turn or a side slide clash and show a bouncing copy; signs of a landed block group play a
// short pairing animation with a rising cue.
//
// Layout: the sign node carries this component and is a child of a corner (KostkaCornerScript).
// A child of the sign node carries the sign's sphere collider and is tagged "SignPillar"; the
// sign's mesh renderer is on the sign node or below it. On a cube the sign's fourth ancestor is
// the cube node (sign / corner / corners / rotator / cube); on a movable side its third ancestor.
//
// The sign ray: every check casts one ray on the default layers that covers the 0.5-unit segment
// centred on the sign along its right axis (from +0.25 along the axis, running back 0.5), and
// takes the hits in the order the query world returns them.
#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"
#include "flow/Enums.h"

#include <vector>

namespace engine {
class Collider;
class MeshRenderer;
struct RaycastHit;
}  // namespace engine

class SignPillarScript : public engine::Component {
  QT_COMPONENT(SignPillarScript)
 public:
  // --- fields, in declaration order ---
  // The first collider on the node or below it; off except while a check needs it.
  engine::Handle<engine::Collider> collider;
  // Result of the last placement check (CheckCollision or CheckCollisionFromSignOnSide).
  bool isCollision = false;
  // The sign's shape; taken from the parent corner when created.
  EPairType signType = EPairType::NONE;
  // Radius given to the sign's sphere collider (local units) when created.
  float colliderScale = 0.35f;
  // The same-type sign the last CheckCollision found facing this one; cleared by every placement
  // check.
  engine::Handle<SignPillarScript> pairedSign;
  // Local scale and local Euler angles (degrees) of the first frame, returned to after pairing.
  engine::Vec3 originalScale{1, 1, 1};
  engine::Vec3 originalRotation{0, 0, 0};
  // Level settings: which shape the sign has.
  bool isCube = false;
  bool isSphere = false;
  bool isTriangle = false;
  // Local position a clash clone returns to (the origin of the sign's parent).
  engine::Vec3 originalLocalPosition{0, 0, 0};
  // The bouncing copy shown while the sign clashes, or empty.
  engine::Handle<engine::Node> collisionSignClone;
  // The signs of other types this one clashes with; no duplicates. Emptied when the clone goes.
  std::vector<engine::Handle<SignPillarScript>> collidedPairSigns;
  // Set once the sign was tested as part of a movable side: the slide clash check is re-run.
  bool isMovingSide = false;
  // Level setting: the sign's mesh is never shown, so its renderer is never switched here.
  bool rendererDisabled = false;
  // Clash push offsets, world units added to the sign's world position.
  engine::Vec3 leftDown{-0.8f, -0.05f, 0};
  engine::Vec3 leftUp{0, -0.05f, 0.8f};
  engine::Vec3 rightDown{0, -0.05f, -0.8f};
  engine::Vec3 up{0, 0.7f, 0};

  void Fields(engine::FieldVisitor& v) override;

  // --- lifecycle ---
  // Takes the type from the parent corner, switches the collider off, tags the node "SignPillar"
  // on layer "ColliderBase", and (with a parent) sizes the sign by its shape.
  void Awake() override;
  // Records originalScale and originalRotation.
  void Start() override;

  // --- collider switches (nothing without a collider) ---
  void ActivateCollidersBase();
  void DeactivateCollidersBase();

  // --- placement checks ---
  // Sign on a block: clear only when at least one same-type sign and no sign of another type lies
  // on the sign ray. Sets isCollision and pairedSign.
  void CheckCollision();
  // Sign on a cube: a collision when another corner covers it, unless that corner or the sign's
  // own corner has neverCollide; the last deciding hit wins. Sets isCollision, clears pairedSign.
  void CheckCollisionFromSignOnSide();
  bool IsCollision() const { return isCollision; }
  bool CompareSignType(EPairType type) const { return signType == type; }

  // --- clashes ---
  // After a cube turn / a side slide: signs of other types on the ray clash with this one; both
  // sides show a clone pushed away from the other. The slide variant sets isMovingSide first.
  void CheckCollisionOnRotatingKostka();
  void CheckCollisionOnMovableSide();
  // Adds `sign` to collidedPairSigns unless it is there already.
  void AddCollidedPairSign(SignPillarScript* sign);
  // Shows the clash clone (nothing while one exists). secondCubePosition: the partner's cube
  // position, or the zero vector when the sign clashes with several signs.
  void MoveAwayFromCollisionOnRotatingKostka(engine::Vec3 secondCubePosition);
  void MoveAwayFromCollisionOnMovingSide(engine::Vec3 secondCubePosition);
  // The clone's push offset (world units). On a movable side: the unit vector from the sign
  // towards its third ancestor (the argument is not used).
  engine::Vec3 DetectTargetCollisionPositionOnRotatingKostka(engine::Vec3 secondCubePosition) const;
  engine::Vec3 DetectTargetCollisionPositionOnMovingSide(engine::Vec3 secondCubePosition) const;
  // Called on a fresh copy of a sign: makes it an inert clone (scale 0.8, untagged on the default
  // layer, sphere collider off). The two are the same.
  void InitializeCloneForCollision();
  void InitializeCloneForCollisionMovingSide();
  // Ends the clash: the clone flies back to the sign's parent's origin (0.3 s) and then goes;
  // with destroyBack the signs it clashed with end theirs too.
  void DestroyCollisionSign(bool destroyBack);
  // Completion of DestroyCollisionSign: the clone goes, the sign shows again, and the clash
  // check runs once more in the current pose.
  void DestroyCloneSign();

  // --- pairing ---
  // The pairing animation of a sign on a landed group: starts after 0.5 + extraDelay seconds,
  // plays the cues of the `pitch`-th sign. A triangle with animateBack also animates its
  // paired sign.
  void AnimatePairing(bool animateBack, float extraDelay, float pitch);
  // Completion steps of the pairing animation.
  void AnimatePairingBack();
  void DisableRenderer();
  // Waits `delay` game seconds, then plays the pairing cues of the `pitch`-th sign.
  engine::Routine PlaySFX(float delay, float pitch);

  // Volume of the PILLAR_SIGN_PAIR cue of the `pitch`-th sign: 0.2 - pitch / 20, never below 0.
  static float PairCueVolume(float pitch);

 private:
  enum class ClashKind { Rotation, Slide };
  // The hits of the sign ray.
  std::vector<engine::RaycastHit> CastSignRay() const;
  // The sign on the node above a hit tagged "SignPillar" that is not one of this sign's own
  // colliders, or nullptr.
  SignPillarScript* OtherSignOfHit(const engine::RaycastHit& hit) const;
  void CheckClash(ClashKind kind);
  void MoveAway(ClashKind kind, engine::Vec3 secondCubePosition);
  // World position of the n-th ancestor of the sign node (zero when there is none).
  engine::Vec3 AncestorPosition(int n) const;
  engine::MeshRenderer* OwnMeshRenderer() const;
};
