// One icon per playable level, laid out in rows.
#include "ui/LevelIconGrid.h"

#include "engine/LevelList.h"
#include "engine/World.h"
#include "engine/render/Text.h"
#include "engine/render/UiRect.h"

#include <string>

void LevelIconGrid::Fields(engine::FieldVisitor& v) {
  engine::Field(v, "iconTemplate", iconTemplate);
  engine::Field(v, "columns", columns);
  engine::Field(v, "spacing", spacing);
}

void LevelIconGrid::Awake() {
  engine::World& world = *GetWorld();
  engine::Node* original = iconTemplate.Get();
  if (!original) return;
  const std::vector<std::string>& names = world.Service<engine::LevelList>().AllLevelNames();
  const int last = static_cast<int>(names.size()) - 2;  // the entry before the init-root scene
  const int count = last - kFirstLevelIndex + 1;
  if (count <= 0) return;
  const int cols = columns > 0 ? columns : 1;
  const int rows = (count + cols - 1) / cols;
  for (int index = kFirstLevelIndex; index <= last; ++index) {
    const int i = index - kFirstLevelIndex;
    const int row = i / cols;
    // A short last row is centred under the full ones.
    const int inRow = row == rows - 1 ? count - row * cols : cols;
    const int col = i % cols;
    engine::Node* icon = world.Instantiate(*original, GetNode());
    icon->SetName("Level_" + names[index]);
    if (auto* rect = icon->GetComponent<engine::UiRect>()) {
      rect->anchoredPosition = {(static_cast<float>(col) - 0.5f * static_cast<float>(inRow - 1)) * spacing.x,
                                (0.5f * static_cast<float>(rows - 1) - static_cast<float>(row)) * spacing.y};
    }
    if (auto* level = icon->GetComponent<engine::LevelIcon>()) {
      level->levelName = names[index];
      level->Refresh();
    }
    if (engine::Node* number = icon->FindChild("Number")) {
      if (auto* label = number->GetComponent<engine::Text>()) label->text = std::to_string(LevelNumber(index));
    }
  }
}
