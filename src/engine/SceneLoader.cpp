// Scene and prefab files: parse, build into a scene that is not live, resolve references, and
// undo everything built when any part of the file is at fault.
#include "engine/SceneLoader.h"

#include "engine/NodePath.h"

#include <algorithm>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/Assets.h"
#include "engine/ComponentRegistry.h"
#include "engine/ContentFile.h"
#include "engine/JsonFields.h"
#include "engine/Layers.h"

namespace engine {

namespace fs = std::filesystem;
using json = nlohmann::json;

using content::CheckFormat;
using content::CheckKeys;
using content::ContentError;
using content::ParseJson;
using content::Quoted;
using content::ReadTextFile;
using content::Throw;

namespace {

constexpr int kMaxNodeDepth = 100;
constexpr std::size_t kMaxPrefabDepth = 32;

// The holder scene a world's prefab templates live in.
class PrefabHolder final : public WorldService {
 public:
  explicit PrefabHolder(World& world) : scene(&world.CreateHolderScene("Prefabs")) {}
  Scene* scene;
};

// A type name from the file as it stands when it looks like one, else quoted (messages stay on
// one line whatever the file holds).
std::string TypeText(std::string_view s) {
  bool plain = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '#';
  });
  return plain ? std::string(s) : Quoted(s);
}

// A descendant of `root` by a '/'-separated path relative to it ("" is the root itself).
Node* FindBelow(Node& root, std::string_view path) {
  Node* cur = &root;
  while (cur && !path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (part.empty()) return nullptr;
    cur = NthNamed(cur->Children(), part);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (slash != std::string_view::npos && path.empty()) return nullptr;
  }
  return cur;
}

// A component on `node` by "Type" (the first of that type) or "Type#n".
Component* FindComponentNamed(const Node& node, std::string_view typeName) {
  auto [type, nth] = SplitOccurrence(typeName);
  int seen = 0;
  for (auto& c : node.Components()) {
    if (type == c->TypeName() && ++seen == nth) return c.get();
  }
  return nullptr;
}

// The first component on `node` that the slot accepts (the slot then holds it).
bool SetFirstFitting(const Node& node, RefSlot& slot) {
  for (auto& c : node.Components()) {
    if (slot.SetObject(c.get())) return true;
  }
  return false;
}

bool IsNodeProperty(std::string_view key) {
  for (const char* k : {"name", "tag", "layer", "active", "position", "rotation", "quaternion", "scale"}) {
    if (key == k) return true;
  }
  return false;
}

// A prefab asked for by name: its template, or why there is none. A `local` error is about the
// request (the caller names its own place in its own file); otherwise the message is complete
// and names the prefab's file.
struct PrefabOutcome {
  Node* node = nullptr;
  bool local = false;
  std::string error;
};

PrefabOutcome BuildPrefab(const SceneLoader& loader, World& world, const std::string& name,
                          std::vector<std::string>& stack);

struct PendingFields {
  Component* component;
  const json* fields;
  std::string path;
  std::vector<std::pair<std::string, std::string>> keyPaths;
};

// One file being built: its roots, its local ids and the fields whose references wait for the
// second pass.
class FileBuild {
 public:
  FileBuild(const SceneLoader& loader, World& world, Scene& target, std::string label,
            std::vector<std::string>& prefabStack)
      : loader_(loader), world_(world), target_(target), label_(std::move(label)), stack_(prefabStack) {}

  // Parses and builds; false with the message, everything built so far removed again.
  bool Run(std::string_view text, bool prefab, std::string& error) {
    try {
      json doc;
      if (!ParseJson(text, label_, doc, error)) return false;
      Build(doc, prefab);
      return true;
    } catch (const ContentError& e) {
      error = e.message;
    } catch (const std::exception& e) {
      error = label_ + ": " + e.what();
    } catch (...) {
      error = label_ + ": unexpected failure";
    }
    RemoveRoots();
    return false;
  }

  const std::vector<Node*>& Roots() const { return roots_; }

