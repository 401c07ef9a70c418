// Lighting presets: their stream, their files, and capturing and applying the three lights.
#include "presentation/LightsData.h"

#include "engine/Node.h"
#include "engine/Nrbf.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "engine/render/Light.h"
#include "presentation/DirectionalLightMain.h"
#include "presentation/ExtraLightInner.h"
#include "presentation/MovingPointLightScript.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

namespace nrbf = engine::nrbf;

namespace {

// The library the stream records for our classes.
constexpr const char* kLibrary = "Quarterturn";
constexpr const char* kRootClass = "LightsData";
constexpr const char* kColorClass = "LightsData+ColorSerializer";
constexpr const char* kQuatClass = "LightsData+QuaternionSerializer";

std::shared_ptr<const nrbf::ClassInfo> ClassOf(const char* name, std::initializer_list<const char*> members) {
  auto info = std::make_shared<nrbf::ClassInfo>();
  info->name = name;
  info->library = kLibrary;
  for (const char* m : members) info->members.push_back({m, nrbf::MemberType::Of(nrbf::PrimitiveType::Single)});
  return info;
}

std::shared_ptr<const nrbf::ClassInfo> RootClass() {
  using nrbf::MemberType;
  using nrbf::PrimitiveType;
  auto info = std::make_shared<nrbf::ClassInfo>();
  info->name = kRootClass;
  info->library = kLibrary;
  const MemberType single = MemberType::Of(PrimitiveType::Single);
  const MemberType color = MemberType::Class(kColorClass, kLibrary);
  const MemberType quat = MemberType::Class(kQuatClass, kLibrary);
  info->members = {{"colorSet", MemberType::Of(PrimitiveType::Int32)},
                   {"extraInnerLightIntensity", single},
                   {"extraInnerLightColor", color},
                   {"extraInnerLightRotation", quat},
                   {"directionalLightMainIntensity", single},
                   {"directionalLightMainColor", color},
                   {"directionalLightMainRotation", quat},
                   {"movingPointLightIntensity", single},
                   {"movingPointLightMainColor", color},
                   {"movingPointLightRange", single}};
  return info;
}

bool KnownSet(EColorSet set) {
  const auto v = static_cast<std::int32_t>(set);
  return v >= static_cast<std::int32_t>(EColorSet::PURPLE) && v <= static_cast<std::int32_t>(EColorSet::PILLARS);
}

// The first null colour or rotation member's name, or nullptr.
const char* NullMember(const LightsData& d) {
  if (!d.extraInnerLightColor) return "extraInnerLightColor";
  if (!d.extraInnerLightRotation) return "extraInnerLightRotation";
  if (!d.directionalLightMainColor) return "directionalLightMainColor";
  if (!d.directionalLightMainRotation) return "directionalLightMainRotation";
  if (!d.movingPointLightMainColor) return "movingPointLightMainColor";
  return nullptr;
}

std::string SetText(EColorSet set) { return std::to_string(static_cast<std::int32_t>(set)); }

// Why the record's values cannot go onto lights (a non-finite value, a zero rotation), or empty.
std::string BadValue(const LightsData& d) {
  auto finite = [](std::initializer_list<float> v) {
    for (float f : v) {
      if (!std::isfinite(f)) return false;
    }
    return true;
  };
  auto color = [&](const LightsData::ColorSerializer& c) { return finite({c.r, c.g, c.b, c.a}); };
  auto rotation = [&](const LightsData::QuaternionSerializer& q, const char* name) -> std::string {
    if (!finite({q.x, q.y, q.z, q.w})) return std::string(name) + " is not finite";
    if (q.x == 0 && q.y == 0 && q.z == 0 && q.w == 0) return std::string(name) + " is the zero quaternion";
    return {};
  };
  if (!finite({d.extraInnerLightIntensity, d.directionalLightMainIntensity, d.movingPointLightIntensity,
               d.movingPointLightRange}) ||
      !color(*d.extraInnerLightColor) || !color(*d.directionalLightMainColor) || !color(*d.movingPointLightMainColor)) {
    return "a value is not a finite number";
  }
  if (std::string r = rotation(*d.extraInnerLightRotation, "extraInnerLightRotation"); !r.empty()) return r;
  return rotation(*d.directionalLightMainRotation, "directionalLightMainRotation");
}

}  // namespace

