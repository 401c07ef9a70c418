// Level icons on the shipped level-selection screen: one per playable level, in rows, and each
// showing whether its level is locked, open or completed.
#include "ui/LevelIconButton.h"

#include "engine/LevelList.h"
#include "engine/World.h"
#include "engine/render/Button.h"
#include "engine/render/Image.h"
#include "engine/render/Text.h"
#include "engine/render/UiRaycast.h"
#include "engine/render/UiRect.h"
#include "flow/LoadLevelInitScript.h"
#include "scenario/LevelRun.h"
#include "support/ListedContent.h"
#include "ui/LevelIconGrid.h"

#include <gtest/gtest.h>


namespace {

constexpr const char* kGrid = "InitRoot/LevelSelectRoot/Screen/Grid";

// The shipped content (or another content folder) started in the first level with the menu
// opened once.
struct ShippedMenu {
  scenario::LevelRun run;
  explicit ShippedMenu(const std::filesystem::path& contentRoot = {}) : run(contentRoot) {
    std::string error;
    EXPECT_TRUE(run.Start("1a", error)) << error;
    run.Step(5);
    if (LoadLevelInitScript* menu = LoadLevelInitScript::Get()) menu->ShowMenu();
    run.Step();
  }
  engine::Node* Icon(const std::string& level) { return run.World().FindByPath(std::string(kGrid) + "/Level_" + level); }
};

TEST(LevelIconGrid, OneIconPerPlayableLevelNumberedFromOne) {
  ShippedMenu m;
  const std::vector<std::string>& names = m.run.World().Service<engine::LevelList>().AllLevelNames();
  engine::Node* grid = m.run.World().FindByPath(kGrid);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->Children().size(), names.size() - 3) << "not the logo, the boot scene or the menu itself";
  for (std::size_t k = 2; k + 1 < names.size(); ++k) {
    SCOPED_TRACE(names[k]);
    engine::Node* icon = m.Icon(names[k]);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetComponent<engine::LevelIcon>()->levelName, names[k]);
    EXPECT_EQ(icon->FindChild("Number")->GetComponent<engine::Text>()->text, std::to_string(k - 1));
  }
}

// On a desktop, a phone and a small window the icons stay inside the grid's rectangle, apart,
// all of one size, with the number shrinking with its tile.
TEST(LevelIconGrid, IconsFitTheGridOnEveryScreenWithoutOverlapping) {
  ShippedMenu m;
  engine::Node* grid = m.run.World().FindByPath(kGrid);
  ASSERT_NE(grid, nullptr);
  const int templateFont = 48;
  for (engine::Vec2 screen : {engine::Vec2{1280, 720}, engine::Vec2{720, 1600}, engine::Vec2{480, 320}}) {
    SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
    m.run.Host().SetScreenSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
    m.run.Step();
    const engine::ScreenRect area = *engine::ScreenRectOf(*grid, screen);
    std::vector<engine::ScreenRect> rects;
    for (const auto& child : grid->Children()) rects.push_back(*engine::ScreenRectOf(*child, screen));
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const engine::ScreenRect& r = rects[i];
      EXPECT_GE(r.min.x, area.min.x - 0.01f);
      EXPECT_GE(r.min.y, area.min.y - 0.01f);
      EXPECT_LE(r.max.x, area.max.x + 0.01f);
      EXPECT_LE(r.max.y, area.max.y + 0.01f);
      EXPECT_NEAR(r.Size().x, rects[0].Size().x, 0.01f);
      for (std::size_t j = 0; j < i; ++j) {
        const bool apart = r.max.x <= rects[j].min.x || rects[j].max.x <= r.min.x || r.max.y <= rects[j].min.y ||
                           rects[j].max.y <= r.min.y;
        EXPECT_TRUE(apart) << i << " and " << j;
      }
    }
    // The number keeps its share of the tile.
    engine::Node* first = grid->Children().front().get();
    const float scale = first->LocalScale().x;
    EXPECT_NEAR(first->FindChild("Number")->GetComponent<engine::Text>()->fontSize, templateFont * scale, 1.0f);
  }
}

// In the slice list, which has levels enough after "1a" for every look.
TEST(LevelIconButton, LockedOpenAndCompletedLevelsLookApartAndOnlyLockedOnesRefusePresses) {
  const testsupport::ListedContent content;
  ShippedMenu m(content.path());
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
