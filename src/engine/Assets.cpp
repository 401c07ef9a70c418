// Asset catalogue: name resolution, content files and the once-only problem reports.
#include "engine/Assets.h"

#include "engine/render/MeshLibrary.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

namespace engine {

namespace {

using Json = nlohmann::json;

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
std::optional<Color> ParseColor(const Json& j) {
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return std::nullopt;
      c[i] = j[i].get<float>();
    }
    return Color(c[0], c[1], c[2], c[3]);
  }
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 6 && s.size() != 8) return std::nullopt;
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < s.size() / 2; ++i) {
      int hi = HexDigit(s[2 * i]);
      int lo = HexDigit(s[2 * i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color(c[0], c[1], c[2], c[3]);
  }
  return std::nullopt;
}

// Reads one material file into `m`; returns "" or the first problem as "path.in.file: what".
std::string ReadMaterialJson(const Json& j, Material& m) {
  if (!j.is_object()) return "(root): expected an object";
  bool transparent = false;
  bool queueGiven = false;
  for (auto& [key, value] : j.items()) {
    if (key == "shader") {
      if (!value.is_string()) return "shader: expected a string";
      if (value.get<std::string>() != m.Shader()) m.SetShader(value.get<std::string>());
    } else if (key == "texture") {
      if (!value.is_string()) return "texture: expected a string";
      m.texture = value.get<std::string>();
    } else if (key == "renderQueue") {
      if (!value.is_number_integer()) return "renderQueue: expected an integer";
      m.renderQueue = value.get<int>();
      queueGiven = true;
    } else if (key == "transparent") {
      if (!value.is_boolean()) return "transparent: expected true or false";
      transparent = value.get<bool>();
    } else if (key == "enableInstancing") {
      if (!value.is_boolean()) return "enableInstancing: expected true or false";
      m.enableInstancing = value.get<bool>();
    } else if (key == "colors") {
      if (!value.is_object()) return "colors: expected an object";
      for (auto& [prop, c] : value.items()) {
        auto color = ParseColor(c);
        if (!color) return "colors." + prop + ": expected [r, g, b, a] or \"#RRGGBB[AA]\"";
        m.SetColor(prop, *color);
      }
    } else if (key == "floats") {
      if (!value.is_object()) return "floats: expected an object";
      for (auto& [prop, f] : value.items()) {
        if (!f.is_number()) return "floats." + prop + ": expected a number";
        m.SetFloat(prop, f.get<float>());
      }
    } else {
      return key + ": unknown key";
    }
  }
  if (transparent && !queueGiven) m.renderQueue = kRenderQueueTransparent;
  return {};
}

std::optional<Json> ReadJsonFile(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open";
    return std::nullopt;
  }
  Json j = Json::parse(in, nullptr, false);
  if (j.is_discarded()) {
    error = "not valid JSON";
    return std::nullopt;
  }
  return j;
}

}  // namespace

AssetCatalog::AssetCatalog(World&) {
  onWarning = [](const std::string& message) { std::cerr << "assets: " << message << "\n"; };

  auto lit = std::make_shared<Material>(kDefaultLitMaterial, "Standard");
  RegisterMaterial(lit);
  auto sprite = std::make_shared<Material>(kDefaultSpriteMaterial, "Sprite");
  sprite->renderQueue = kRenderQueueTransparent;
  RegisterMaterial(sprite);
  auto line = std::make_shared<Material>(kDefaultLineMaterial, "Line");
  line->renderQueue = kRenderQueueTransparent;
  RegisterMaterial(line);
  auto ui = std::make_shared<Material>(kDefaultUiMaterial, "Ui");
  ui->renderQueue = kRenderQueueTransparent;
  RegisterMaterial(ui);

  const std::pair<const char*, MeshShape> builtIn[] = {{"Cube", MeshShape::Cube},
                                                       {"Quad", MeshShape::Quad},
                                                       {"Plane", MeshShape::Plane},
                                                       {"Sphere", MeshShape::Sphere},
                                                       {"Cylinder", MeshShape::Cylinder}};
  for (auto& [name, shape] : builtIn) RegisterMesh(Mesh{name, shape, {}});
}

std::string AssetCatalog::ContentPath(const char* folder, std::string_view name, const char* extension) const {
  if (contentRoot_.empty() || name.empty()) return {};
  // A name must stay below its folder.
  if (name.front() == '/' || name.find("..") != std::string_view::npos) return {};
  return contentRoot_ + "/" + folder + "/" + std::string(name) + extension;
}

void AssetCatalog::WarnOnce(const std::string& message) {
  if (!reported_.insert(message).second) return;
  warnings_.push_back(message);
  if (onWarning) onWarning(message);
}

// --- materials ---

std::shared_ptr<Material> AssetCatalog::FindKnownMaterial(std::string_view name) {
  if (auto it = materials_.find(name); it != materials_.end()) return it->second;
  if (auto it = liveMaterials_.find(name); it != liveMaterials_.end()) {
    if (auto m = it->second.lock()) return m;
    liveMaterials_.erase(it);
  }
  return nullptr;
}

