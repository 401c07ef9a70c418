// Builds collider layouts in code for the unit tests, with the node layout levels use:
//
//   <shape>          MiniKlocekScript or MiniCubeOnBoxScript (the mesh name), or nothing
//     Base           CollidersBaseScript
//       Cell ...     ColliderBaseScript, BoxCollider, MeshFilter "Cube", MeshRenderer,
//                    tag and layer "ColliderBase"; forward axis along the shape's +y
//
// A cell is a box 0.09 wide in x and z and 0.3 deep along its forward axis (the node's scale),
// like the cells of the collider-base prefab.
#pragma once

#include "blocks/MiniCubeOnBoxScript.h"
#include "blocks/MiniKlocekScript.h"
#include "constraints/ColliderBaseScript.h"
#include "constraints/CollidersBaseScript.h"
#include "engine/Collider.h"
#include "engine/Layers.h"
#include "engine/World.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "flow/LayersAndTags.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class ShapeKind { Block, CubeSide, None };

struct BuiltLayout {
  engine::Node* shape = nullptr;
  CollidersBaseScript* base = nullptr;
  std::vector<ColliderBaseScript*> cells;
};

// A cell below `parent` at local (x, y, z) of the shape, facing +y; off when `on` is false.
inline ColliderBaseScript* AddCell(engine::World& world, engine::Node* parent, engine::Vec3 at, bool on = true,
                                   float depth = 0.3f) {
  engine::Node* n = world.CreateNode("Cell", parent);
  // An off cell is created off, so its creation calls wait until it is switched on.
  n->SetActive(on);
  n->SetTag(LayersAndTags::Tag::COLLIDER_BASE);
  n->SetLayer(engine::LayerMask::kColliderBase);
  n->SetLocalPosition(at);
  n->SetLocalEulerAngles({-90, 0, 0});
  n->SetLocalScale({0.09f, 0.09f, depth});
  n->AddComponent<engine::BoxCollider>();
  n->AddComponent<engine::MeshFilter>()->SetMesh("Cube");
  n->AddComponent<engine::MeshRenderer>();
  return n->AddComponent<ColliderBaseScript>();
}

// A shape piece named `meshName` at `position` with a collider base whose cells lie in a row
// along x, 0.09 apart, switched on as `flags` says.
inline BuiltLayout BuildLayout(engine::World& world, ShapeKind kind, const std::string& meshName,
                               const std::vector<std::int32_t>& flags, engine::Vec3 position = {0, 0, 0}) {
  BuiltLayout out;
  out.shape = world.CreateNode("Shape");
  out.shape->SetPosition(position);
  if (kind == ShapeKind::Block) out.shape->AddComponent<MiniKlocekScript>()->meshName = meshName;
  if (kind == ShapeKind::CubeSide) out.shape->AddComponent<MiniCubeOnBoxScript>()->meshName = meshName;
  engine::Node* base = world.CreateNode("Base", out.shape);
  out.base = base->AddComponent<CollidersBaseScript>();
  for (std::size_t i = 0; i < flags.size(); ++i)
    out.cells.push_back(AddCell(world, base, {0.09f * static_cast<float>(i), 0, 0}, flags[i] != 0));
  return out;
}

}  // namespace testsupport
