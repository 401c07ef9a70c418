// Pair-connector builder shared by the constraint tests and benchmarks.
#include "support/ConnectorFixture.h"

#include "constraints/PairConnectorMesh.h"
#include "constraints/PairConnectorScript.h"
#include "constraints/SelectedPairSpriteScript.h"
#include "constraints/SignScript.h"
#include "cubes/OuterCornerScript.h"
#include "cubes/OuterShellScript.h"
#include "engine/Collider.h"
#include "engine/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "flow/LayersAndTags.h"
#include "presentation/AssetsHolder.h"
#include "presentation/BeamHolder.h"

namespace testsupport {

engine::Color BuiltConnector::Emission() const {
  return signMesh->material()->GetColor(engine::kEmissionColorProperty);
}

engine::Quat FacingDown() { return engine::Euler(0, 0, 180); }

BuiltConnector BuildConnector(engine::World& world, const ConnectorOptions& o) {
  BuiltConnector b;
  engine::Node* parent = o.parent ? o.parent : world.CreateNode(o.name + "Piece");
  b.node = world.CreateNode(o.name, parent);
  b.node->SetActive(false);
  b.node->SetLocalPosition(o.position);
  b.node->SetLocalRotation(o.rotation);
  b.node->SetTag(LayersAndTags::Tag::PAIR_CONNECTOR);
  b.node->AddComponent<engine::BoxCollider>()->SetSize({0.5f, 0.2f, 0.5f});

  engine::Node* signNode = world.CreateNode("Sign", b.node);
  engine::Node* inner = world.CreateNode("Inner", signNode);
  inner->AddComponent<engine::MeshFilter>()->SetMesh("Cube");
  b.signMesh = inner->AddComponent<engine::MeshRenderer>();
  b.signMesh->SetSharedMaterial(std::make_shared<engine::Material>("Sign", "Standard"));
  engine::Node* highlight = world.CreateNode("Highlight", signNode);
  b.highlight = highlight->AddComponent<engine::SpriteRenderer>();
  b.highlight->SetAlpha(0);
  highlight->AddComponent<SelectedPairSpriteScript>();
  if (o.withBeam) {
    b.beam = world.CreateNode("Beam", signNode);
    b.beam->SetLocalScale(engine::vec3::zero);
    b.beam->AddComponent<BeamHolder>();
    b.beamSprite = world.CreateNode("BeamSprite", b.beam)->AddComponent<engine::SpriteRenderer>();
    b.beamSprite->SetAlpha(0);
  }
  b.sign = signNode->AddComponent<SignScript>();

  b.outerShell = world.CreateNode("OuterShell", b.node);
  b.outerShell->AddComponent<OuterShellScript>();
  b.outerCorner = world.CreateNode("OuterCorner", b.node);
  b.outerCorner->SetLocalPosition({-0.2f, 0, 0});  // on the corner side
  b.outerCorner->SetLocalRotation(engine::Euler(0, 0, 90));  // up onto -right
  b.outerCorner->AddComponent<OuterCornerScript>();
  b.outerCorner->SetActive(o.isCorner);
  b.mesh = world.CreateNode("Mesh", b.node);
  b.mesh->AddComponent<PairConnectorMesh>();
  b.mesh->AddComponent<engine::MeshFilter>()->SetMesh(o.isCorner ? "Models/pair_connector_double"
                                                                  : "Models/pair_connector_single");

  b.connector = b.node->AddComponent<PairConnectorScript>();
  b.connector->pairType = o.pairType;
  b.connector->isCorner = o.isCorner;
  b.connector->isOnSingleRotationKostka = o.isOnSingleRotationKostka;
  b.node->SetActive(true);
  return b;
}

engine::Node* AddConnectionBarTemplate(engine::World& world) {
  engine::Node* bar = world.CreateNodeIn(world.CreateHolderScene("ConnectorPrefabs"), "ConnectionBar");
  bar->SetLocalScale({1, 0, 1});
  AssetsHolder* assets = world.FindObjectOfType<AssetsHolder>();
  if (!assets) assets = world.CreateNode("AssetsHolder")->AddComponent<AssetsHolder>();
  assets->outerShellConnectorTemplate = bar;
  return bar;
}

}  // namespace testsupport
