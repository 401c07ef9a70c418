// A collider layout: the node whose direct children are the cells (ColliderBaseScript) of one
// shape, in a fixed child order. Its parent carries the shape piece, MiniKlocekScript (a block's
// shape) or MiniCubeOnBoxScript (a shape on a cube side), whose mesh name names the layout file.
//
// The layout is the on/off flag of every child in child order: a child is on when its own active
// flag is set (the base itself is switched off during play, so its children are never active in
// the hierarchy then). Layout files (constraints/Serializer.h) are written and read only by the
// authoring operations below, which take the data folder that holds "Resources/CollidersData";
// the running game uses the flags stored with each level.
//
// Refusals change nothing and write one log line each:
//  - a mesh name that is not a layout name (letters, digits and underscores only), or a parent
//    without a shape piece: nothing is saved;
//  - SerializeInvert of a name without "_in": its complement would overwrite the shape's own
//    layout;
//  - SetActiveColliders or InverseBy with another number of cells (a layout of another grid).
#pragma once

#include "engine/Component.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class ColliderBaseScript;

class CollidersBaseScript : public engine::Component {
  QT_COMPONENT(CollidersBaseScript)
 public:
  // --- fields ---
  // The cells found by the last ToggleMeshes.
  std::vector<engine::Handle<ColliderBaseScript>> colliderBase;

  void Fields(engine::FieldVisitor& v) override;

  // Authoring: collects the cells that are on (their nodes and every node between them and this
  // one active by their own flags) into colliderBase, and shows or hides each one's mesh.
  void ToggleMeshes();

  // One element per child, in child order: 1 for a child that is on, 0 for one that is off.
  std::vector<std::int32_t> GetLayout() const;
  // The shape's mesh name: the parent's MiniKlocekScript's, else its MiniCubeOnBoxScript's.
  // False when the parent carries neither.
  bool GetMeshName(std::string& name, bool& isBlockShape) const;
  // `meshName` with every "_in" replaced by "_out".
  static std::string InvertedName(const std::string& meshName);

  // Saves GetLayout() under the shape's mesh name and logs "aaa Serialize normal name: " (block
  // shape) or "bbb Serialize normal CUBE name: " (cube-side shape) followed by the name.
  bool SerializeNormal(const std::filesystem::path& dataFolder);
  // Saves the complement of GetLayout() under InvertedName(mesh name), after logging
  // "aaa Serialize inversed name: " (block shape) or "bbb aSerialize inversed name: " (cube-side
  // shape) followed by that file name.
  bool SerializeInvert(const std::filesystem::path& dataFolder);
  // Switches child i on exactly when child i of `original` is off. Both must have as many
  // children.
  bool InverseBy(const CollidersBaseScript& original);
  // Switches child i on exactly when data[i] is 1. `data` must have one element per child.
  bool SetActiveColliders(const std::vector<std::int32_t>& data);

 private:
  // Logs the refusal of a name that is not a layout name.
  bool CheckName(const std::string& name) const;
  void Log(const std::string& line) const;
};
