// Field reading from scene files and field writing for dumps.
#include "engine/JsonFields.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/Component.h"
#include "engine/Layers.h"
#include "engine/Node.h"
#include "engine/Scene.h"

namespace engine {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// --- paths ---

namespace {
bool IsIdentifier(std::string_view key) {
  if (key.empty()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    bool digit = c >= '0' && c <= '9';
    if (!alpha && !(digit && i > 0)) return false;
  }
  return true;
}
}  // namespace

std::string JsonPathKey(std::string_view base, std::string_view key) {
  std::string out(base);
  if (IsIdentifier(key)) {
    if (!out.empty()) out += '.';
    out += key;
  } else {
    out += "[";
    out += json(std::string(key)).dump(-1, ' ', false, json::error_handler_t::replace);
    out += "]";
  }
  return out;
}

std::string JsonPathIndex(std::string_view base, std::size_t index) {
  return std::string(base) + "[" + std::to_string(index) + "]";
}

std::string JsonPathText(std::string_view path) { return path.empty() ? "(root)" : std::string(path); }

// --- layers ---

bool LayerFromName(std::string_view name, int& layer) {
  int i = LayerMask::NameToLayer(name);
  if (i < 0) return false;
  layer = i;
  return true;
}

const char* LayerNameOf(int layer) {
  const std::string& name = LayerMask::LayerToName(layer);
  return name.empty() ? nullptr : name.c_str();
}

// --- names ---

namespace {
// 1 for the first sibling with the node's name, 2 for the second ...
int Occurrence(const Node& node) {
  const std::vector<std::unique_ptr<Node>>* siblings = nullptr;
  if (node.Parent()) {
    siblings = &node.Parent()->Children();
  } else if (node.GetScene()) {
    siblings = &node.GetScene()->Roots();
  }
  if (!siblings) return 1;
  int n = 0;
  for (auto& s : *siblings) {
    if (s->Name() == node.Name()) ++n;
    if (s.get() == &node) return n;
  }
  return 1;
}
}  // namespace

std::string NodePath(const Node& node) {
  std::vector<const Node*> chain;
  for (const Node* n = &node; n; n = n->Parent()) chain.push_back(n);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += (*it)->Name();
    int k = Occurrence(**it);
    if (k > 1) out += "#" + std::to_string(k);
  }
  return out;
}

std::string ComponentName(const Component& component) {
  std::string type = component.TypeName();
  Node* node = component.GetNode();
  if (!node) return type;
  int n = 0;
  for (auto& c : node->Components()) {
    if (type == c->TypeName()) ++n;
    if (c.get() == &component) break;
  }
  return n > 1 ? type + "#" + std::to_string(n) : type;
}

ojson ReferenceJson(const Object* target) {
  if (!target) return nullptr;
  const Node* node = dynamic_cast<const Node*>(target);
  std::string text;
  if (node) {
    text = NodePath(*node);
  } else if (auto* c = dynamic_cast<const Component*>(target)) {
    node = c->GetNode();
    if (!node) return nullptr;
    text = NodePath(*node) + ":" + ComponentName(*c);
  } else {
    return nullptr;
  }
  if (node->GetScene() && !node->GetScene()->IsLive()) return ojson{{"prefab", text}};
  return text;
}

ojson RoundTripNumber(float value) {
  if (!std::isfinite(value)) return nullptr;
  if (value == 0.0f) return 0.0;  // no "-0.0" in dumps
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  *res.ptr = '\0';
  // The shortest float decimal, held as the double nearest to it: the JSON writer then prints
  // those same digits.
  return std::strtod(buf, nullptr);
}

ojson DumpVec3(Vec3 v) { return ojson::array({RoundTripNumber(v.x), RoundTripNumber(v.y), RoundTripNumber(v.z)}); }

// --- value readers ---

namespace {
// Bounded in depth and length: messages quote untrusted input, which may nest without end.
void AppendBrief(const json& j, std::string& out, int depth) {
  if (out.size() > 40) return;
  if (j.is_array() || j.is_object()) {
    if (depth > 2) {
      out += j.is_array() ? "[...]" : "{...}";
      return;
    }
    out += j.is_array() ? '[' : '{';
    bool first = true;
    for (auto it = j.begin(); it != j.end() && out.size() <= 40; ++it) {
      if (!first) out += ", ";
      first = false;
      if (j.is_object()) out += json(it.key()).dump(-1, ' ', false, json::error_handler_t::replace) + ": ";
      AppendBrief(it.value(), out, depth + 1);
    }
    out += j.is_array() ? ']' : '}';
    return;
  }
  out += j.dump(-1, ' ', false, json::error_handler_t::replace);
}
}  // namespace

