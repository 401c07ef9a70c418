// Corner-sign builder shared by the sign tests.
#include "support/SignFixture.h"

#include "constraints/SignPillarScript.h"
#include "cubes/KostkaCornerScript.h"
#include "engine/Collider.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "flow/LayersAndTags.h"

namespace testsupport {

namespace {
constexpr float kCornerScale = 0.1f;
}

BuiltSign BuildCornerSign(engine::World& world, const SignOptions& options) {
  BuiltSign b;
  b.corner = world.CreateNode(options.name, options.parent);
  const bool wasActive = b.corner->ActiveSelf();
  b.corner->SetActive(false);
  b.corner->SetPosition(options.position);
  b.corner->SetRotation(engine::FromToRotation(engine::vec3::right, options.right));
  b.corner->SetLocalScale(engine::vec3::one * kCornerScale);
  b.corner->AddComponent<engine::BoxCollider>();
  b.cornerScript = b.corner->AddComponent<KostkaCornerScript>();
  b.cornerScript->pairType = options.type;
  b.cornerScript->neverCollide = options.neverCollide;

  b.node = world.CreateNode("Sign", b.corner);
  b.mesh = b.node->AddComponent<engine::MeshRenderer>();
  engine::Node* colliderNode = world.CreateNode("Collider", b.node);
  colliderNode->SetTag(LayersAndTags::Tag::SIGN_PILLAR);
  colliderNode->AddComponent<engine::SphereCollider>();
  b.sign = b.node->AddComponent<SignPillarScript>();
  b.sign->isSphere = options.type == EPairType::SPHERE;
  b.sign->isCube = options.type == EPairType::CUBE;
  b.sign->isTriangle = options.type == EPairType::TRIANGLE;
  b.sign->rendererDisabled = options.rendererDisabled;

  b.corner->SetActive(wasActive);
  if (options.colliderOn && b.corner->ActiveInHierarchy()) b.sign->ActivateCollidersBase();
  return b;
}

KostkaCornerScript* BuildPlainCorner(engine::World& world, engine::Vec3 position, bool neverCollide,
                                     engine::Node* parent) {
  engine::Node* n = world.CreateNode("PlainCorner", parent);
  n->SetActive(false);
  n->SetPosition(position);
  n->SetLocalScale(engine::vec3::one * kCornerScale);
  n->AddComponent<engine::BoxCollider>();
  auto* corner = n->AddComponent<KostkaCornerScript>();
  corner->neverCollide = neverCollide;
  n->SetActive(true);
  return corner;
}

engine::Node* CornersOf(engine::World& world, engine::Node* rotator) {
  if (engine::Node* existing = rotator->FindChild("Corners")) return existing;
  return world.CreateNode("Corners", rotator);
}

}  // namespace testsupport
