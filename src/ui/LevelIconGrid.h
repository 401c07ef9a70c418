// Lays out one level icon per playable level of the level list (the scenes between the boot
// scene and the init-root scene), in centred rows from the top left, copied from an icon
// template. The rows fill the grid's own rectangle: as many icons a row as keep them largest,
// at most `spacing` apart, shrunk evenly where the rectangle is too small for that.
#pragma once

#include "engine/Component.h"

class LevelIconGrid : public engine::Component {
  QT_COMPONENT(LevelIconGrid)
 public:
  // The icon to copy: a node with a UiRect, an engine::LevelIcon and a Text "Number" below it.
  engine::Handle<engine::Node> iconTemplate;
  // The largest distance between icon centres (canvas units); the template's size is meant for
  // it. Closer icons are scaled down to match.
  float spacing = 150.0f;

  void Fields(engine::FieldVisitor& v) override;
  // The icons are made when the screen is first switched on (the screen is stored switched off).
  void Awake() override;
  // The layout follows the grid's rectangle, which follows the screen.
  void LateUpdate() override { Layout(); }

  // Places the icons for the grid's current rectangle on the current screen.
  void Layout();

  // The build index of the first level that gets an icon.
  static constexpr int kFirstLevelIndex = 2;
  // The number an icon shows for the level at `buildIndex`: 1 for the first level.
  static int LevelNumber(int buildIndex) { return buildIndex - kFirstLevelIndex + 1; }

 private:
  // The template's number size, for icons scaled down.
  int numberFontSize_ = 0;
};