std::shared_ptr<Material> AssetCatalog::LoadMaterialFile(const std::string& name, const std::string& path) {
  std::string error;
  auto json = ReadJsonFile(path, error);
  // The shader's own properties first, so that only the ones it declares are present.
  std::string shader = "Standard";
  if (json && json->is_object()) {
    if (auto it = json->find("shader"); it != json->end() && it->is_string()) shader = it->get<std::string>();
  }
  auto m = std::make_shared<Material>(name, shader);
  if (json) error = ReadMaterialJson(*json, *m);
  if (!error.empty()) {
    WarnOnce(path + ": " + error + "; using a default material");
    m = std::make_shared<Material>(name, "Standard");
  }
  return m;
}

std::shared_ptr<Material> AssetCatalog::FindMaterial(std::string_view name) {
  if (name.empty()) return nullptr;
  if (auto m = FindKnownMaterial(name)) return m;
  std::string key(name);
  std::string path = ContentPath("materials", name, ".json");
  std::shared_ptr<Material> m;
  if (FileExists(path)) {
    m = LoadMaterialFile(key, path);
  } else {
    WarnOnce("unknown material \"" + key + "\"; using a default material");
    m = std::make_shared<Material>(key, "Standard");
  }
  materials_[key] = m;
  return m;
}

bool AssetCatalog::HasMaterial(std::string_view name) {
  if (name.empty()) return false;
  return FindKnownMaterial(name) != nullptr || FileExists(ContentPath("materials", name, ".json"));
}

std::shared_ptr<Material> AssetCatalog::RegisterMaterial(std::shared_ptr<Material> material) {
  if (!material) return nullptr;
  liveMaterials_.erase(material->name);
  materials_[material->name] = material;
  return material;
}

std::shared_ptr<Material> AssetCatalog::CreateMaterial(std::string name, std::string shader) {
  return RegisterMaterial(std::make_shared<Material>(std::move(name), std::move(shader)));
}

bool AssetCatalog::MaterialNameTaken(std::string_view name, const Material* except) {
  if (name.empty()) return true;
  if (auto m = FindKnownMaterial(name)) return m.get() != except;
  return FileExists(ContentPath("materials", name, ".json"));
}

std::string AssetCatalog::UniqueMaterialName(std::string_view base) {
  std::string b = base.empty() ? std::string("Material") : std::string(base);
  if (!MaterialNameTaken(b, nullptr)) return b;
  for (int n = 2;; ++n) {
    std::string candidate = b + " #" + std::to_string(n);
    if (!MaterialNameTaken(candidate, nullptr)) return candidate;
  }
}

void AssetCatalog::Adopt(const std::shared_ptr<Material>& material) {
  if (!material) return;
  if (auto known = FindKnownMaterial(material->name); known == material) return;
  if (MaterialNameTaken(material->name, material.get())) material->name = UniqueMaterialName(material->name);
  liveMaterials_[material->name] = material;
}

// --- meshes ---

std::shared_ptr<const Mesh> AssetCatalog::FindMesh(std::string_view name) {
  if (name.empty()) return nullptr;
  if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
  std::string key(name);
  std::string path = ContentPath("meshes", name, ".obj");
  std::shared_ptr<const Mesh> mesh;
  if (FileExists(path)) {
    mesh = std::make_shared<const Mesh>(Mesh{key, MeshShape::File, path});
  } else if (MeshLibrary::Shared().Knows(name)) {
    // Built in code by the mesh library; the renderer finds it there by name.
    mesh = std::make_shared<const Mesh>(Mesh{key, MeshShape::Placeholder, {}});
  } else {
    WarnOnce("unknown mesh \"" + key + "\"; drawn as a placeholder");
    mesh = std::make_shared<const Mesh>(Mesh{key, MeshShape::Placeholder, {}});
  }
  meshes_[key] = mesh;
  return mesh;
}

void AssetCatalog::RegisterMesh(Mesh mesh) {
  std::string key = mesh.name;
  meshes_[key] = std::make_shared<const Mesh>(std::move(mesh));
}

// --- textures ---

std::shared_ptr<Texture> AssetCatalog::FindTexture(std::string_view name) {
  if (name.empty()) return nullptr;
  if (auto it = textures_.find(name); it != textures_.end()) return it->second;
  if (missingTextures_.count(name)) return nullptr;
  std::string key(name);
  std::string path = ContentPath("textures", name, ".png");
  int w = 0, h = 0;
  if (FileExists(path) && ReadPngSize(path, w, h)) {
    auto t = Texture::FromFile(key, path, w, h);
    textures_[key] = t;
    return t;
  }
  WarnOnce("unknown texture \"" + key + "\"");
  missingTextures_.insert(key);
  return nullptr;
}

void AssetCatalog::RegisterTexture(std::shared_ptr<Texture> texture) {
  if (!texture) return;
  missingTextures_.erase(texture->name);
  textures_[texture->name] = std::move(texture);
}

// --- sprites ---

