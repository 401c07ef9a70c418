// One icon per playable level, laid out in rows that fill the grid's rectangle.
#include "ui/LevelIconGrid.h"

#include "engine/Camera.h"
#include "engine/LevelList.h"
#include "engine/World.h"
#include "engine/render/Canvas.h"
#include "engine/render/Text.h"
#include "engine/render/UiRaycast.h"
#include "engine/render/UiRect.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
constexpr const char* kNumberName = "Number";
// Icon steps closer than this (canvas units) count as the same size.
constexpr float kSameSize = 0.5f;
}  // namespace

void LevelIconGrid::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "iconTemplate", iconTemplate);
  engine::Field(v, "spacing", spacing);
}

void LevelIconGrid::Awake() {
  engine::World& world = *GetWorld();
  engine::Node* original = iconTemplate.Get();
  if (!original) return;
  if (engine::Node* number = original->FindChild(kNumberName)) {
    if (auto* label = number->GetComponent<engine::Text>()) numberFontSize_ = label->fontSize;
  }
  const std::vector<std::string>& names = world.Service<engine::LevelList>().AllLevelNames();
  const int last = static_cast<int>(names.size()) - 2;  // the entry before the init-root scene
  for (int index = kFirstLevelIndex; index <= last; ++index) {
    engine::Node* icon = world.Instantiate(*original, GetNode());
    icon->SetName("Level_" + names[index]);
    if (auto* level = icon->GetComponent<engine::LevelIcon>()) {
      level->levelName = names[index];
      level->Refresh();
    }
    if (engine::Node* number = icon->FindChild(kNumberName)) {
      if (auto* label = number->GetComponent<engine::Text>()) label->text = std::to_string(LevelNumber(index));
    }
  }
  Layout();
}

void LevelIconGrid::Layout() {
  engine::World& world = *GetWorld();
  const auto& screen = world.Service<engine::Screen>();
  const engine::Vec2 screenSize{static_cast<float>(screen.width), static_cast<float>(screen.height)};
  const std::optional<engine::ScreenRect> rect = engine::ScreenRectOf(*GetNode(), screenSize);
  const engine::Canvas* canvas = engine::RootCanvasOf(*GetNode());
  if (!rect || !canvas || spacing <= 0.0f) return;
  const engine::Vec2 area = rect->Size() / canvas->ScaleFactor(screenSize);

  std::vector<engine::Node*> icons;
  for (const auto& child : GetNode()->Children()) {
    if (child->GetComponent<engine::LevelIcon>()) icons.push_back(child.get());
  }
  const int count = static_cast<int>(icons.size());
  if (count == 0) return;
  // The column count that gives the largest icons; among equals, the one that leaves the
  // fewest gaps in the last row, then the widest rows.
  int columns = 1;
  float step = 0.0f;
  int gaps = 0;
  for (int c = 1; c <= count; ++c) {
    const int r = (count + c - 1) / c;
    const float s = std::min({area.x / static_cast<float>(c), area.y / static_cast<float>(r), spacing});
    const int g = r * c - count;
    const bool larger = s > step + kSameSize;
    const bool same = std::fabs(s - step) <= kSameSize;
    if (larger || (same && g <= gaps)) {
      step = std::max(s, step);
      columns = c;
      gaps = g;
    }
  }
  const int rows = (count + columns - 1) / columns;
  const float scale = step / spacing;
  for (int i = 0; i < count; ++i) {
    const int row = i / columns;
    const int col = i % columns;
    // A short last row is centred under the full ones.
    const int inRow = row == rows - 1 ? count - row * columns : columns;
    engine::Node* icon = icons[i];
    if (auto* r = icon->GetComponent<engine::UiRect>()) {
      r->anchoredPosition = {(static_cast<float>(col) - 0.5f * static_cast<float>(inRow - 1)) * step,
                             (0.5f * static_cast<float>(rows - 1) - static_cast<float>(row)) * step};
    }
    icon->SetLocalScale({scale, scale, 1.0f});
    // Text keeps its size under a node's scale: the number shrinks with its tile by hand.
    if (engine::Node* number = icon->FindChild(kNumberName); number && numberFontSize_ > 0) {
      if (auto* label = number->GetComponent<engine::Text>()) {
        label->fontSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(numberFontSize_) * scale)));
      }
    }
  }
}