std::string JsonBrief(const json& j) {
  std::string s;
  AppendBrief(j, s, 0);
  if (s.size() > 44) {
    std::size_t cut = 40;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
    s = s.substr(0, cut) + " ...";
  }
  return s;
}

bool JsonToFloat(const json& j, float& out, std::string& message) {
  if (!j.is_number()) {
    message = "expected a number, got " + JsonBrief(j);
    return false;
  }
  double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
    message = "number " + JsonBrief(j) + " is out of range for a float";
    return false;
  }
  out = static_cast<float>(d);
  return true;
}

bool JsonToInt(const json& j, int& out, std::string& message) {
  if (j.is_number_unsigned()) {
    auto u = j.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT_MAX)) {
      message = "number " + JsonBrief(j) + " is out of range for an integer";
      return false;
    }
    out = static_cast<int>(u);
    return true;
  }
  if (j.is_number_integer()) {
    auto i = j.get<std::int64_t>();
    if (i < INT_MIN || i > INT_MAX) {
      message = "number " + JsonBrief(j) + " is out of range for an integer";
      return false;
    }
    out = static_cast<int>(i);
    return true;
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    if (std::isfinite(d) && d == std::floor(d)) {
      if (d < INT_MIN || d > INT_MAX) {
        message = "number " + JsonBrief(j) + " is out of range for an integer";
        return false;
      }
      out = static_cast<int>(d);
      return true;
    }
  }
  message = "expected an integer, got " + JsonBrief(j);
  return false;
}