std::optional<std::string> LightsData::FileName(EColorSet set) {
  if (!KnownSet(set)) return std::nullopt;
  return std::string(kFilePrefix) + ToString(set);
}

std::optional<std::filesystem::path> LightsData::PresetPath(const std::filesystem::path& dataFolder, EColorSet set) {
  const std::optional<std::string> name = FileName(set);
  if (!name) return std::nullopt;
  return dataFolder / std::filesystem::path(kPresetFolder) / *name;
}

std::vector<std::uint8_t> LightsData::Encode(const LightsData& data, std::string& error) {
  if (!KnownSet(data.colorSet)) {
    error = "colour set " + SetText(data.colorSet) + " is not one of the colour sets";
    return {};
  }
  if (const char* member = NullMember(data)) {
    error = std::string("member ") + member + " is null";
    return {};
  }
  static const auto colorInfo = ClassOf(kColorClass, {"r", "g", "b", "a"});
  static const auto quatInfo = ClassOf(kQuatClass, {"x", "y", "z", "w"});
  static const auto rootInfo = RootClass();
  nrbf::Document doc;
  doc.root = doc.Add(nrbf::ClassObject::Of(rootInfo));
  auto addColor = [&](const ColorSerializer& c) {
    nrbf::ClassObject o = nrbf::ClassObject::Of(colorInfo);
    o.values = {c.r, c.g, c.b, c.a};
    return nrbf::Reference{doc.Add(std::move(o))};
  };
  auto addQuat = [&](const QuaternionSerializer& q) {
    nrbf::ClassObject o = nrbf::ClassObject::Of(quatInfo);
    o.values = {q.x, q.y, q.z, q.w};
    return nrbf::Reference{doc.Add(std::move(o))};
  };
  const nrbf::Reference extraColor = addColor(*data.extraInnerLightColor);
  const nrbf::Reference extraRotation = addQuat(*data.extraInnerLightRotation);
  const nrbf::Reference mainColor = addColor(*data.directionalLightMainColor);
  const nrbf::Reference mainRotation = addQuat(*data.directionalLightMainRotation);
  const nrbf::Reference pointColor = addColor(*data.movingPointLightMainColor);
  auto& root = std::get<nrbf::ClassObject>(doc.objects.at(doc.root));
  root.values = {static_cast<std::int32_t>(data.colorSet),
                 data.extraInnerLightIntensity,
                 extraColor,
                 extraRotation,
                 data.directionalLightMainIntensity,
                 mainColor,
                 mainRotation,
                 data.movingPointLightIntensity,
                 pointColor,
                 data.movingPointLightRange};
  nrbf::WriteResult w = nrbf::Write(doc);
  if (!w.ok()) error = w.error;
  return std::move(w.bytes);
}