 private:
  void Build(const json& doc, bool prefab) {
    if (!doc.is_object()) Throw(label_, "", "expected an object {\"format\": 1, \"nodes\": [...]}");
    CheckKeys(doc, label_, "", {"format", "name", "nodes"});
    CheckFormat(doc, label_);
    if (auto it = doc.find("name"); it != doc.end() && !it->is_string())
      Throw(label_, "name", "expected a string, got " + JsonBrief(*it));
    auto nodes = doc.find("nodes");
    if (nodes == doc.end()) Throw(label_, "", "missing \"nodes\"");
    if (!nodes->is_array()) Throw(label_, "nodes", "expected an array of nodes, got " + JsonBrief(*nodes));
    if (prefab && nodes->size() != 1)
      Throw(label_, "nodes", "a prefab file holds exactly one root node, not " + std::to_string(nodes->size()));
    for (std::size_t i = 0; i < nodes->size(); ++i) BuildNode((*nodes)[i], JsonPathIndex("nodes", i), nullptr, 0);
    ResolveReferences();
  }

  void RemoveRoots() {
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) world_.DestroyImmediate(*it);
    roots_.clear();
  }

  // --- nodes ---

  Node* BuildNode(const json& j, const std::string& path, Node* parent, int depth) {
    if (depth >= kMaxNodeDepth) Throw(label_, path, "nodes nested deeper than " + std::to_string(kMaxNodeDepth));
    if (!j.is_object()) Throw(label_, path, "expected a node object, got " + JsonBrief(j));
    if (j.contains("prefab")) return BuildInstance(j, path, parent, depth);
    CheckKeys(j, label_, path,
              {"name", "id", "tag", "layer", "active", "position", "rotation", "quaternion", "scale", "components",
               "children"});
    auto name = j.find("name");
    if (name == j.end()) Throw(label_, path, "a node needs a \"name\"");
    if (!name->is_string()) Throw(label_, JsonPathKey(path, "name"), "expected a string, got " + JsonBrief(*name));
    Node* n = parent ? world_.CreateNode(name->get<std::string>(), parent)
                     : world_.CreateNodeIn(target_, name->get<std::string>());
    if (!parent) roots_.push_back(n);
    ApplyNodeProperties(*n, j, path);
    RegisterId(j, path, n);
    BuildComponents(*n, j, path);
    BuildChildren(*n, j, path, depth);
    return n;
  }

  Node* BuildInstance(const json& j, const std::string& path, Node* parent, int depth) {
    CheckKeys(j, label_, path,
              {"prefab", "name", "id", "tag", "layer", "active", "position", "rotation", "quaternion", "scale",
               "overrides", "components", "children"});
    const json& pj = j["prefab"];
    std::string prefabPath = JsonPathKey(path, "prefab");
    if (!pj.is_string() || pj.get_ref<const std::string&>().empty())
      Throw(label_, prefabPath, "expected a prefab name, got " + JsonBrief(pj));
    std::string prefabName = pj.get<std::string>();
    PrefabOutcome o = BuildPrefab(loader_, world_, prefabName, stack_);
    if (!o.node) {
      if (o.local) Throw(label_, prefabPath, o.error);
      throw ContentError{o.error + " (in prefab " + Quoted(prefabName) + ", used at " + label_ + ": " + path + ")"};
    }
    Node* inst;
    if (parent) {
      inst = world_.Instantiate(*o.node, parent, false);
    } else {
      // Instantiate places a copy under a parent or in the active scene; a staging root keeps it
      // in the scene being built, and is gone again before anyone can see it.
      Node* staging = world_.CreateNodeIn(target_, "(staging)");
      roots_.push_back(staging);
      inst = world_.Instantiate(*o.node, staging, false);
      inst->SetParent(nullptr, false);
      roots_.back() = inst;
      world_.DestroyImmediate(staging);
    }
    ApplyNodeProperties(*inst, j, path);
    RegisterId(j, path, inst);
    if (auto ov = j.find("overrides"); ov != j.end())
      ApplyOverrides(*inst, *ov, JsonPathKey(path, "overrides"), prefabName, depth);
    BuildComponents(*inst, j, path);
    BuildChildren(*inst, j, path, depth);
    return inst;
  }

  void BuildChildren(Node& node, const json& j, const std::string& path, int depth) {
    auto children = j.find("children");
    if (children == j.end()) return;
    std::string cpath = JsonPathKey(path, "children");
    if (!children->is_array()) Throw(label_, cpath, "expected an array of nodes, got " + JsonBrief(*children));
    for (std::size_t i = 0; i < children->size(); ++i)
      BuildNode((*children)[i], JsonPathIndex(cpath, i), &node, depth + 1);
  }

  // name, tag, layer, active and the local transform, each when present.
  void ApplyNodeProperties(Node& n, const json& j, const std::string& path) {
    std::string message;
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) Throw(label_, JsonPathKey(path, "name"), "expected a string, got " + JsonBrief(*it));
      n.SetName(it->get<std::string>());
    }
    if (auto it = j.find("tag"); it != j.end()) {
      if (!it->is_string() || it->get_ref<const std::string&>().empty())
        Throw(label_, JsonPathKey(path, "tag"), "expected a tag name, got " + JsonBrief(*it));
      n.SetTag(it->get<std::string>());
    }
    if (auto it = j.find("layer"); it != j.end()) {
      std::string lp = JsonPathKey(path, "layer");
      int layer = 0;
      if (it->is_string()) {
        if (!LayerFromName(it->get_ref<const std::string&>(), layer))
          Throw(label_, lp, "no layer named " + JsonBrief(*it));
      } else if (!JsonToInt(*it, layer, message) || layer < 0 || layer >= LayerMask::kLayerCount) {
        Throw(label_, lp, "expected a layer name or a number 0 to 31, got " + JsonBrief(*it));
      }
      n.SetLayer(layer);
    }
    if (auto it = j.find("active"); it != j.end()) {
      if (!it->is_boolean())
        Throw(label_, JsonPathKey(path, "active"), "expected true or false, got " + JsonBrief(*it));
      n.SetActive(it->get<bool>());
    }
    if (auto it = j.find("position"); it != j.end()) {
      Vec3 p;
      if (!JsonToVec3(*it, p, message)) Throw(label_, JsonPathKey(path, "position"), message);
      n.SetLocalPosition(p);
    }
    auto rot = j.find("rotation");
    auto quat = j.find("quaternion");
    if (rot != j.end() && quat != j.end()) Throw(label_, path, "give \"rotation\" or \"quaternion\", not both");
    if (rot != j.end()) {
      if (!rot->is_array() || rot->size() != 3)
        Throw(label_, JsonPathKey(path, "rotation"), "expected Euler degrees [x, y, z], got " + JsonBrief(*rot));
      Quat q;
      if (!JsonToRotation(*rot, q, message)) Throw(label_, JsonPathKey(path, "rotation"), message);
      n.SetLocalRotation(q);
    }
    if (quat != j.end()) {
      if (!quat->is_array() || quat->size() != 4)
        Throw(label_, JsonPathKey(path, "quaternion"), "expected [x, y, z, w], got " + JsonBrief(*quat));
      Quat q;
      if (!JsonToRotation(*quat, q, message)) Throw(label_, JsonPathKey(path, "quaternion"), message);
      n.SetLocalRotation(q);
    }
    if (auto it = j.find("scale"); it != j.end()) {
      std::string sp = JsonPathKey(path, "scale");
      Vec3 s;
      if (it->is_number()) {
        float f = 1;
        if (!JsonToFloat(*it, f, message)) Throw(label_, sp, message);
        s = Vec3(f, f, f);
      } else if (!JsonToVec3(*it, s, message)) {
        Throw(label_, sp, "expected [x, y, z] or one number, got " + JsonBrief(*it));
      }
      n.SetLocalScale(s);
    }
  }

  void RegisterId(const json& j, const std::string& path, Object* object) {
    auto it = j.find("id");
    if (it == j.end()) return;
    std::string ip = JsonPathKey(path, "id");
    if (!it->is_string() || it->get_ref<const std::string&>().empty())
      Throw(label_, ip, "expected an id string, got " + JsonBrief(*it));
    const std::string& id = it->get_ref<const std::string&>();
    if (id.find_first_of(":/#") != std::string::npos) Throw(label_, ip, "an id may not contain ':', '/' or '#'");
    auto [pos, fresh] = ids_.emplace(id, IdEntry{object, ip});
    if (!fresh) Throw(label_, ip, "duplicate id " + Quoted(id) + " (first at " + pos->second.path + ")");
  }

  // --- components ---

  void BuildComponents(Node& node, const json& j, const std::string& path) {
    auto comps = j.find("components");
    if (comps == j.end()) return;
    std::string cpath = JsonPathKey(path, "components");
    if (!comps->is_array()) Throw(label_, cpath, "expected an array of components, got " + JsonBrief(*comps));
    for (std::size_t i = 0; i < comps->size(); ++i) BuildComponent(node, (*comps)[i], JsonPathIndex(cpath, i));
  }

  void BuildComponent(Node& node, const json& cj, const std::string& path) {
    if (!cj.is_object()) Throw(label_, path, "expected a component object, got " + JsonBrief(cj));
    CheckKeys(cj, label_, path, {"type", "enabled", "id", "fields"});
    auto type = cj.find("type");
    if (type == cj.end()) Throw(label_, path, "a component needs a \"type\"");
    std::string tp = JsonPathKey(path, "type");
    if (!type->is_string()) Throw(label_, tp, "expected a component type name, got " + JsonBrief(*type));
    auto made = ComponentRegistry::Instance().Create(type->get_ref<const std::string&>());
    if (!made) Throw(label_, tp, "unknown component type " + Quoted(type->get_ref<const std::string&>()));
    if (auto it = cj.find("enabled"); it != cj.end()) {
      if (!it->is_boolean())
        Throw(label_, JsonPathKey(path, "enabled"), "expected true or false, got " + JsonBrief(*it));
      made->SetEnabled(it->get<bool>());
    }
    static const json kNoFields = json::object();
    const json* fields = &kNoFields;
    std::string fp = JsonPathKey(path, "fields");
    if (auto it = cj.find("fields"); it != cj.end()) {
      if (!it->is_object()) Throw(label_, fp, "expected an object of fields, got " + JsonBrief(*it));
      fields = &*it;
    }
    Component* c = node.AttachComponent(std::move(made));
    ReadValues(*c, *fields, fp, {});
    RegisterId(cj, path, c);
  }

  // First pass over one set of field values; the references wait for the second.
  void ReadValues(Component& c, const json& fields, const std::string& path,
                  std::vector<std::pair<std::string, std::string>> keyPaths) {
    JsonFieldReader reader(fields, path, JsonFieldReader::Pass::Values);
    for (auto& [k, p] : keyPaths) reader.SetKeyPath(k, p);
    reader.SetAssetChecker([this](const std::string& name, const char* kind, std::string& message) {
      return CheckAsset(name, kind, message);
    });
    if (!reader.Read(c)) throw ContentError{label_ + ": " + reader.Error()};
    pending_.push_back({&c, &fields, path, std::move(keyPaths)});
  }

  // Assets other than prefabs are found by resource name when used; a prefab must exist now.
  bool CheckAsset(const std::string& name, const char* kind, std::string& message) {
    if (std::string_view(kind) != "prefab") return true;
    if (std::find(stack_.begin(), stack_.end(), name) != stack_.end()) return true;  // being built
    PrefabOutcome o = BuildPrefab(loader_, world_, name, stack_);
    if (!o.node) message = o.error;
    return o.node != nullptr;
  }

  // --- prefab overrides ---

  void ApplyOverrides(Node& inst, const json& ov, const std::string& path, const std::string& prefab, int depth) {
    if (!ov.is_object()) Throw(label_, path, "expected an object of overrides, got " + JsonBrief(ov));
    for (auto it = ov.begin(); it != ov.end(); ++it) {
      const std::string& key = it.key();
      std::string kp = JsonPathKey(path, key);
      auto colon = key.rfind(':');
      if (colon != std::string::npos) {
        // Flat form: "node/path:Type.field": value.
        std::string nodePart = key.substr(0, colon);
        std::string rest = key.substr(colon + 1);
        auto dot = rest.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == rest.size())
          Throw(label_, kp, "expected \"node/path:Type.field\" or a node path");
        Node* n = FindInInstance(inst, nodePart, kp, prefab);
        std::string type = rest.substr(0, dot), field = rest.substr(dot + 1);
        Component* c = FindComponentNamed(*n, type);
        if (!c)
          Throw(
              label_, kp,
              "no component " + TypeText(type) + " on node " + Quoted(nodePart) + " of prefab " + Quoted(prefab));
        overrideValues_.push_back(json::object({{field, it.value()}}));
        ReadValues(*c, overrideValues_.back(), kp, {{field, kp}});
        continue;
      }
      // Nested form: "node/path": {node properties..., "Type": {fields...}}.
      Node* n = FindInInstance(inst, key, kp, prefab);
      const json& body = it.value();
      if (!body.is_object()) Throw(label_, kp, "expected node properties and components, got " + JsonBrief(body));
      ApplyNodeProperties(*n, body, kp);
      for (auto f = body.begin(); f != body.end(); ++f) {
        if (IsNodeProperty(f.key()) || f.key() == "children") continue;
        std::string fp = JsonPathKey(kp, f.key());
        Component* c = FindComponentNamed(*n, f.key());
        if (!c)
          Throw(label_, fp,
                "no component " + TypeText(f.key()) + " on node " + Quoted(key) + " of prefab " + Quoted(prefab));
        if (!f.value().is_object()) Throw(label_, fp, "expected an object of fields, got " + JsonBrief(f.value()));
        ReadValues(*c, f.value(), fp, {});
      }
      // Children added below a node inside the instance (a side's shape below a cube's side).
      BuildChildren(*n, body, kp, depth + 1);
    }
  }

  Node* FindInInstance(Node& inst, const std::string& rel, const std::string& path, const std::string& prefab) {
    Node* n = FindBelow(inst, rel);
    if (!n) Throw(label_, path, "no node " + Quoted(rel) + " in prefab " + Quoted(prefab));
    return n;
  }

  // --- references, second pass ---

  void ResolveReferences() {
    for (auto& p : pending_) {
      JsonFieldReader reader(*p.fields, p.path, JsonFieldReader::Pass::References);
      for (auto& [k, kp] : p.keyPaths) reader.SetKeyPath(k, kp);
      reader.SetResolver([this](const json& value, RefSlot& slot, std::string& message) {
        return Resolve(value, slot, message);
      });
      if (!reader.Read(*p.component)) throw ContentError{label_ + ": " + reader.Error()};
    }
  }

  // A node of this file by path from the file's roots ("Level/Kostka/Sides/Side#2") or "#id".
  Node* FindNode(const std::string& ref, std::string& message) {
    if (!ref.empty() && ref[0] == '#') {
      auto it = ids_.find(ref.substr(1));
      if (it == ids_.end()) {
        message = "no node with id " + Quoted(ref.substr(1));
        return nullptr;
      }
      auto* n = dynamic_cast<Node*>(it->second.object);
      if (!n) message = "id " + Quoted(ref.substr(1)) + " names a component, not a node";
      return n;
    }
    std::string_view rest = ref;
    auto slash = rest.find('/');
    Node* cur = rest.empty() ? nullptr : NthNamed(roots_, rest.substr(0, slash));
    if (cur && slash != std::string_view::npos) cur = FindBelow(*cur, rest.substr(slash + 1));
    if (!cur) message = "no node " + Quoted(ref);
    return cur;
  }

  bool Resolve(const json& value, RefSlot& slot, std::string& message) {
    const std::string& kind = value.begin().key();
    const std::string& text = value.begin().value().get_ref<const std::string&>();
    if (kind == "prefab") {
      PrefabOutcome o = BuildPrefab(loader_, world_, text, stack_);
      if (!o.node) {
        message = o.error;
        return false;
      }
      if (slot.IsNodeRef()) return slot.SetObject(o.node);
      if (SetFirstFitting(*o.node, slot)) return true;
      message = "prefab " + Quoted(text) + " has no component on its root that fits a " + slot.TargetKind() +
                " reference";
      return false;
    }
    if (kind == "node") {
      Node* n = FindNode(text, message);
      return n && slot.SetObject(n);
    }
    // "path:Type", "path:Type#2", "path" (the first fitting component), "#componentId",
    // "#nodeId" or "#nodeId:Type".
    auto colon = text.rfind(':');
    std::string nodePart = colon == std::string::npos ? text : text.substr(0, colon);
    std::string typePart = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    if (typePart.empty() && !nodePart.empty() && nodePart[0] == '#') {
      auto it = ids_.find(nodePart.substr(1));
      if (it != ids_.end() && dynamic_cast<Component*>(it->second.object)) {
        if (slot.SetObject(it->second.object)) return true;
        message = "component " + Quoted(text) + " (" + dynamic_cast<Component*>(it->second.object)->TypeName() +
                  ") does not fit a " + slot.TargetKind() + " reference";
        return false;
      }
    }
    Node* n = FindNode(nodePart, message);
    if (!n) return false;
    if (typePart.empty()) {
      if (SetFirstFitting(*n, slot)) return true;
      message = "node " + Quoted(nodePart) + " has no component that fits a " + slot.TargetKind() + " reference";
      return false;
    }
    Component* c = FindComponentNamed(*n, typePart);
    if (!c) {
      message = "no component " + TypeText(typePart) + " on node " + Quoted(nodePart);
      return false;
    }
    if (slot.SetObject(c)) return true;
    message = "component " + Quoted(text) + " does not fit a " + slot.TargetKind() + " reference";
    return false;
  }

  const SceneLoader& loader_;
  World& world_;
  Scene& target_;
  std::string label_;
  std::vector<std::string>& stack_;
  std::vector<Node*> roots_;
  struct IdEntry {
    Object* object;
    std::string path;
  };
  std::map<std::string, IdEntry, std::less<>> ids_;
  std::vector<PendingFields> pending_;
  std::deque<json> overrideValues_;  // flat overrides rewritten as field objects; stable addresses
};

