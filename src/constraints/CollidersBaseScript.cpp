// Collider layouts: reading, inverting and applying the cells' flags, and the layout files.
#include "constraints/CollidersBaseScript.h"

#include "blocks/MiniCubeOnBoxScript.h"
#include "blocks/MiniKlocekScript.h"
#include "constraints/ColliderBaseScript.h"
#include "constraints/Serializer.h"
#include "engine/World.h"

namespace {

// Collects the cells below `node` whose nodes are on by their own flags, walking only through
// nodes that are on (the base itself may be off).
void CollectOnCells(const engine::Node& node, std::vector<engine::Handle<ColliderBaseScript>>& out) {
  for (const auto& child : node.Children()) {
    if (!child->ActiveSelf()) continue;
    for (ColliderBaseScript* cell : child->GetComponents<ColliderBaseScript>()) out.emplace_back(cell);
    CollectOnCells(*child, out);
  }
}

}  // namespace

void CollidersBaseScript::Fields(engine::FieldVisitor& v) { engine::Field(v, "colliderBase", colliderBase); }

void CollidersBaseScript::ToggleMeshes() {
  colliderBase.clear();
  CollectOnCells(*GetNode(), colliderBase);
  for (auto& cell : colliderBase) {
    if (cell) cell->ToggleCollider();
  }
}

std::vector<std::int32_t> CollidersBaseScript::GetLayout() const {
  std::vector<std::int32_t> layout;
  layout.reserve(GetNode()->ChildCount());
  for (const auto& child : GetNode()->Children()) layout.push_back(child->ActiveSelf() ? 1 : 0);
  return layout;
}

bool CollidersBaseScript::GetMeshName(std::string& name, bool& isBlockShape) const {
  engine::Node* parent = GetNode()->Parent();
  if (!parent) return false;
  if (auto* block = parent->GetComponent<MiniKlocekScript>()) {
    name = block->GetMeshName();
    isBlockShape = true;
    return true;
  }
  if (auto* onBox = parent->GetComponent<MiniCubeOnBoxScript>()) {
    name = onBox->GetMeshName();
    isBlockShape = false;
    return true;
  }
  return false;
}

std::string CollidersBaseScript::InvertedName(const std::string& meshName) {
  std::string name = meshName;
  for (std::size_t at = name.find("_in"); at != std::string::npos; at = name.find("_in", at + 4))
    name.replace(at, 3, "_out");
  return name;
}

bool CollidersBaseScript::SerializeNormal(const std::filesystem::path& dataFolder) {
  std::string name;
  bool isBlockShape = false;
  if (!GetMeshName(name, isBlockShape)) {
    Log("Collider layout not saved: the parent of " + GetNode()->Name() + " carries no shape piece");
    return false;
  }
  if (!CheckName(name)) return false;
  std::string error;
  if (!Serializer::Save(GetLayout(), name, dataFolder, error)) {
    Log("Collider layout not saved: " + error);
    return false;
  }
  Log((isBlockShape ? "aaa Serialize normal name: " : "bbb Serialize normal CUBE name: ") + name);
  return true;
}

bool CollidersBaseScript::SerializeInvert(const std::filesystem::path& dataFolder) {
  std::string name;
  bool isBlockShape = false;
  if (!GetMeshName(name, isBlockShape)) {
    Log("Collider layout not saved: the parent of " + GetNode()->Name() + " carries no shape piece");
    return false;
  }
  if (!CheckName(name)) return false;
  if (name.find("_in") == std::string::npos) {
    // Saved under its own name, the complement would replace the shape's own layout.
    Log("Collider layout not saved: " + name + " has no \"_in\", so its inverse has no name of its own");
    return false;
  }
  std::vector<std::int32_t> layout = GetLayout();
  for (std::int32_t& value : layout) value = value ? 0 : 1;
  const std::string fileName = InvertedName(name);
  Log((isBlockShape ? "aaa Serialize inversed name: " : "bbb aSerialize inversed name: ") + fileName);
  std::string error;
  if (!Serializer::Save(layout, fileName, dataFolder, error)) {
    Log("Collider layout not saved: " + error);
    return false;
  }
  return true;
}

bool CollidersBaseScript::InverseBy(const CollidersBaseScript& original) {
  const engine::Node& from = *original.GetNode();
  engine::Node& to = *GetNode();
  if (from.ChildCount() != to.ChildCount()) {
    Log("Collider layout not inverted: " + from.Name() + " has " + std::to_string(from.ChildCount()) + " cells, " +
        to.Name() + " has " + std::to_string(to.ChildCount()));
    return false;
  }
  for (std::size_t i = 0; i < to.ChildCount(); ++i) to.Child(i)->SetActive(!from.Child(i)->ActiveSelf());
  return true;
}

bool CollidersBaseScript::SetActiveColliders(const std::vector<std::int32_t>& data) {
  engine::Node& node = *GetNode();
  if (data.size() != node.ChildCount()) {
    Log("Collider layout not applied: " + std::to_string(data.size()) + " values for the " +
        std::to_string(node.ChildCount()) + " cells of " + node.Name());
    return false;
  }
  for (std::size_t i = 0; i < data.size(); ++i) node.Child(i)->SetActive(data[i] == 1);
  return true;
}

bool CollidersBaseScript::CheckName(const std::string& name) const {
  // The name becomes a file path: nothing that could leave the layout folder.
  if (Serializer::IsLayoutName(name)) return true;
  Log("Collider layout not saved: \"" + name + "\" is not a mesh name (letters, digits and underscores only)");
  return false;
}

void CollidersBaseScript::Log(const std::string& line) const {
  if (engine::World* world = GetWorld()) world->Log(line);
}