LightsData::LoadResult LightsData::Decode(std::span<const std::uint8_t> bytes, std::string_view source) {
  LoadResult result;
  nrbf::ReadResult read = nrbf::Read(bytes, source);
  if (!read.ok()) {
    result.error = std::move(read.error);
    return result;
  }
  const nrbf::Document& doc = read.document;
  const std::string where = std::string(source) + ": ";
  const auto* root = doc.Get<nrbf::ClassObject>(doc.root);
  if (!root || root->info->name != kRootClass) {
    result.error = where + "the root object is " + nrbf::Describe(*doc.Find(doc.root)) + ", not a LightsData record";
    return result;
  }
  std::string error;
  auto fail = [&](const std::string& why) {
    if (error.empty()) error = where + why;
  };
  auto number = [&](const nrbf::ClassObject& o, const char* member, const std::string& owner) {
    const std::optional<float> v = o.Get<float>(member);
    if (!v) {
      fail(owner + member + " is missing or not a 32-bit float");
      return 0.0f;
    }
    if (!std::isfinite(*v)) fail(owner + member + " is not a finite number");
    return *v;
  };
  auto object = [&](const char* member, const char* cls) -> const nrbf::ClassObject* {
    const nrbf::Value* v = root->Find(member);
    if (!v) {
      fail(std::string("member ") + member + " is missing");
      return nullptr;
    }
    if (std::holds_alternative<nrbf::Null>(*v)) {
      fail(std::string("member ") + member + " is null");
      return nullptr;
    }
    const auto* o = doc.Resolve<nrbf::ClassObject>(*v);
    if (!o || o->info->name != cls) {
      fail(std::string("member ") + member + " is not a " + cls + " record");
      return nullptr;
    }
    return o;
  };
  auto color = [&](const char* member) {
    auto out = std::make_shared<ColorSerializer>();
    if (const nrbf::ClassObject* o = object(member, kColorClass)) {
      const std::string owner = std::string(member) + ".";
      out->r = number(*o, "r", owner);
      out->g = number(*o, "g", owner);
      out->b = number(*o, "b", owner);
      out->a = number(*o, "a", owner);
    }
    return out;
  };
  auto rotation = [&](const char* member) {
    auto out = std::make_shared<QuaternionSerializer>();
    if (const nrbf::ClassObject* o = object(member, kQuatClass)) {
      const std::string owner = std::string(member) + ".";
      out->x = number(*o, "x", owner);
      out->y = number(*o, "y", owner);
      out->z = number(*o, "z", owner);
      out->w = number(*o, "w", owner);
      if (out->x == 0 && out->y == 0 && out->z == 0 && out->w == 0) fail(std::string(member) + " is the zero quaternion");
    }
    return out;
  };

  LightsData d;
  const std::optional<std::int32_t> set = root->Get<std::int32_t>("colorSet");
  if (!set) {
    fail("colorSet is missing or not a 32-bit integer");
  } else {
    d.colorSet = static_cast<EColorSet>(*set);
    if (!KnownSet(d.colorSet)) fail("colour set " + std::to_string(*set) + " is not one of the colour sets");
  }
  const std::string top;
  d.extraInnerLightIntensity = number(*root, "extraInnerLightIntensity", top);
  d.extraInnerLightColor = color("extraInnerLightColor");
  d.extraInnerLightRotation = rotation("extraInnerLightRotation");
  d.directionalLightMainIntensity = number(*root, "directionalLightMainIntensity", top);
  d.directionalLightMainColor = color("directionalLightMainColor");
  d.directionalLightMainRotation = rotation("directionalLightMainRotation");
  d.movingPointLightIntensity = number(*root, "movingPointLightIntensity", top);
  d.movingPointLightMainColor = color("movingPointLightMainColor");
  d.movingPointLightRange = number(*root, "movingPointLightRange", top);
  if (!error.empty()) {
    result.error = std::move(error);
    return result;
  }
  result.data = std::move(d);
  return result;
}

