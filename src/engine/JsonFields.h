// JSON <-> component fields: a field visitor that sets fields from a scene file and one that
// writes them for state dumps, plus the path and name helpers both sides share.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FieldVisitor.h"

namespace engine {

class Component;
class Node;

// --- JSON paths in messages: nodes[4].components[1].fields.rotateTrans ---

// `base` followed by `.key`, or by `["key"]` when the key is not a plain identifier.
std::string JsonPathKey(std::string_view base, std::string_view key);
// `base[index]`.
std::string JsonPathIndex(std::string_view base, std::size_t index);
// "(root)" for the empty path, else the path itself.
std::string JsonPathText(std::string_view path);

// --- layers by name ---

// The layer with this name; false when no layer has it.
bool LayerFromName(std::string_view name, int& layer);
// The layer's name, or nullptr for an unnamed layer.
const char* LayerNameOf(int layer);

// --- names of nodes and components as dumps and messages write them ---

// The node's path from its scene root, names joined with '/'; a name repeated among siblings
// gets "#2", "#3" ... from its second occurrence on ("Level/Kostka/Sides/Side#2").
std::string NodePath(const Node& node);
// "Type", or "Type#2" ... for the second and later component of that type on its node.
std::string ComponentName(const Component& component);
// A reference as a dump writes it: the node's path, "path:Type" for a component, null for none.
// Targets outside the loaded scenes (prefab templates) read {"prefab": "path"} / {"prefab": "path:Type"}.
nlohmann::ordered_json ReferenceJson(const Object* target);

// A float as the shortest decimal that reads back as the same float (NaN and infinities: null).
nlohmann::ordered_json RoundTripNumber(float value);

// --- reading fields from a scene file ---

// Sets a component's fields from a JSON object {"fieldName": value, ...}. References are
// set in a second pass, after every node of the file exists:
//   Pass::Values      every field but references; checks the shape of reference values and
//                     reports keys that name no field;
//   Pass::References  references only (through the resolver).
// A field missing from the object keeps its value. The first fault stops the reader; Error()
// then reads "json.path: message".
class JsonFieldReader final : public FieldVisitor {
 public:
  enum class Pass { Values, References };
  // Finds the target of a reference value ({"node": ...}, {"component": ...} or {"prefab": ...})
  // and stores it in the slot; false with a message (without the path) when it cannot.
  using RefResolver = std::function<bool(const nlohmann::json& value, RefSlot& slot, std::string& message)>;
  // Checks an asset name of a kind ("mesh", "prefab", ...); false with a message.
  using AssetChecker = std::function<bool(const std::string& name, const char* kind, std::string& message)>;

  // `fields` must outlive the reader; `path` is its JSON path in the file.
  JsonFieldReader(const nlohmann::json& fields, std::string path, Pass pass);

  void SetResolver(RefResolver resolver) { resolver_ = std::move(resolver); }
  void SetAssetChecker(AssetChecker checker) { assetChecker_ = std::move(checker); }
  // Reports a top-level key under another path (prefab overrides spell fields differently).
  void SetKeyPath(std::string key, std::string path) { keyPaths_[std::move(key)] = std::move(path); }

  // Walks c.Fields(*this). True when every value fitted.
  bool Read(Component& c);
  const std::string& Error() const { return error_; }

  void Visit(const char* name, bool& v) override;
  void Visit(const char* name, int& v) override;
  void Visit(const char* name, float& v) override;
  void Visit(const char* name, std::string& v) override;
  void Visit(const char* name, Vec2& v) override;
  void Visit(const char* name, Vec3& v) override;
  void Visit(const char* name, Quat& v) override;
  void Visit(const char* name, Color& v) override;
  void VisitEnum(const char* name, int& v, const EnumEntries& entries) override;
  void VisitRef(const char* name, RefSlot& slot) override;
  void VisitAsset(const char* name, AssetRef& ref, const char* kind) override;
  void VisitList(const char* name, ListSlot& list) override;

 private:
  // The value for a field (or the list element being visited), nullptr when absent or after a
  // fault; `path` receives its JSON path.
  const nlohmann::json* Take(const char* name, std::string& path);
  void Fail(const std::string& path, std::string message);

  const nlohmann::json& fields_;
  std::string base_;
  Pass pass_;
  struct Element {
    const nlohmann::json* value;
    std::string path;
  };
  std::vector<Element> elements_;
  std::set<std::string, std::less<>> seen_;
  std::map<std::string, std::string, std::less<>> keyPaths_;
  RefResolver resolver_;
  AssetChecker assetChecker_;
  std::string error_;
};

// Value readers shared with the loader's node properties. Each returns false with a message.
bool JsonToFloat(const nlohmann::json& j, float& out, std::string& message);
bool JsonToInt(const nlohmann::json& j, int& out, std::string& message);
bool JsonToVec3(const nlohmann::json& j, Vec3& out, std::string& message);
// [x, y, z] Euler degrees or [x, y, z, w] (normalised).
bool JsonToRotation(const nlohmann::json& j, Quat& out, std::string& message);
// [r, g, b], [r, g, b, a] or "#RRGGBB" / "#RRGGBBAA".
bool JsonToColor(const nlohmann::json& j, Color& out, std::string& message);
// A short quoted rendering of a JSON value for messages.
std::string JsonBrief(const nlohmann::json& j);

// --- writing fields for dumps ---

// Writes every declared field of a component into a JSON object, in declaration order:
// numbers round-trip as floats, rotations as Euler degrees read back by ToEuler, colours as
// [r, g, b, a], enumerations by name, assets by resource name (null for none), lists as arrays,
// references through ReferenceJson.
class JsonFieldWriter final : public FieldVisitor {
 public:
  nlohmann::ordered_json Write(Component& c);

  void Visit(const char* name, bool& v) override;
  void Visit(const char* name, int& v) override;
  void Visit(const char* name, float& v) override;
  void Visit(const char* name, std::string& v) override;
  void Visit(const char* name, Vec2& v) override;
  void Visit(const char* name, Vec3& v) override;
  void Visit(const char* name, Quat& v) override;
  void Visit(const char* name, Color& v) override;
  void VisitEnum(const char* name, int& v, const EnumEntries& entries) override;
  void VisitRef(const char* name, RefSlot& slot) override;
  void VisitAsset(const char* name, AssetRef& ref, const char* kind) override;
  void VisitList(const char* name, ListSlot& list) override;

 private:
  void Put(const char* name, nlohmann::ordered_json value);
  // The object being written, then one array per list being walked.
  std::vector<nlohmann::ordered_json> stack_;
};

// Vectors as dump arrays.
nlohmann::ordered_json DumpVec3(Vec3 v);

}  // namespace engine
