// The level's registry of shared assets.
#include "presentation/AssetsHolder.h"

#include "engine/CachedInstance.h"
#include "engine/World.h"
#include "presentation/LightsData.h"

engine::Handle<AssetsHolder> AssetsHolder::instance;

void AssetsHolder::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "collidersLayer", collidersLayer);
  engine::Field(v, "innerPillarSpriteColor", innerPillarSpriteColor);
  engine::Field(v, "outerShellConnectorTemplate", outerShellConnectorTemplate);
  engine::Field(v, "arrowsHelperGroupTemplate", arrowsHelperGroupTemplate);
  engine::Field(v, "touchHighlightSpriteTemplate", touchHighlightSpriteTemplate);
  engine::Field(v, "kostkaBlinkTemplate", kostkaBlinkTemplate);
  engine::Field(v, "revertKlocekButtonTemplate", revertKlocekButtonTemplate);
  engine::Field(v, "colorSet", colorSet);
  engine::AssetField(v, "levelBGMaterial", levelBGMaterial, "material");
  engine::AssetField(v, "levelKlockiMaterial", levelKlockiMaterial, "material");
  engine::AssetField(v, "levelKlockiMaterialLight", levelKlockiMaterialLight, "material");
  engine::AssetField(v, "levelKlockiMaterialDark", levelKlockiMaterialDark, "material");
  engine::AssetField(v, "levelKlockiMaterialVeryDark", levelKlockiMaterialVeryDark, "material");
  engine::AssetField(v, "innerCubeMaterial0", innerCubeMaterial0, "material");
  engine::AssetField(v, "innerCubeMaterial1", innerCubeMaterial1, "material");
  engine::AssetField(v, "innerCubeMaterial2", innerCubeMaterial2, "material");
  engine::AssetField(v, "innerCubeMaterial3", innerCubeMaterial3, "material");
}

AssetsHolder* AssetsHolder::Get() { return engine::CachedInstance(instance); }

bool AssetsHolder::SaveLightsData(const std::filesystem::path& dataFolder, std::string& error) {
  LightsData data;
  if (!LightsData::Capture(*GetWorld(), colorSet, data, error)) return false;
  return LightsData::Save(data, dataFolder, error);
}

bool AssetsHolder::LoadLightsData(const std::filesystem::path& dataFolder, std::string& error) {
  const LightsData::LoadResult r = LightsData::Load(colorSet, dataFolder);
  if (!r.ok()) {
    error = r.error;
    GetWorld()->Log(error);
    return false;
  }
  if (!r.data) {
    const auto path = LightsData::PresetPath(dataFolder, colorSet);
    error = "File doesn't exist at path";
    GetWorld()->Log(error);
    if (path) error += " " + path->string();
    return false;
  }
  if (!LightsData::Apply(*GetWorld(), *r.data, error)) {
    GetWorld()->Log(error);
    return false;
  }
  return true;
}
