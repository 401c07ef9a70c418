// Builds corner signs in code with the node layout levels use, for the sign tests:
//
//   Corner        KostkaCornerScript (pairType), BoxCollider (1, 1, 1), local scale 0.1
//     Sign        SignPillarScript (shape flag from the type), MeshRenderer
//       Collider  SphereCollider, tag "SignPillar"
//
// With the corner's scale the sign's collider has a world radius of 0.154 (sphere), 0.1365
// (cube) or 0.1155 (triangle), and the corner's box a half-extent of 0.05, so signs and corners a
// few hundredths apart meet on each other's sign rays (which reach 0.25 either side).
//
// A cube sign sits below the turning node of a cube built by CubeFixture, under a "Corners"
// node, so that its fourth ancestor is the cube node: Kostka / Rotator / Corners / Corner / Sign.
#pragma once

#include "engine/Math.h"
#include "flow/Enums.h"

#include <string>

namespace engine {
class MeshRenderer;
class Node;
class World;
}  // namespace engine
class KostkaCornerScript;
class SignPillarScript;

namespace testsupport {

struct SignOptions {
  std::string name = "Corner";
  // The corner's type; the sign takes its shape flag from it (SPHERE, CUBE, TRIANGLE).
  EPairType type = EPairType::SPHERE;
  // The corner's parent (a root of the active scene when null); the pose is in world space.
  engine::Node* parent = nullptr;
  engine::Vec3 position{0, 0, 0};
  // The sign's right axis (the axis of its sign ray), world space.
  engine::Vec3 right{1, 0, 0};
  bool neverCollide = false;
  bool rendererDisabled = false;
  // Switches the sign's collider on once built (sides do that for cube signs on their first
  // frame, blocks around their checks).
  bool colliderOn = true;
};

struct BuiltSign {
  engine::Node* corner = nullptr;
  KostkaCornerScript* cornerScript = nullptr;
  engine::Node* node = nullptr;  // the sign node
  SignPillarScript* sign = nullptr;
  engine::MeshRenderer* mesh = nullptr;
};

// Builds the corner and its sign. When `parent` is inactive the creation calls wait for it.
BuiltSign BuildCornerSign(engine::World& world, const SignOptions& options = {});

// A plain corner (no sign), as on a block: KostkaCornerScript and a BoxCollider (1, 1, 1) at
// local scale 0.1.
KostkaCornerScript* BuildPlainCorner(engine::World& world, engine::Vec3 position, bool neverCollide = false,
                                     engine::Node* parent = nullptr);

// The "Corners" node below a cube's turning node, made on first use.
engine::Node* CornersOf(engine::World& world, engine::Node* rotator);

}  // namespace testsupport
