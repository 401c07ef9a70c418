// The query world: ray casts against the colliders of a world, and trigger contacts.
//
// Reached as world.Service<PhysicsWorld>(). Colliders join it by themselves (Collider.h).
//
// Ray casts
// - Only colliders that are enabled, on a node active in the hierarchy, and whose node's layer
//   bit is in the mask take part. Triggers are hit while queriesHitTriggers is on (default).
// - Queries see current transforms at once: a node moved (or a collider resized or switched
//   on) since the last query is found where it now is.
// - The direction is normalised first; a direction of length 1e-5 or less, a non-finite origin
//   or direction, or a negative or NaN maxDistance finds nothing.
//   A hit is the point where the ray enters a collider's surface at a distance t with
//   0 <= t <= maxDistance, measured along the normalised direction. A ray whose origin lies
//   inside a box or sphere does not report that collider.
// - Hit tests are exact (slab test for oriented boxes, quadratic for spheres); the normal is
//   the outward normal of the face entered (box) or the radial direction (sphere).
// - HIT ORDER: hits come in the order their colliders joined this query world (the first time
//   each was enabled), never sorted by distance. A collider keeps its place while switched
//   off. Callers that need another order sort the hits themselves.
//   SetReverseHitOrderForTests(true) reverses the order, so tests can check that a rule does
//   not depend on it.
//
// Trigger contacts (once per fixed step, OnFixedStep)
// - Every enabled trigger collider is tested against every other enabled collider (trigger or
//   not, any layer, not on the same node) with exact shape overlap; touching is not overlap.
//   No extra set-up is needed for moving colliders: poses are read at every step.
// - When a pair starts overlapping, OnTriggerEnter(other) is called on every component of both
//   nodes (each side hears the other collider); when it stops, OnTriggerExit(other). Calls go
//   to nodes active in the hierarchy. Ends come before starts; pairs go by the join order of
//   their earlier collider, then of the later one, and the earlier collider's node hears first.
// - A pair ends with exit calls when one of its colliders is switched off (or its node), and
//   silently when one is destroyed.
// - A step with no trigger switched on and no contact going does nothing at all; moved
//   colliders are brought up to date by the next query or step that needs them.
#pragma once

#include "engine/Layers.h"
#include "engine/Math.h"
#include "engine/World.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace engine {

class Collider;
class Node;

struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};  // unit length when made by a camera
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct RaycastHit {
  Collider* collider = nullptr;
  Node* node = nullptr;  // the collider's node
  float distance = 0;    // from the ray origin to point
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
};

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

class PhysicsWorld : public WorldService {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Every hit along the ray, in hit order (see above).
  std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                     int layerMask = LayerMask::kDefaultRaycastLayers);
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                     int layerMask = LayerMask::kDefaultRaycastLayers);
  // The nearest hit: the first in hit order among those at the smallest distance. False (and
  // `hit` untouched) when nothing is hit.
  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
               int layerMask = LayerMask::kDefaultRaycastLayers);
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
               int layerMask = LayerMask::kDefaultRaycastLayers);

  // The same query tested against every collider, without the bounding-volume tree. Same
  // results as RaycastAll; kept for tests and benchmarks.
  std::vector<RaycastHit> RaycastAllBruteForce(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                               int layerMask = LayerMask::kDefaultRaycastLayers);

  // Ray casts hit trigger colliders while on.
  bool queriesHitTriggers = true;

  // Reverses the hit order of every query (tests only).
  void SetReverseHitOrderForTests(bool reverse) { reverseOrder_ = reverse; }

  // Brings every collider's world shape up to date. Queries and the trigger step call it
  // themselves; it is public for benchmarks and tools.
  void SyncTransforms();
  // Colliders that belong to this world (enabled or switched off).
  std::size_t ColliderCount() const;

  // Trigger contacts; see above.
  void OnFixedStep() override;

  // --- for Collider ---
  void Join(Collider& c);
  // Switches a member on or off for queries and contacts (it stays in the world).
  void SetFilter(Collider& c, bool on);
  void MarkDirty(Collider& c);
  void Remove(Collider& c);

 private:
  struct Impl;
  World& world_;
  std::unique_ptr<Impl> impl_;
  bool reverseOrder_ = false;
};

}  // namespace engine
