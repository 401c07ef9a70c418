// Level icons on the shipped level-selection screen: one per playable level, in rows, and each
// showing whether its level is locked, open or completed.
#include "ui/LevelIconButton.h"

#include "engine/LevelList.h"
#include "engine/World.h"
#include "engine/render/Button.h"
#include "engine/render/Image.h"
#include "engine/render/Text.h"
#include "engine/render/UiRect.h"
#include "flow/LoadLevelInitScript.h"
#include "scenario/LevelRun.h"
#include "ui/LevelIconGrid.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr const char* kGrid = "InitRoot/LevelSelectRoot/Screen/Grid";

// The shipped content started in the first level with the menu opened once.
struct ShippedMenu {
  scenario::LevelRun run;
  ShippedMenu() {
    std::string error;
    EXPECT_TRUE(run.Start("1a", error)) << error;
    run.Step(5);
    if (LoadLevelInitScript* menu = LoadLevelInitScript::Get()) menu->ShowMenu();
    run.Step();
  }
  engine::Node* Icon(const std::string& level) { return run.World().FindByPath(std::string(kGrid) + "/Level_" + level); }
};

TEST(LevelIconGrid, OneIconPerPlayableLevelNumberedFromOneInCentredRows) {
  ShippedMenu m;
  engine::LevelList& list = m.run.World().Service<engine::LevelList>();
  const std::vector<std::string>& names = list.AllLevelNames();
  engine::Node* grid = m.run.World().FindByPath(kGrid);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->Children().size(), names.size() - 3) << "not the logo, the boot scene or the menu itself";
  std::set<std::pair<float, float>> places;
  for (std::size_t k = 2; k + 1 < names.size(); ++k) {
    SCOPED_TRACE(names[k]);
    engine::Node* icon = m.Icon(names[k]);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetComponent<engine::LevelIcon>()->levelName, names[k]);
    EXPECT_EQ(icon->FindChild("Number")->GetComponent<engine::Text>()->text, std::to_string(k - 1));
    const engine::Vec2 at = icon->GetComponent<engine::UiRect>()->anchoredPosition;
    places.insert({at.x, at.y});
  }
  EXPECT_EQ(places.size(), names.size() - 3) << "no two icons on one place";
  // The first row is centred on the grid: its first and last icons mirror each other.
  const auto* grid2 = grid->GetComponent<LevelIconGrid>();
  ASSERT_NE(grid2, nullptr);
  const engine::Vec2 first = m.Icon(names[2])->GetComponent<engine::UiRect>()->anchoredPosition;
  const engine::Vec2 endOfRow =
      m.Icon(names[1 + grid2->columns])->GetComponent<engine::UiRect>()->anchoredPosition;
  EXPECT_FLOAT_EQ(first.x, -endOfRow.x);
  EXPECT_FLOAT_EQ(first.y, endOfRow.y);
}

TEST(LevelIconButton, LockedOpenAndCompletedLevelsLookApartAndOnlyLockedOnesRefusePresses) {
  ShippedMenu m;
  engine::LevelList& list = m.run.World().Service<engine::LevelList>();
  // A fresh install: "1a" open, everything after it locked. Mark one level completed.
  list.SetLocked("slice_outer", false);
  list.SetCompleted("slice_outer", true);
  m.run.Step();
  struct Case {
    const char* level;
    LevelIconButton::Look look;
  } cases[] = {{"1a", LevelIconButton::Look::Open},
               {"slice_family", LevelIconButton::Look::Locked},
               {"slice_outer", LevelIconButton::Look::Completed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    engine::Node* icon = m.Icon(c.level);
    ASSERT_NE(icon, nullptr);
    auto* face = icon->GetComponent<LevelIconButton>();
    EXPECT_EQ(face->CurrentLook(), c.look);
    const engine::Color expected = c.look == LevelIconButton::Look::Locked ? face->lockedColor
                                   : c.look == LevelIconButton::Look::Open ? face->openColor
                                                                           : face->completedColor;
    EXPECT_EQ(icon->GetComponent<engine::Image>()->color, expected);
    EXPECT_EQ(icon->FindChild("Lock")->ActiveSelf(), c.look == LevelIconButton::Look::Locked);
    EXPECT_EQ(icon->FindChild("Number")->ActiveSelf(), c.look != LevelIconButton::Look::Locked);
    EXPECT_EQ(icon->FindChild("Check")->ActiveSelf(), c.look == LevelIconButton::Look::Completed);
    EXPECT_EQ(icon->GetComponent<engine::Button>()->IsInteractable(), c.look != LevelIconButton::Look::Locked);
  }
  // A lock set while the screen is open shows in the next frame.
  list.SetLocked("1a", true);
  m.run.Step();
  EXPECT_EQ(m.Icon("1a")->GetComponent<engine::Image>()->color, m.Icon("1a")->GetComponent<LevelIconButton>()->lockedColor);
  // Pressed from code, a locked icon is still refused.
  m.Icon("1a")->GetComponent<LevelIconButton>()->Press();
  EXPECT_FALSE(LoadLevelInitScript::Get()->IsClickHandled());
  m.Icon("slice_outer")->GetComponent<LevelIconButton>()->Press();
  EXPECT_TRUE(LoadLevelInitScript::Get()->IsClickHandled());
}

}  // namespace