bool ValidPrefabName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    auto slash = name.find('/', start);
    std::string_view part =
        name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

PrefabOutcome BuildPrefab(const SceneLoader& loader, World& world, const std::string& name,
                          std::vector<std::string>& stack) {
  PrefabOutcome out;
  auto& catalog = world.Service<AssetCatalog>();
  if (Node* t = catalog.FindPrefab(name)) {
    out.node = t;
    return out;
  }
  out.local = true;
  if (!ValidPrefabName(name)) {
    out.error = "bad prefab name " + Quoted(name);
    return out;
  }
  if (auto it = std::find(stack.begin(), stack.end(), name); it != stack.end()) {
    out.error = "prefab cycle: ";
    for (; it != stack.end(); ++it) out.error += *it + " -> ";
    out.error += name;
    return out;
  }
  if (stack.size() >= kMaxPrefabDepth) {
    out.error = "prefabs nested deeper than " + std::to_string(kMaxPrefabDepth);
    return out;
  }
  fs::path file = loader.ContentRoot() / "prefabs" / (name + ".json");
  std::string text;
  if (!ReadTextFile(file, text)) {
    out.error = "no prefab " + Quoted(name) + " (no file " + loader.FileLabel(file) + ")";
    return out;
  }
  out.local = false;
  stack.push_back(name);
  FileBuild build(loader, world, *world.Service<PrefabHolder>().scene, loader.FileLabel(file), stack);
  bool ok = build.Run(text, true, out.error);
  stack.pop_back();
  if (!ok) return out;
  out.node = build.Roots().front();
  catalog.RegisterPrefab(name, out.node);
  return out;
}

}  // namespace

