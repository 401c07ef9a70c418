// The full-version link and the publisher links of the shipped HUD: hidden and switched off from
// creation, untouched by the menu, and a press that opens nothing but writes its log line; the
// menu calls the publisher links only in the publisher edition.
#include "ui/FullVersionLink.h"
#include "ui/OstrelLink.h"

#include "engine/render/Button.h"
#include "engine/render/Image.h"
#include "engine/render/Text.h"
#include "flow/OstrelPersister.h"
#include "support/HudWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::HudWorld;

namespace {

int Count(const engine::World& world, const char* line) {
  const auto& log = world.LogLines();
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

TEST(StoreLinks, TheLinksStayHiddenThroughTheMenuAndLogTheirPress) {
  for (bool publisher : {false, true}) {
    SCOPED_TRACE(publisher ? "publisher edition" : "normal edition");
    HudWorld hw;
    if (publisher) OstrelPersister::CreateIn(hw.world);
    UIScript* ui = hw.BootWithHud();
    ASSERT_NE(ui, nullptr);
    FullVersionLink* full = ui->fullVersionLink.Get();
    OstrelLink* logo = ui->ostrelLink.Get();
    OstrelLink* second = ui->ostrelLink2.Get();
    ASSERT_TRUE(full && logo && second);
    hw.Open("l3");
    for (int toggle = 0; toggle < 2; ++toggle) {
      ui->ToggleMenu();
      hw.Step(8);
      for (engine::Component* c : {static_cast<engine::Component*>(full), static_cast<engine::Component*>(logo),
                                   static_cast<engine::Component*>(second)}) {
        EXPECT_FALSE(c->GetNode()->ActiveSelf()) << c->TypeName();
      }
      EXPECT_FLOAT_EQ(full->text->color.a, 0.0f);
      EXPECT_FALSE(full->text->raycastTarget);
      EXPECT_FALSE(full->button->IsInteractable());
      EXPECT_FLOAT_EQ(logo->image->Alpha(), 0.0f);
      EXPECT_FLOAT_EQ(second->image->Alpha(), 0.0f);
      // Only the publisher's logo keeps its button interactable.
      EXPECT_TRUE(logo->button->IsInteractable());
      EXPECT_FALSE(second->button->IsInteractable());
    }
    full->Open();
    logo->Open();
    second->Open();
    EXPECT_EQ(Count(hw.world, FullVersionLink::kOpenLogLine), 1);
    EXPECT_EQ(Count(hw.world, OstrelLink::kOpenLogLine), 2);
  }
}

}  // namespace