namespace {
bool JsonToFloats(const json& j, float* out, std::size_t n, const char* shape, std::string& message) {
  if (!j.is_array() || j.size() != n) {
    message = std::string("expected ") + shape + ", got " + JsonBrief(j);
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!JsonToFloat(j[i], out[i], message)) {
      message = "element " + std::to_string(i) + ": " + message;
      return false;
    }
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool JsonToVec3(const json& j, Vec3& out, std::string& message) {
  float f[3];
  if (!JsonToFloats(j, f, 3, "[x, y, z]", message)) return false;
  out = Vec3(f[0], f[1], f[2]);
  return true;
}

bool JsonToRotation(const json& j, Quat& out, std::string& message) {
  if (j.is_array() && j.size() == 4) {
    float f[4];
    if (!JsonToFloats(j, f, 4, "[x, y, z, w]", message)) return false;
    double len2 = double(f[0]) * f[0] + double(f[1]) * f[1] + double(f[2]) * f[2] + double(f[3]) * f[3];
    if (!(len2 > 1e-12) || !std::isfinite(len2)) {
      message = "quaternion " + JsonBrief(j) + " has no direction";
      return false;
    }
    out = Normalized(Quat(f[3], f[0], f[1], f[2]));
    return true;
  }
  float f[3];
  if (!JsonToFloats(j, f, 3, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]", message)) return false;
  out = Euler(f[0], f[1], f[2]);
  return true;
}

bool JsonToColor(const json& j, Color& out, std::string& message) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float ch[4] = {0, 0, 0, 1};
      bool ok = true;
      for (std::size_t k = 0; k * 2 + 1 < s.size(); ++k) {
        int hi = HexDigit(s[1 + 2 * k]), lo = HexDigit(s[2 + 2 * k]);
        if (hi < 0 || lo < 0) ok = false;
        ch[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) {
        out = Color(ch[0], ch[1], ch[2], ch[3]);
        return true;
      }
    }
    message = "expected a colour [r, g, b, a] or \"#RRGGBB[AA]\", got " + JsonBrief(j);
    return false;
  }
  if (j.is_array() && j.size() == 3) {
    float f[3];
    if (!JsonToFloats(j, f, 3, "[r, g, b]", message)) return false;
    out = Color(f[0], f[1], f[2], 1.0f);
    return true;
  }
  float f[4];
  if (!JsonToFloats(j, f, 4, "a colour [r, g, b, a] or \"#RRGGBB[AA]\"", message)) return false;
  out = Color(f[0], f[1], f[2], f[3]);
  return true;
}

// --- the reader ---

JsonFieldReader::JsonFieldReader(const json& fields, std::string path, Pass pass)
    : fields_(fields), base_(std::move(path)), pass_(pass) {}

void JsonFieldReader::Fail(const std::string& path, std::string message) {
  if (error_.empty()) error_ = JsonPathText(path) + ": " + message;
}

const json* JsonFieldReader::Take(const char* name, std::string& path) {
  if (!error_.empty()) return nullptr;
  if (name[0] == '\0') {
    if (elements_.empty()) return nullptr;
    path = elements_.back().path;
    return elements_.back().value;
  }
  if (!elements_.empty()) return nullptr;  // list elements carry no named fields
  seen_.insert(name);
  if (!fields_.is_object()) return nullptr;
  auto it = fields_.find(name);
  if (it == fields_.end()) return nullptr;
  auto kp = keyPaths_.find(std::string_view(name));
  path = kp != keyPaths_.end() ? kp->second : JsonPathKey(base_, name);
  return &*it;
}

bool JsonFieldReader::Read(Component& c) {
  c.Fields(*this);
  if (error_.empty() && pass_ == Pass::Values && fields_.is_object()) {
    for (auto it = fields_.begin(); it != fields_.end(); ++it) {
      if (seen_.count(it.key())) continue;
      auto kp = keyPaths_.find(it.key());
      Fail(kp != keyPaths_.end() ? kp->second : JsonPathKey(base_, it.key()),
           "unknown field " + json(it.key()).dump(-1, ' ', false, json::error_handler_t::replace) + " of " +
               c.TypeName());
      break;
    }
  }
  return error_.empty();
}

void JsonFieldReader::Visit(const char* name, bool& v) {
  std::string path;
  const json* p = Take(name, path);
  if (!p || pass_ != Pass::Values) return;
  if (!p->is_boolean()) return Fail(path, "expected true or false, got " + JsonBrief(*p));
  v = p->get<bool>();
}

void JsonFieldReader::Visit(const char* name, int& v) {
  std::string path, message;
  const json* p = Take(name, path);
  if (!p || pass_ != Pass::Values) return;
  if (!JsonToInt(*p, v, message)) Fail(path, message);
}

void JsonFieldReader::Visit(const char* name, float& v) {
  std::string path, message;
  const json* p = Take(name, path);
  if (!p || pass_ != Pass::Values) return;
  if (!JsonToFloat(*p, v, message)) Fail(path, message);
}

void JsonFieldReader::Visit(const char* name, std::string& v) {
  std::string path;
  const json* p = Take(name, path);
  if (!p || pass_ != Pass::Values) return;
  if (!p->is_string()) return Fail(path, "expected a string, got " + JsonBrief(*p));
  v = p->get<std::string>();
}

void JsonFieldReader::Visit(const char* name, Vec2& v) {
  std::string path, message;
  const json* p = Take(name, path);
  if (!p || pass_ != Pass::Values) return;
  float f[2];
  if (!JsonToFloats(*p, f, 2, "[x, y]", message)) return Fail(path, message);
  v = Vec2(f[0], f[1]);
}

void JsonFieldReader::Visit(const char* name, Vec3& v) {
  std::string path, message;
  const json* p = Take(name, path);
  if (!p || pass_ != Pass::Values) return;
  if (!JsonToVec3(*p, v, message)) Fail(path, message);
}

void JsonFieldReader::Visit(const char* name, Quat& v) {
  std::string path, message;
  const json* p = Take(name, path);
  if (!p || pass_ != Pass::Values) return;
  if (!JsonToRotation(*p, v, message)) Fail(path, message);
}

void JsonFieldReader::Visit(const char* name, Color& v) {
  std::string path, message;
  const json* p = Take(name, path);
  if (!p || pass_ != Pass::Values) return;
  if (!JsonToColor(*p, v, message)) Fail(path, message);
}

void JsonFieldReader::VisitEnum(const char* name, int& v, const EnumEntries& entries) {
  std::string path;
  const json* p = Take(name, path);
  if (!p || pass_ != Pass::Values) return;
  if (p->is_string()) {
    if (entries.ValueOf(p->get_ref<const std::string&>(), v)) return;
  } else if (p->is_number_integer()) {
    int i = 0;
    std::string ignored;
    if (JsonToInt(*p, i, ignored) && entries.NameOf(i)) {
      v = i;
      return;
    }
  }
  std::string names;
  for (std::size_t i = 0; i < entries.size; ++i) names += (i ? ", " : "") + std::string(entries.data[i].name);
  Fail(path, "no enumerator " + JsonBrief(*p) + " (one of " + names + ")");
}

void JsonFieldReader::VisitRef(const char* name, RefSlot& slot) {
  std::string path;
  const json* p = Take(name, path);
  if (!p) return;
  if (pass_ == Pass::References) {
    if (p->is_null() || !resolver_) return;
    std::string message;
    if (!resolver_(*p, slot, message)) Fail(path, message);
    return;
  }
  if (p->is_null()) {
    slot.SetObject(nullptr);
    return;
  }
  const char* want = slot.IsNodeRef() ? "node" : "component";
  std::string expected = slot.IsNodeRef()
                             ? "expected a node reference {\"node\": \"path\"}, {\"prefab\": \"Name\"} or null"
                             : "expected a component reference {\"component\": \"path:Type\"}, {\"prefab\": "
                               "\"Name\"} or null";
  if (!p->is_object() || p->size() != 1) return Fail(path, expected + ", got " + JsonBrief(*p));
  const std::string& key = p->begin().key();
  if (key != want && key != "prefab") {
    if (key == "node" || key == "component") return Fail(path, expected + ", got a " + key + " reference");
    return Fail(path, expected + ", got " + JsonBrief(*p));
  }
  if (!p->begin().value().is_string() || p->begin().value().get_ref<const std::string&>().empty())
    return Fail(path, expected + ", got " + JsonBrief(*p));
}

void JsonFieldReader::VisitAsset(const char* name, AssetRef& ref, const char* kind) {
  std::string path;
  const json* p = Take(name, path);
  if (!p || pass_ != Pass::Values) return;
  if (p->is_null()) {
    ref.name.clear();
    return;
  }
  if (!p->is_string()) return Fail(path, std::string("expected a ") + kind + " name, got " + JsonBrief(*p));
  ref.name = p->get<std::string>();
  std::string message;
  if (!ref.name.empty() && assetChecker_ && !assetChecker_(ref.name, kind, message)) Fail(path, message);
}

void JsonFieldReader::VisitList(const char* name, ListSlot& list) {
  std::string path;
  const json* p = Take(name, path);
  if (!p) return;
  if (!p->is_array()) {
    if (pass_ == Pass::Values) Fail(path, "expected an array, got " + JsonBrief(*p));
    return;
  }
  std::size_t n = p->size();
  if (pass_ == Pass::Values) {
    list.Resize(n);
  } else if (list.Size() < n) {
    n = list.Size();
  }
  for (std::size_t i = 0; i < n && error_.empty(); ++i) {
    elements_.push_back({&(*p)[i], JsonPathIndex(path, i)});
    list.VisitElement(*this, i);
    elements_.pop_back();
  }
}

// --- the writer ---

ojson JsonFieldWriter::Write(Component& c) {
  stack_.clear();
  stack_.push_back(ojson::object());
  c.Fields(*this);
  ojson out = std::move(stack_.front());
  stack_.clear();
  return out;
}

void JsonFieldWriter::Put(const char* name, ojson value) {
  ojson& top = stack_.back();
  if (top.is_array()) {
    top.push_back(std::move(value));
  } else {
    top[name] = std::move(value);
  }
}

void JsonFieldWriter::Visit(const char* name, bool& v) { Put(name, v); }
void JsonFieldWriter::Visit(const char* name, int& v) { Put(name, v); }
void JsonFieldWriter::Visit(const char* name, float& v) { Put(name, RoundTripNumber(v)); }
void JsonFieldWriter::Visit(const char* name, std::string& v) { Put(name, v); }
void JsonFieldWriter::Visit(const char* name, Vec2& v) {
  Put(name, ojson::array({RoundTripNumber(v.x), RoundTripNumber(v.y)}));
}
void JsonFieldWriter::Visit(const char* name, Vec3& v) { Put(name, DumpVec3(v)); }
void JsonFieldWriter::Visit(const char* name, Quat& v) { Put(name, DumpVec3(ToEuler(v))); }
void JsonFieldWriter::Visit(const char* name, Color& v) {
  Put(name,
      ojson::array({RoundTripNumber(v.r), RoundTripNumber(v.g), RoundTripNumber(v.b), RoundTripNumber(v.a)}));
}
void JsonFieldWriter::VisitEnum(const char* name, int& v, const EnumEntries& entries) {
  const char* n = entries.NameOf(v);
  if (n) {
    Put(name, n);
  } else {
    Put(name, v);
  }
}
void JsonFieldWriter::VisitRef(const char* name, RefSlot& slot) { Put(name, ReferenceJson(slot.GetObject())); }
void JsonFieldWriter::VisitAsset(const char* name, AssetRef& ref, const char*) {
  if (ref.name.empty()) {
    Put(name, nullptr);
  } else {
    Put(name, ref.name);
  }
}
void JsonFieldWriter::VisitList(const char* name, ListSlot& list) {
  stack_.push_back(ojson::array());
  for (std::size_t i = 0; i < list.Size(); ++i) list.VisitElement(*this, i);
  ojson arr = std::move(stack_.back());
  stack_.pop_back();
  Put(name, std::move(arr));
}

}  // namespace engine