bool LightsData::Save(const LightsData& data, const std::filesystem::path& dataFolder, std::string& error) {
  const std::optional<std::filesystem::path> path = PresetPath(dataFolder, data.colorSet);
  if (!path) {
    error = "colour set " + SetText(data.colorSet) + " has no preset file name";
    return false;
  }
  const std::vector<std::uint8_t> bytes = Encode(data, error);
  if (bytes.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  if (ec) {
    error = path->parent_path().string() + ": cannot create the folder: " + ec.message();
    return false;
  }
  // A preset name has no '.', so the temporary never takes the name of another preset.
  std::filesystem::path tmp = *path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      error = tmp.string() + ": cannot write";
      if (!std::filesystem::is_directory(tmp, ec)) std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::filesystem::rename(tmp, *path, ec);
  if (ec) {
    error = path->string() + ": cannot replace: " + ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

LightsData::LoadResult LightsData::Load(EColorSet set, const std::filesystem::path& dataFolder) {
  LoadResult result;
  const std::optional<std::filesystem::path> path = PresetPath(dataFolder, set);
  if (!path) {
    result.error = "colour set " + SetText(set) + " has no preset file name";
    return result;
  }
  std::error_code ec;
  if (!std::filesystem::exists(*path, ec)) return result;
  if (!std::filesystem::is_regular_file(*path, ec)) {
    result.error = path->string() + ": not a regular file";
    return result;
  }
  const std::uintmax_t size = std::filesystem::file_size(*path, ec);
  if (ec || size > kMaxFileBytes) {
    result.error = path->string() + (ec ? ": cannot read" : ": larger than " + std::to_string(kMaxFileBytes) + " bytes");
    return result;
  }
  std::ifstream in(*path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    result.error = path->string() + ": cannot read";
    return result;
  }
  return Decode(bytes, path->string());
}

namespace {

template <class Marker>
engine::Light* LightOf(Marker* marker) {
  return marker ? marker->template GetComponent<engine::Light>() : nullptr;
}

bool Complete(const LightsData::Lights& l, std::string& error) {
  if (!l.main) {
    error = "no main light (DirectionalLightMain with a Light)";
  } else if (!l.extra) {
    error = "no extra light (ExtraLightInner with a Light)";
  } else if (!l.point) {
    error = "no moving point light (MovingPointLightScript with a Light)";
  } else {
    return true;
  }
  return false;
}

}  // namespace

bool LightsData::FindLights(engine::World& world, Lights& out, std::string& error) {
  out.main = LightOf(world.FindObjectOfType<DirectionalLightMain>(true));
  out.extra = LightOf(world.FindObjectOfType<ExtraLightInner>(true));
  out.point = LightOf(world.FindObjectOfType<MovingPointLightScript>(true));
  return Complete(out, error);
}

bool LightsData::FindLightsIn(const engine::Scene& scene, Lights& out, std::string& error) {
  out = {};
  for (const auto& root : scene.Roots()) {
    if (!out.main) out.main = LightOf(root->GetComponentInChildren<DirectionalLightMain>(true));
    if (!out.extra) out.extra = LightOf(root->GetComponentInChildren<ExtraLightInner>(true));
    if (!out.point) out.point = LightOf(root->GetComponentInChildren<MovingPointLightScript>(true));
  }
  return Complete(out, error);
}

LightsData LightsData::Capture(const Lights& l, EColorSet set) {
  LightsData d;
  d.colorSet = set;
  auto color = [](const engine::Light& light) {
    auto c = std::make_shared<ColorSerializer>();
    c->Fill(light.color);
    return c;
  };
  auto rotation = [](const engine::Light& light) {
    auto q = std::make_shared<QuaternionSerializer>();
    q->Fill(light.GetNode()->Rotation());
    return q;
  };
  d.directionalLightMainIntensity = l.main->intensity;
  d.directionalLightMainColor = color(*l.main);
  d.directionalLightMainRotation = rotation(*l.main);
  d.extraInnerLightIntensity = l.extra->intensity;
  d.extraInnerLightColor = color(*l.extra);
  d.extraInnerLightRotation = rotation(*l.extra);
  d.movingPointLightIntensity = l.point->intensity;
  d.movingPointLightMainColor = color(*l.point);
  d.movingPointLightRange = l.point->range;
  return d;
}

bool LightsData::Capture(engine::World& world, EColorSet set, LightsData& out, std::string& error) {
  Lights l;
  if (!FindLights(world, l, error)) return false;
  out = Capture(l, set);
  return true;
}

bool LightsData::Apply(engine::World& world, const LightsData& data, std::string& error) {
  Lights l;
  if (!FindLights(world, l, error)) return false;
  return Apply(l, data, error);
}

bool LightsData::Apply(const Lights& l, const LightsData& data, std::string& error) {
  if (const char* member = NullMember(data)) {
    error = std::string("member ") + member + " is null";
    return false;
  }
  if (std::string bad = BadValue(data); !bad.empty()) {
    error = std::move(bad);
    return false;
  }
  if (!Complete(l, error)) return false;
  // Rotations are stored as read; a rounding error in a file must not skew the light.
  auto unit = [](const QuaternionSerializer& q) { return engine::Normalized(q.QTR()); };
  l.main->color = data.directionalLightMainColor->CLR();
  l.main->intensity = data.directionalLightMainIntensity;
  l.main->GetNode()->SetRotation(unit(*data.directionalLightMainRotation));
  l.extra->color = data.extraInnerLightColor->CLR();
  l.extra->intensity = data.extraInnerLightIntensity;
  l.extra->GetNode()->SetRotation(unit(*data.extraInnerLightRotation));
  l.point->intensity = data.movingPointLightIntensity;
  l.point->color = data.movingPointLightMainColor->CLR();
  l.point->range = data.movingPointLightRange;
  return true;
}