// --- SceneLoader ---

SceneLoader::SceneLoader(fs::path contentRoot) : root_(std::move(contentRoot)) {}

std::string SceneLoader::FileLabel(const fs::path& path) const {
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec).lexically_normal();
  fs::path root = fs::absolute(root_, ec).lexically_normal();
  fs::path rel = abs.lexically_relative(root);
  if (!ec && !rel.empty() && *rel.begin() != "..") return rel.generic_string();
  return path.generic_string();
}

fs::path SceneLoader::ScenePath(std::string_view nameOrPath) const {
  if (nameOrPath.size() > 5 && nameOrPath.substr(nameOrPath.size() - 5) == ".json") return fs::path(nameOrPath);
  return root_ / "scenes" / (std::string(nameOrPath) + ".json");
}

bool SceneLoader::LoadSceneFile(World& world, Scene& scene, const fs::path& path, std::string& error) const {
  std::string label = FileLabel(path);
  if (scene.IsLive()) {
    error = label + ": cannot build into a live scene";
    return false;
  }
  std::string text;
  if (!ReadTextFile(path, text)) {
    std::error_code ec;
    error = label + (fs::exists(path, ec) ? ": cannot read file" : ": no such file");
    return false;
  }
  return LoadSceneText(world, scene, text, label, error);
}

bool SceneLoader::LoadSceneText(World& world, Scene& scene, std::string_view text, const std::string& fileLabel,
                                std::string& error) const {
  if (scene.IsLive()) {
    error = fileLabel + ": cannot build into a live scene";
    return false;
  }
  std::vector<std::string> stack;
  FileBuild build(*this, world, scene, fileLabel, stack);
  return build.Run(text, false, error);
}

Node* SceneLoader::LoadPrefab(World& world, std::string_view name, std::string& error) const {
  std::vector<std::string> stack;
  PrefabOutcome o = BuildPrefab(*this, world, std::string(name), stack);
  if (!o.node) error = o.local ? "prefab " + Quoted(name) + ": " + o.error : o.error;
  return o.node;
}

SceneBuilder MakeSceneBuilder(fs::path contentRoot) {
  auto loader = std::make_shared<const SceneLoader>(std::move(contentRoot));
  return [loader](World& world, Scene& scene, std::string& error) {
    return loader->LoadSceneFile(world, scene, loader->ScenePath(scene.Name()), error);
  };
}

}  // namespace engine
