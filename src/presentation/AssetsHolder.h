// The level's registry of shared assets: the object templates the game copies at run time, the
// layer mask of the collider layouts, the pillar sprites' colour, the level's colour set and the
// level materials the authoring tools apply. One per level scene, reached through Get().
#pragma once

#include <filesystem>
#include <string>

#include "engine/Component.h"
#include "engine/Layers.h"
#include "flow/Enums.h"

class AssetsHolder : public engine::Component {
  QT_COMPONENT(AssetsHolder)
 public:
  // Layers on which the cells of collider layouts lie (a mask of layer bits).
  int collidersLayer = engine::LayerMask::Bit(engine::LayerMask::kColliderBase);
  // Colour given to pillar sprites that ask for it.
  engine::Color innerPillarSpriteColor = engine::Color::White();

  // Object templates (roots of prefab templates); copy them with World::Instantiate.
  engine::Handle<engine::Node> outerShellConnectorTemplate;   // connection bar of a pair connector
  engine::Handle<engine::Node> arrowsHelperGroupTemplate;     // carries an ArrowsHelperGroup
  engine::Handle<engine::Node> touchHighlightSpriteTemplate;  // highlight laid on a pressed side
  engine::Handle<engine::Node> kostkaBlinkTemplate;           // cube blink placed under every cube
  engine::Handle<engine::Node> revertKlocekButtonTemplate;    // the level's revert button

  // The level's lighting colour set; changed only through the authoring tools.
  EColorSet colorSet = EColorSet::PURPLE;

  // Level materials, applied only by the authoring tools.
  engine::AssetRef levelBGMaterial;
  engine::AssetRef levelKlockiMaterial;           // blocks of shade DEFAULT, and the cube pieces
  engine::AssetRef levelKlockiMaterialLight;      // shade LIGHT
  engine::AssetRef levelKlockiMaterialDark;       // shade DARK
  engine::AssetRef levelKlockiMaterialVeryDark;   // shade VERY_DARK
  engine::AssetRef innerCubeMaterial0;            // inner cubes by colour index 0 .. 3
  engine::AssetRef innerCubeMaterial1;
  engine::AssetRef innerCubeMaterial2;
  engine::AssetRef innerCubeMaterial3;

  void Fields(engine::FieldVisitor& v) override;

  // The AssetsHolder of the loaded scenes (cached; found again once the cached one is
  // destroyed), or nullptr when no level is loaded.
  static AssetsHolder* Get();

  EColorSet GetColorSet() const { return colorSet; }
  void SetColorSet(EColorSet set) { colorSet = set; }

  // Authoring: captures the level's three marked lights into the lighting preset of colorSet
  // below `dataFolder` (presentation/LightsData.h). False with `error` set when refused.
  bool SaveLightsData(const std::filesystem::path& dataFolder, std::string& error);
  // Authoring: puts the preset of colorSet onto the three lights. A missing preset logs "File
  // doesn't exist at path" and changes nothing; a refused one changes nothing either.
  bool LoadLightsData(const std::filesystem::path& dataFolder, std::string& error);

  // Cache of Get().
  static engine::Handle<AssetsHolder> instance;
};
