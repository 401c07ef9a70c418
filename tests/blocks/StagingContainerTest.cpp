// Staging pages and their container in a block level built in code: the page that a turn chooses
// (the next one with blocks, wrapping round, the current one only when all others are clear), the
// slide and the click targets of a turn, the cue, the pages' first frame, the places a group of a
// page returns to and shows the revert button at, and the authoring of the page places.
#include "blocks/KlocekClickScript.h"
#include "blocks/KlocekScript.h"
#include "blocks/NadKlocekScript.h"
#include "blocks/StagingContainer.h"
#include "blocks/StagingPage.h"
#include "engine/Collider.h"
#include "engine/Node.h"
#include "support/BlockFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using engine::Vec3;
using testsupport::BlockScene;
using testsupport::BuiltGroup;
using testsupport::GroupSpec;

void ExpectAt(Vec3 p, Vec3 expected, const std::string& what) {
  EXPECT_NEAR(p.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(p.y, expected.y, 1e-3f) << what;
  EXPECT_NEAR(p.z, expected.z, 1e-3f) << what;
}

// A container with `count` pages, each holding one group of one block at the same staging place
// (page 0 at the origin, the others at the hidden place), as the level tools lay them out.
struct PagedLevel {
  BlockScene s;
  StagingContainer* container = nullptr;
  std::vector<StagingPage*> pages;
  std::vector<BuiltGroup> groups;
  Vec3 place;

  explicit PagedLevel(int count) {
    place = s.Staging(0);
    engine::Node* staging = s.world.CreateNode("Staging");
    container = staging->AddComponent<StagingContainer>();
    for (int i = 0; i < count; ++i) {
      engine::Node* page = s.world.CreateNode("Page_" + std::to_string(i), staging);
      page->SetActive(false);
      const Vec3 offset = i > 0 ? StagingPage::HiddenPlace() : Vec3{0, 0, 0};
      page->SetPosition(offset);
      GroupSpec spec;
      spec.name = "Group_" + std::to_string(i);
      spec.position = place + offset;
      // Under its page before it wakes, as a loaded level has it.
      spec.decorate = [page](BuiltGroup& b) { b.node->SetParent(page, true); };
      BuiltGroup g = s.AddGroup(spec);
      groups.push_back(g);
      StagingPage* p = page->AddComponent<StagingPage>();
      p->index = i;
      page->SetActive(true);
      pages.push_back(p);
    }
    s.Finish();
  }

  // The page's block counts as gone from the staging area, as when its move onto a side begins.
  void Empty(int page) { groups[page].Block()->isOnStaging = false; }
  // The block's click collider is on.
  bool ClickOn(int page) const { return groups[page].blocks[0].clickNode->GetComponent<engine::BoxCollider>()->Enabled(); }
};

// Which page a turn shows, from which page and with which pages emptied; TrySwitchToNextPage turns
// only once the shown page is clear and always plays the cue then, SwitchPage turns whatever the
// shown page holds and plays nothing.
TEST(StagingContainer, ATurnShowsTheNextPageWithBlocksAfterTheCurrentOne) {
  struct Case {
    const char* what;
    int pages;
    std::set<int> emptied;
    int from;
    bool byButton;  // SwitchPage instead of TrySwitchToNextPage
    int shown;      // currentPage afterwards
    bool turned;    // the pages slid and changed their click targets
    bool cue;
  };
  const Case cases[] = {
      {"the shown page still holds a block", 3, {}, 0, false, 0, false, false},
      {"page 0 emptied", 3, {0}, 0, false, 1, true, true},
      {"an emptied page is passed over", 3, {0, 1}, 0, false, 2, true, true},
      {"the search wraps from the last page", 3, {1, 2}, 2, false, 0, true, true},
      {"every page clear: no turn, the cue still plays", 3, {0, 1, 2}, 0, false, 0, false, true},
      {"the button turns a page that holds blocks", 3, {}, 0, true, 1, true, false},
      {"the button keeps the only page with blocks", 2, {1}, 0, true, 0, true, false},
      {"the button with every page clear does nothing", 2, {0, 1}, 1, true, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PagedLevel level(c.pages);
    for (int p : c.emptied) level.Empty(p);
    level.container->currentPage = c.from;
    if (c.byButton) {
      level.container->SwitchPage();
    } else {
      level.container->TrySwitchToNextPage();
    }
    EXPECT_EQ(level.container->currentPage, c.shown);
    EXPECT_EQ(level.s.CueCount("MOVE_1_SIDE"), c.cue ? 1 : 0);
    level.s.StepSeconds(StagingContainer::SLIDE_TIME + 0.05f);
    for (int p = 0; p < c.pages; ++p) {
      SCOPED_TRACE("page " + std::to_string(p));
      const Vec3 before = p > 0 ? StagingPage::HiddenPlace() : Vec3{0, 0, 0};
      const Vec3 after = p == c.shown ? Vec3{0, 0, 0} : StagingPage::HiddenPlace();
      ExpectAt(level.pages[p]->GetNode()->Position(), c.turned ? after : before, "page place");
      // Without a turn the click targets are as the level started: all on.
      EXPECT_EQ(level.ClickOn(p), !c.turned || p == c.shown);
      if (c.turned) EXPECT_EQ(level.pages[p]->IsVisible(), p == c.shown);
    }
  }
}

// The slide takes 0.3 s: part way there after half of it.
TEST(StagingContainer, PagesSlideToTheirPlacesOverThreeTenthsOfASecond) {
  PagedLevel level(2);
  level.Empty(0);
  level.container->TrySwitchToNextPage();
  level.s.StepSeconds(StagingContainer::SLIDE_TIME / 2);
  const Vec3 midway = level.pages[1]->GetNode()->Position();
  EXPECT_GT(midway.x, 0.5f);
  EXPECT_LT(midway.x, StagingPage::HIDDEN_OFFSET - 0.5f);
  level.s.StepSeconds(StagingContainer::SLIDE_TIME / 2 + 0.05f);
  ExpectAt(level.pages[1]->GetNode()->Position(), {0, 0, 0}, "page 1");
  ExpectAt(level.pages[0]->GetNode()->Position(), StagingPage::HiddenPlace(), "page 0");
}

// Created, a page numbers its blocks; on its first frame a page above 0 counts as hidden, but its
// blocks keep their click targets until the first turn.
TEST(StagingPage, APageNumbersItsBlocksAndHidesFromItsFirstFrameKeepingTheirTargets) {
  PagedLevel level(3);
  ASSERT_EQ(level.container->pages.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(level.container->pages[p].Get(), level.pages[p]);
    EXPECT_EQ(level.groups[p].Block()->stagingPage, p);
    ASSERT_EQ(level.pages[p]->klocki.size(), 1u);
    EXPECT_EQ(level.pages[p]->IsVisible(), p == 0);
    EXPECT_TRUE(level.ClickOn(p));
    EXPECT_EQ(level.groups[p].group->staginPageParent.Get(), level.pages[p]);
  }
  EXPECT_FALSE(level.pages[1]->IsClear());
  level.Empty(1);
  EXPECT_TRUE(level.pages[1]->IsClear());
}

// A group returns to its place on its own page, wherever the page stands: a group of page 1,
// recorded on its hidden page, returns there while the page is hidden and to the matching place on
// the shown page while it is shown; a group of page 0 returns to its recorded place while page 0 is
// shown and 20 along (1, 1, 1) from it, on the hidden page, while it is hidden. The revert button
// stands where the group is shown.
TEST(StagingPage, AGroupsReturnAndRevertButtonPlacesFollowItsPage) {
  PagedLevel level(2);
  NadKlocekScript* first = level.groups[0].group;
  NadKlocekScript* second = level.groups[1].group;
  const Vec3 hidden = StagingPage::HiddenPlace();
  ExpectAt(second->GetOriginalPosition(), level.place + hidden, "page 1 hidden: its recorded place");
  ExpectAt(second->GetPositionWithStagingDelta(), level.place, "page 1 hidden: the button where it will show");
  ExpectAt(first->GetOriginalPosition(), level.place, "page 0 shown");
  ExpectAt(first->GetPositionWithStagingDelta(), level.place, "page 0 shown: the button at the group");

  level.container->SwitchPage();
  level.s.StepSeconds(StagingContainer::SLIDE_TIME + 0.05f);
  ExpectAt(second->GetOriginalPosition(), level.place, "page 1 shown: its place on the shown page");
  ExpectAt(second->GetPositionWithStagingDelta(), level.place, "page 1 shown: the button at the group");
  ExpectAt(first->GetOriginalPosition(), level.place + hidden, "page 0 hidden: its place on the hidden page");
  ExpectAt(first->GetPositionWithStagingDelta(), level.place, "page 0 hidden: the button where it will show");
}

// The authoring step puts the chosen page at its parent's origin and every other page aside.
TEST(StagingPage, EditThisInEditorShowsOnlyThatPage) {
  PagedLevel level(3);
  level.pages[2]->EditThisInEditor();
  for (int p = 0; p < 3; ++p) {
    ExpectAt(level.pages[p]->GetNode()->LocalPosition(), p == 2 ? Vec3{0, 0, 0} : StagingPage::HiddenPlace(),
             "page " + std::to_string(p));
  }
}

}  // namespace
