// The world's asset catalogue: resolves resource names to shared assets (materials, meshes,
// textures, sprites, sounds, prefabs). Reach it with world.Service<AssetCatalog>().
//
// Names resolve in this order: assets registered by code, then files under the content root,
// then a fallback. Material, mesh and sprite names always resolve: an unknown one gives a
// stand-in of that name (a default material, a placeholder mesh or sprite the renderer draws as a
// marker), and the problem is reported once through onWarning. Files are read once; the asset
// stays in the catalogue for the world's life.
//
// Content layout under the root:
//   materials/NAME.json  {"shader": "Standard", "texture": "T", "renderQueue": 2000,
//                         "transparent": false, "enableInstancing": true,
//                         "colors": {"_Color": [r, g, b, a] or "#RRGGBB[AA]"},
//                         "floats": {"_Glossiness": 0.5}}           (every key optional)
//   meshes/NAME.obj      a model file
//   textures/NAME.png    an image
//   sprites/NAME.json    {"texture": "T", "rect": [x, y, w, h], "pivot": [x, y], "pixelsPerUnit": 100}
//   sprites/NAME.png     a sprite of the whole image, pivot at the centre, 100 pixels per unit
// Names may contain '/' ("Models/Shapes/Cross"): they are paths below the kind's folder.
#pragma once

#include "engine/World.h"
#include "engine/render/Material.h"
#include "engine/render/RenderAssets.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Materials every renderer kind falls back to when it has none.
inline constexpr const char* kDefaultLitMaterial = "engine/Lit";
inline constexpr const char* kDefaultSpriteMaterial = "engine/Sprite";
inline constexpr const char* kDefaultLineMaterial = "engine/Line";
inline constexpr const char* kDefaultUiMaterial = "engine/Ui";

class AssetCatalog final : public WorldService {
 public:
  explicit AssetCatalog(World& world);

  // Folder that holds the content files ("content" unless set; empty: no file lookups).
  void SetContentRoot(std::string folder) { contentRoot_ = std::move(folder); }
  const std::string& ContentRoot() const { return contentRoot_; }

  // --- materials ---
  // The material of this name (nullptr only for an empty name). Besides registered ones, a
  // private copy a renderer made or a material code assigned resolves while someone holds it.
  std::shared_ptr<Material> FindMaterial(std::string_view name);
  // True when the name resolves without falling back to a stand-in.
  bool HasMaterial(std::string_view name);
  // Registers (or replaces) a material under its name; returns it.
  std::shared_ptr<Material> RegisterMaterial(std::shared_ptr<Material> material);
  std::shared_ptr<Material> CreateMaterial(std::string name, std::string shader = "Standard");
  // Makes a material made in code resolvable by its name while it is alive, so that copies of a
  // renderer find it again. When the name already belongs to another material the material is
  // renamed to a unique one first. Renderers call this when a material is assigned to them.
  void Adopt(const std::shared_ptr<Material>& material);
  // A material name no material has yet: `base`, else `base` followed by " #2", " #3" ...
  std::string UniqueMaterialName(std::string_view base);

  // --- meshes ---
  // Built-in shapes: "Cube", "Quad", "Plane", "Sphere", "Cylinder". nullptr only for "".
  std::shared_ptr<const Mesh> FindMesh(std::string_view name);
  void RegisterMesh(Mesh mesh);

  // --- textures ---
  // A registered texture or textures/NAME.png; nullptr (reported once) when there is none.
  std::shared_ptr<Texture> FindTexture(std::string_view name);
  void RegisterTexture(std::shared_ptr<Texture> texture);

  // --- sprites ---
  std::shared_ptr<const Sprite> FindSprite(std::string_view name);
  void RegisterSprite(std::shared_ptr<const Sprite> sprite);
  // Registers a sprite made in code under its name unless a sprite of that name is registered.
  void AdoptSprite(const std::shared_ptr<const Sprite>& sprite);
  // A sprite of a texture made in code, registered under `name` (made unique when taken).
  std::shared_ptr<const Sprite> CreateSprite(std::string name, std::shared_ptr<Texture> texture, PixelRect rect,
                                             Vec2 pivot, float pixelsPerUnit);

  // --- sounds (names only: the audio back end opens the files) ---
  void RegisterSound(std::string name, std::string path = {});
  bool HasSound(std::string_view name) const;
  // The registered path, or "" for an unknown sound.
  std::string SoundPath(std::string_view name) const;

  // --- prefabs ---
  // Object templates by name; the catalogue does not own them (they live in a holder scene).
  void RegisterPrefab(std::string name, Node* templateRoot);
  // The template, or nullptr when unknown or destroyed.
  Node* FindPrefab(std::string_view name) const;
  std::vector<std::string> PrefabNames() const;

  // --- content problems ---
  // Receives each problem once (default: standard error). Problems are also kept in Warnings().
  std::function<void(const std::string&)> onWarning;
  void WarnOnce(const std::string& message);
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  std::string ContentPath(const char* folder, std::string_view name, const char* extension) const;
  std::shared_ptr<Material> FindKnownMaterial(std::string_view name);
  std::shared_ptr<Material> LoadMaterialFile(const std::string& name, const std::string& path);
  bool MaterialNameTaken(std::string_view name, const Material* except);

  std::string contentRoot_ = "content";
  std::map<std::string, std::shared_ptr<Material>, std::less<>> materials_;
  std::map<std::string, std::weak_ptr<Material>, std::less<>> liveMaterials_;
  std::map<std::string, std::shared_ptr<const Mesh>, std::less<>> meshes_;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
  std::set<std::string, std::less<>> missingTextures_;
  std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> sprites_;
  std::map<std::string, std::string, std::less<>> sounds_;
  std::map<std::string, Handle<Node>, std::less<>> prefabs_;
  std::set<std::string, std::less<>> reported_;
  std::vector<std::string> warnings_;
};

}  // namespace engine
