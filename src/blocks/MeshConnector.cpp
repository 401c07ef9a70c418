// The stretchable bar of a block's mesh connector.
#include "blocks/MeshConnector.h"

#include "engine/render/MeshRenderer.h"

#include <glm/geometric.hpp>

void MeshConnector::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "start", start);
  engine::Field(v, "end", end);
  engine::Field(v, "updateScale", updateScale);
  engine::Field(v, "factor", factor);
  engine::Field(v, "originalScale", originalScale);
  engine::Field(v, "originalLocalRotation", originalLocalRotation);
  engine::Field(v, "originalLocalPosition", originalLocalPosition);
  engine::Field(v, "changeAxisToSecondConnector", changeAxisToSecondConnector);
  engine::Field(v, "meshRenderer", meshRenderer);
}

void MeshConnector::Awake() {
  meshRenderer = GetComponent<engine::MeshRenderer>();
  if (engine::MeshRenderer* r = meshRenderer.Get()) r->SetEnabled(false);
}

void MeshConnector::Start() {
  engine::Node* node = GetNode();
  originalScale = node->LocalScale();
  originalLocalRotation = node->LocalRotation();
  if (changeAxisToSecondConnector) {
    const engine::Node* parent = node->Parent();
    originalLocalPosition = node->Position() - (parent ? parent->Position() : engine::Vec3(0.0f));
  } else {
    originalLocalPosition = node->LocalPosition();
  }
}

void MeshConnector::Update() {
  if (!updateScale) return;
  // A point that was never set (a first end without a pair or anchor) or has gone leaves the bar
  // hidden where it is.
  if (!HasBothPoints()) {
    RefreshRenderer();
    return;
  }
  SetPos(start->Position(), end->Position());
}

void MeshConnector::SetUpdateScale(bool state) {
  updateScale = state;
  if (!state) GetNode()->SetLocalScale(originalScale);
  RefreshRenderer();
}

void MeshConnector::RefreshRenderer() {
  if (engine::MeshRenderer* r = meshRenderer.Get()) r->SetEnabled(updateScale && HasBothPoints());
}

void MeshConnector::RevertOriginalRotationAndPosition() {
  engine::Node* node = GetNode();
  node->SetLocalRotation(originalLocalRotation);
  node->SetLocalPosition(originalLocalPosition);
}

void MeshConnector::SetPair(engine::Node* node) {
  end = node;
  RefreshRenderer();
}

void MeshConnector::SetPos(engine::Vec3 a, engine::Vec3 b) {
  engine::Node* node = GetNode();
  node->SetPosition(a + (b - a) / 2.0f);
  engine::Vec3 scale = node->LocalScale();
  const float length = glm::length(b - a) * factor;
  if (changeAxisToSecondConnector) {
    scale.z = length;
  } else {
    scale.x = length;
  }
  node->SetLocalScale(scale);
}