std::shared_ptr<const Sprite> AssetCatalog::FindSprite(std::string_view name) {
  if (name.empty()) return nullptr;
  if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
  std::string key(name);
  auto sprite = std::make_shared<Sprite>();
  sprite->name = key;

  std::string jsonPath = ContentPath("sprites", name, ".json");
  std::string pngPath = ContentPath("sprites", name, ".png");
  int w = 0, h = 0;
  auto wholeImage = [&](int width, int height) { sprite->rect = PixelRect{0, 0, float(width), float(height)}; };
  if (FileExists(jsonPath)) {
    std::string error;
    auto j = ReadJsonFile(jsonPath, error);
    if (j && !j->is_object()) error = "(root): expected an object";
    if (error.empty()) {
      const Json& o = *j;
      if (auto t = o.find("texture"); t != o.end() && t->is_string()) {
        sprite->texture = FindTexture(t->get<std::string>());
        if (sprite->texture) wholeImage(sprite->texture->Width(), sprite->texture->Height());
      } else {
        error = "texture: expected a texture name";
      }
      if (auto r = o.find("rect"); error.empty() && r != o.end()) {
        if (r->is_array() && r->size() == 4 && std::all_of(r->begin(), r->end(), [](auto& x) { return x.is_number(); })) {
          sprite->rect = PixelRect{(*r)[0].get<float>(), (*r)[1].get<float>(), (*r)[2].get<float>(), (*r)[3].get<float>()};
        } else {
          error = "rect: expected [x, y, width, height]";
        }
      }
      if (auto p = o.find("pivot"); error.empty() && p != o.end()) {
        if (p->is_array() && p->size() == 2 && (*p)[0].is_number() && (*p)[1].is_number()) {
          sprite->pivot = Vec2((*p)[0].get<float>(), (*p)[1].get<float>());
        } else {
          error = "pivot: expected [x, y]";
        }
      }
      if (auto p = o.find("pixelsPerUnit"); error.empty() && p != o.end()) {
        if (p->is_number() && p->get<float>() > 0) {
          sprite->pixelsPerUnit = p->get<float>();
        } else {
          error = "pixelsPerUnit: expected a positive number";
        }
      }
    }
    if (!error.empty()) {
      WarnOnce(jsonPath + ": " + error + "; drawn as a placeholder");
      sprite = std::make_shared<Sprite>();
      sprite->name = key;
      sprite->placeholder = true;
    }
  } else if (FileExists(pngPath) && ReadPngSize(pngPath, w, h)) {
    sprite->texturePath = pngPath;
    wholeImage(w, h);
  } else {
    WarnOnce("unknown sprite \"" + key + "\"; drawn as a placeholder");
    sprite->placeholder = true;
  }
  if (sprite->placeholder) sprite->rect = PixelRect{0, 0, sprite->pixelsPerUnit, sprite->pixelsPerUnit};
  sprites_[key] = sprite;
  return sprite;
}

void AssetCatalog::RegisterSprite(std::shared_ptr<const Sprite> sprite) {
  if (!sprite) return;
  sprites_[sprite->name] = std::move(sprite);
}

void AssetCatalog::AdoptSprite(const std::shared_ptr<const Sprite>& sprite) {
  if (sprite && !sprite->name.empty() && !sprites_.count(sprite->name)) sprites_[sprite->name] = sprite;
}

std::shared_ptr<const Sprite> AssetCatalog::CreateSprite(std::string name, std::shared_ptr<Texture> texture,
                                                         PixelRect rect, Vec2 pivot, float pixelsPerUnit) {
  std::string unique = name.empty() ? std::string("Sprite") : name;
  for (int n = 2; sprites_.count(unique); ++n) unique = name + " #" + std::to_string(n);
  auto sprite = std::make_shared<Sprite>();
  sprite->name = unique;
  sprite->texture = std::move(texture);
  sprite->rect = rect;
  sprite->pivot = pivot;
  sprite->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
  sprites_[unique] = sprite;
  return sprite;
}

// --- sounds ---

void AssetCatalog::RegisterSound(std::string name, std::string path) { sounds_[std::move(name)] = std::move(path); }

bool AssetCatalog::HasSound(std::string_view name) const { return sounds_.find(name) != sounds_.end(); }

std::string AssetCatalog::SoundPath(std::string_view name) const {
  auto it = sounds_.find(name);
  return it == sounds_.end() ? std::string() : it->second;
}

// --- prefabs ---

void AssetCatalog::RegisterPrefab(std::string name, Node* templateRoot) {
  prefabs_[std::move(name)] = Handle<Node>(templateRoot);
}

Node* AssetCatalog::FindPrefab(std::string_view name) const {
  auto it = prefabs_.find(name);
  return it == prefabs_.end() ? nullptr : it->second.Get();
}

std::vector<std::string> AssetCatalog::PrefabNames() const {
  std::vector<std::string> out;
  for (auto& [name, handle] : prefabs_) {
    if (handle) out.push_back(name);
  }
  return out;
}

}  // namespace engine
