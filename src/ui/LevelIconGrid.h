// Lays out one level icon per playable level of the level list (the scenes between the boot
// scene and the init-root scene), in rows from the top left, copied from an icon template.
#pragma once

#include "engine/Component.h"

class LevelIconGrid : public engine::Component {
  QT_COMPONENT(LevelIconGrid)
 public:
  // The icon to copy: a node with a UiRect, an engine::LevelIcon and a Text "Number" below it.
  engine::Handle<engine::Node> iconTemplate;
  // Icons per row, and the distance between icon centres (canvas units).
  int columns = 5;
  engine::Vec2 spacing{150.0f, 150.0f};

  void Fields(engine::FieldVisitor& v) override;
  // The icons are made when the screen is first switched on (the screen is stored switched off).
  void Awake() override;

  // The build indices that get an icon: 2 .. count - 2 of a list of `count` entries.
  static constexpr int kFirstLevelIndex = 2;
  // The number an icon shows for the level at `buildIndex`: 1 for the first level.
  static int LevelNumber(int buildIndex) { return buildIndex - kFirstLevelIndex + 1; }
};
