// Staging pages end to end on the staging slice (slice_staging: the circle and the plug wait on
// page 0, the square on page 1) through the headless runner: a page emptied turning to the next and
// the last landing finishing the level, a press on a block of the hidden page ignored, the HUD's
// switch button turning pages (a second tap during its turn ignored) and staying hidden in a level
// without page switching, a side tap lifting only a block of the shown page, and a group sent back
// while its page is hidden returning onto that page, and a page at rest at the hidden place not
// drawn (a tall screen's wider view would show it) without its renderers' own switches changed.
#include "scenario/LevelRun.h"
#include "scenario/Scenario.h"
#include "support/TempFolder.h"

#include "blocks/StagingContainer.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/UiRaycast.h"
#include "flow/GameManagerScript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace scenario {
namespace {

constexpr const char* kLevel = "slice_staging";
constexpr const char* kCircle = "Staging/Page_0/Circle/Klocek_1/Click";
constexpr const char* kPlug = "Staging/Page_0/Plug/Klocek_1/Click";
constexpr const char* kSquare = "Staging/Page_1/Square/Klocek_1/Click";
constexpr const char* kLeftWall = "Level/Kostka/Rotator/SideLeft";
constexpr const char* kTopWall = "Level/Kostka/Rotator/SideTop";
const engine::Vec3 kHidden{20, 20, 20};

// A drag of a block's click target to 30 pixels below a wall, where its group's anchor lands.
json DragTo(const char* from, const char* wall, double at) {
  return {{"at", at},
          {"drag",
           {{"from", {{"node", from}}},
            {"to", {{"node", wall}, {"offset", {0.0, -30.0 / 720.0}}}},
            {"duration", 0.4}}}};
}

// The circle onto the left wall, then (with `plug`) the plug onto the top: page 0 empties.
json PlacePageZero(bool plug) {
  json events = json::array({DragTo(kCircle, kLeftWall, 0.5)});
  if (plug) events.push_back(DragTo(kPlug, kTopWall, 1.8));
  return events;
}

json Tap(engine::Vec2 p, double at) { return {{"at", at}, {"tap", {p.x, p.y}}}; }
json TapNode(const char* path, double at) { return {{"at", at}, {"tap", {{"node", path}}}}; }

// The centre of a HUD node's rectangle, in viewport coordinates, at the runner's screen.
engine::Vec2 HudPoint(const std::string& path) {
  LevelRun run;
  std::string error;
  EXPECT_TRUE(run.Start(kLevel, error)) << error;
  engine::Node* node = run.World().FindByPath(path);
  EXPECT_NE(node, nullptr) << path;
  if (!node) return {0, 0};
  const engine::Vec2 screen{float(kScreenWidth), float(kScreenHeight)};
  auto rect = engine::ScreenRectOf(*node, screen);
  EXPECT_TRUE(rect.has_value());
  return rect ? (rect->min + rect->max) * 0.5f / screen : engine::Vec2{0, 0};
}

const json& Container(const Dump& d) { return *d.Fields("Staging", "StagingContainer"); }

engine::Vec3 PageAt(const Dump& d, int page) { return Dump::Position(*d.Node("Staging/Page_" + std::to_string(page))); }

void ExpectAt(engine::Vec3 p, engine::Vec3 expected, const std::string& what, float tolerance = 1e-3f) {
  EXPECT_NEAR(p.x, expected.x, tolerance) << what;
  EXPECT_NEAR(p.y, expected.y, tolerance) << what;
  EXPECT_NEAR(p.z, expected.z, tolerance) << what;
}

std::vector<CueCall> CuesNamed(const Dump& d, const std::string& cue) {
  std::vector<CueCall> out;
  for (const CueCall& c : d.Cues()) {
    if (c.cue == cue) out.push_back(c);
  }
  return out;
}

// The click target's collider is on.
bool ClickEnabled(const Dump& d, const std::string& clickPath) {
  const json* node = d.Node(clickPath);
  if (!node) return false;
  for (const json& c : (*node)["components"]) {
    if (c["type"] == "BoxCollider") return c["enabled"].get<bool>();
  }
  return false;
}

double FramesToSeconds(long long frames) { return (static_cast<double>(frames) - 0.5) * kStep; }

// --- a page emptied turns to the next ---

// One block placed leaves page 0 shown; the second empties it, and page 0 slides to the hidden
// place while page 1 slides in, 0.3 s each, with the page cue; the hidden page's click targets go
// off and the shown page's on. The square's landing then finishes the level without another turn.
TEST(StagingScenario, APageEmptiedTurnsToTheNextAndTheLastLandingFinishesTheLevel) {
  const ScenarioResult one = RunEvents(kLevel, PlacePageZero(false), 3.5);
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(Container(one.dump).at("currentPage").get<int>(), 0);
  ExpectAt(PageAt(one.dump, 0), {0, 0, 0}, "page 0 with a block left");
  ExpectAt(PageAt(one.dump, 1), kHidden, "page 1 while page 0 holds a block");
  EXPECT_TRUE(CuesNamed(one.dump, "MOVE_1_SIDE").empty());

  const ScenarioResult both = RunEvents(kLevel, PlacePageZero(true), 4.0);
  ASSERT_EQ(both.exitCode, 0) << both.err;
  const std::vector<CueCall> turn = CuesNamed(both.dump, "MOVE_1_SIDE");
  ASSERT_EQ(turn.size(), 1u);
  EXPECT_FLOAT_EQ(turn[0].volume, 0.2f);
  EXPECT_FLOAT_EQ(turn[0].pitch, 0.5f);
  const Dump& d = both.dump;
  EXPECT_EQ(Container(d).at("currentPage").get<int>(), 1);
  ExpectAt(PageAt(d, 0), kHidden, "page 0 emptied");
  ExpectAt(PageAt(d, 1), {0, 0, 0}, "page 1 shown");
  EXPECT_FALSE(d.Fields("Staging/Page_0", "StagingPage")->at("isVisible").get<bool>());
  EXPECT_TRUE(d.Fields("Staging/Page_1", "StagingPage")->at("isVisible").get<bool>());
  EXPECT_TRUE(ClickEnabled(d, kSquare));
  EXPECT_FALSE(ClickEnabled(d, "Level/Kostka/Rotator/Klocek_1/Click")) << "a block of the hidden page";

  // The slide lasts 0.3 s from the landing's frame: halfway there after 4 frames, there after 9.
  for (long long frames : {4LL, 9LL}) {
    SCOPED_TRACE(frames);
    const ScenarioResult r = RunEvents(kLevel, PlacePageZero(true), FramesToSeconds(turn[0].frame + frames));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const engine::Vec3 p1 = PageAt(r.dump, 1);
    if (frames == 9) {
      ExpectAt(p1, {0, 0, 0}, "page 1 at the end of the slide");
      ExpectAt(PageAt(r.dump, 0), kHidden, "page 0 at the end of the slide");
    } else {
      EXPECT_GT(p1.x, 0.5f);
      EXPECT_LT(p1.x, 19.5f);
    }
  }

  ScenarioOptions solution;
  solution.scene = kLevel;
  solution.input = ContentRoot() / "solutions" / "slice_staging.json";
  // The solution's times count from the start of the run, as the runner's do; the finish sequence
  // takes about 2.5 s after the last landing.
  solution.afterLevelStart = false;
  solution.seconds = 11.2;
  const ScenarioResult solved = RunScenario(solution);
  ASSERT_EQ(solved.exitCode, 0) << solved.err;
  // Opened by name, the level may stand outside the build list: it is judged by its own
  // completion test and by the finish sequence that follows.
  EXPECT_TRUE(FinishPlayedOut(solved.dump, kLevel)) << "the last landing does not finish the level";
  EXPECT_EQ(CuesNamed(solved.dump, "MOVE_1_SIDE").size(), 1u) << "the landing that solves the level turns no page";
}

// --- input on a hidden page ---

// Before any turn the hidden page's click targets are still on, so the ray meets the square; the
// dispatcher keeps the press from it. Once page 1 is shown the same drag grabs the square (its
// press plays the click cue; the left wall refuses it).
TEST(StagingScenario, APressOnABlockOfTheHiddenPageIsIgnored) {
  const ScenarioResult r = RunEvents(kLevel, json::array({DragTo(kSquare, kLeftWall, 0.5)}), 2.0);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Dump& d = r.dump;
  EXPECT_TRUE(ClickEnabled(d, kSquare));
  const json& square = *d.Fields("Staging/Page_1/Square/Klocek_1", "KlocekScript");
  EXPECT_TRUE(square.at("isOnStaging").get<bool>());
  EXPECT_FALSE(square.at("isTouch").get<bool>());
  EXPECT_TRUE(square.at("sideKlocekIsOn").is_null());
  ExpectAt(Dump::Position(*d.Node("Staging/Page_1/Square")), engine::Vec3{-0.43f, -5.82f, 1.7f} + kHidden,
           "the square stays on its hidden page");
  EXPECT_TRUE(CuesNamed(d, "CLICK").empty()) << "the block heard no press";

  json events = PlacePageZero(true);
  const double pressAt = 3.6;
  events.push_back(DragTo(kSquare, kLeftWall, pressAt));
  const ScenarioResult shown = RunEvents(kLevel, events, 5.0);
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  int lateClicks = 0;
  for (const CueCall& c : CuesNamed(shown.dump, "CLICK")) lateClicks += c.frame >= static_cast<long long>(pressAt / kStep);
  EXPECT_EQ(lateClicks, 1) << "the square of the shown page takes the press";
}

// --- the switch button ---

// A tap on the HUD's switch button shows the next page with blocks and turns its image half a turn
// over 0.3 s; a second tap during the turn is ignored, one after it turns back to page 0.
TEST(StagingScenario, TheSwitchButtonTurnsPagesAndIgnoresATapDuringItsTurn) {
  const engine::Vec2 button = HudPoint("HUD/StagingSwitchButton");
  struct Case {
    std::vector<double> taps;
    int page;
    int clicks;
  };
  const Case cases[] = {{{1.0}, 1, 1}, {{1.0, 1.15}, 1, 1}, {{1.0, 1.6}, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.taps.size()) + " taps, the last at " + std::to_string(c.taps.back()));
    json events = json::array();
    for (double at : c.taps) events.push_back(Tap(button, at));
    const ScenarioResult r = RunEvents(kLevel, events, c.taps.back() + 0.6);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    EXPECT_EQ(Container(d).at("currentPage").get<int>(), c.page);
    ExpectAt(PageAt(d, c.page), {0, 0, 0}, "the shown page");
    ExpectAt(PageAt(d, 1 - c.page), kHidden, "the other page");
    const std::vector<CueCall> clicks = CuesNamed(d, "CLICK");
    ASSERT_EQ(static_cast<int>(clicks.size()), c.clicks);
    EXPECT_FLOAT_EQ(clicks[0].volume, 0.2f);
    EXPECT_FLOAT_EQ(clicks[0].pitch, 0.5f);
    EXPECT_TRUE(CuesNamed(d, "MOVE_1_SIDE").empty()) << "the page cue is the landing's, not the button's";
    const json& fields = *d.Fields("HUD/StagingSwitchButton", "StagingSwitchButton");
    EXPECT_FALSE(fields.at("animationLock").get<bool>());
    // Each turn adds half a turn about x: one turn leaves the image upside down, two bring it back.
    const engine::Quat expected = c.clicks == 1 ? engine::Euler(180, 0, 0) : engine::QuatIdentity();
    EXPECT_LT(AngleBetween(Dump::LocalRotation(*d.Node("HUD/StagingSwitchButton/Icon")), expected), 0.5f);
  }

  // In a level without page switching the button stays hidden and takes no tap.
  const ScenarioResult plain = RunEvents("slice_blocks", json::array({Tap(button, 1.0)}), 1.6);
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const json& locked = *plain.dump.Fields("HUD/StagingSwitchButton", "StagingSwitchButton");
  EXPECT_TRUE(locked.at("lockShow").get<bool>());
  EXPECT_FALSE(locked.at("animationLock").get<bool>());
  EXPECT_FLOAT_EQ(plain.dump.Fields("HUD/StagingSwitchButton/Icon", "Image")->at("color")[3].get<float>(), 0.0f);
  EXPECT_TRUE(CuesNamed(plain.dump, "CLICK").empty());
}

// --- a side tap lifts a block of the shown page ---

// While page 0 is shown a tap on the left wall lifts the circle standing there and shows the
// revert button; once page 0 has turned away the same tap lifts nothing.
TEST(StagingScenario, ATapOnASideLiftsOnlyABlockOfTheShownPage) {
  struct Case {
    bool square;
    double tapAt;
    bool lifted;
  };
  const Case cases[] = {{false, 2.0, true}, {true, 3.6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lifted ? "page 0 shown" : "page 1 shown");
    json events = PlacePageZero(c.square);
    events.push_back(TapNode(kLeftWall, c.tapAt));
    const ScenarioResult r = RunEvents(kLevel, events, c.tapAt + 0.8);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Dump& d = r.dump;
    const std::string circle = "Level/Kostka/Rotator/Klocek_1";
    const json& k = *d.Fields(circle, "KlocekScript");
    EXPECT_EQ(k.at("stagingPage").get<int>(), 0);
    EXPECT_EQ(k.at("sideKlocekIsOn"), std::string(kLeftWall) + ":SideScript");
    EXPECT_EQ(k.at("isSelected").get<bool>(), c.lifted);
    const json& gm = *d.Fields("GameManager", "GameManagerScript");
    EXPECT_EQ(gm.at("selectedKloceksOnKostka").size(), c.lifted ? 1u : 0u);
    EXPECT_EQ(d.Fields("RevertKlocekButton", "RevertKlocekButton")->at("isVisible").get<bool>(), c.lifted);
    ExpectAt(Dump::Position(*d.Node(circle)), {c.lifted ? -1.875f : -1.625f, 0, 0}, "the circle");
  }
}

// --- a group of a hidden page sent back ---

// The circle stands on the left wall; the switch button shows page 1 and the controller's revert
// of every block (key C) sends the circle back while its page 0 is hidden. It returns to its place on its own page
// (20 along (1, 1, 1), with the page), so when page 0 is shown again it stands at its staging
// place, is grabbed and landed again, and the level is finished.
TEST(StagingScenario, AGroupSentBackWhileItsPageIsHiddenReturnsOntoItsPage) {
  const engine::Vec2 button = HudPoint("HUD/StagingSwitchButton");
  const engine::Vec3 circlePlace{-0.43f, -5.82f, 1.7f};
  const char* circleGroup = "Staging/Page_0/Circle";
  // A copy of the level with the controller's development keys on, for the revert of every block.
  testsupport::TempFolder folder;
  json copy = json::parse(std::ifstream(ContentRoot() / "scenes" / (std::string(kLevel) + ".json")));
  for (json& node : copy.at("nodes"))
    if (node.value("name", "") == "GameManager")
      for (json& c : node.at("components"))
        if (c.value("type", "") == "GameManagerScript") c["fields"]["isTrailer2"] = true;
  const std::string scene = (folder.path() / (std::string(kLevel) + ".json")).string();
  std::ofstream(scene) << copy.dump();
  json events = PlacePageZero(false);
  events.push_back(Tap(button, 2.0));
  events.push_back({{"at", 2.6}, {"key", "C"}});
  const ScenarioResult back = RunEvents(scene, events, 3.1);
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(Container(back.dump).at("currentPage").get<int>(), 1);
  const json* returned = back.dump.Node(std::string(circleGroup) + "/Klocek_1");
  ASSERT_NE(returned, nullptr) << "the circle is back in its group";
  EXPECT_TRUE(back.dump.Fields(std::string(circleGroup) + "/Klocek_1", "KlocekScript")->at("isOnStaging").get<bool>());
  ExpectAt(Dump::Position(*back.dump.Node(circleGroup)), circlePlace + kHidden, "on hidden page 0");

  events.push_back(Tap(button, 3.3));
  const ScenarioResult shown = RunEvents(scene, events, 4.0);
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(Container(shown.dump).at("currentPage").get<int>(), 0);
  ExpectAt(Dump::Position(*shown.dump.Node(circleGroup)), circlePlace, "page 0 shown again: the staging place");

  // The solution's moves from here: the circle, the plug, the turn that brings the hole round, the square.
  events.push_back(DragTo(kCircle, kLeftWall, 4.8));
  events.push_back(DragTo(kPlug, kTopWall, 6.1));
  events.push_back({{"at", 7.9},
                    {"drag",
                     {{"from", {{"node", "Level/Kostka/Rotator/SideRight"}}},
                      {"to", {{"node", "Level/Kostka/Rotator/SideRight"}, {"offset", {0, 0.12}}}},
                      {"duration", 0.3}}}});
  events.push_back(DragTo(kSquare, "Level/Kostka/Rotator/SideBottom", 9.2));
  const ScenarioResult solved = RunEvents(scene, events, 11.0);
  ASSERT_EQ(solved.exitCode, 0) << solved.err;
  EXPECT_TRUE(solved.dump.Fields("GameManager", "GameManagerScript")->at("isLevelSolved").get<bool>())
      << "every block landed: the level is finished";
}

// --- a hidden page is not drawn ---

std::vector<engine::Renderer*> RenderersUnder(LevelRun& run, const std::string& path) {
  engine::Node* node = run.World().FindByPath(path);
  EXPECT_NE(node, nullptr) << path;
  return node ? node->GetComponentsInChildren<engine::Renderer>(true) : std::vector<engine::Renderer*>{};
}

// A drag in process: press, ten steps to 30 pixels below the wall, release, then `settle` frames.
void DragInProcess(LevelRun& run, const char* from, const char* wall, int settle) {
  const auto press = run.ViewportOf(from);
  const auto to = run.ViewportOf(wall);
  ASSERT_TRUE(press && to) << from << " to " << wall;
  const engine::Vec2 drop = *to + engine::Vec2{0, -30.0f / 720.0f};
  run.Pointer(true, *press);
  run.Step(3);
  for (int i = 1; i <= 10; ++i) {
    run.Pointer(true, *press + (drop - *press) * (static_cast<float>(i) / 10.0f));
    run.Step();
  }
  run.Pointer(false, drop);
  run.Step(settle);
}

// Page 1 waits at the hidden place from the first frame: none of its renderers draws, while each
// keeps the enabled state other code gave it. Once page 0 empties, page 1 draws from its slide's
// first frame with those same states, and page 0 stops drawing only when it has arrived at the
// hidden place; the blocks it left on the cube draw on.
TEST(StagingScenario, APageAtRestAtTheHiddenPlaceIsNotDrawn) {
  LevelRun run;
  std::string error;
  ASSERT_TRUE(run.Start(kLevel, error)) << error;
  run.StepUntilPlayable();

  const std::vector<engine::Renderer*> page1 = RenderersUnder(run, "Staging/Page_1");
  ASSERT_FALSE(page1.empty());
  std::map<engine::Renderer*, bool> enabled;
  for (engine::Renderer* r : page1) {
    enabled[r] = r->Enabled();
    EXPECT_FALSE(r->IsVisible()) << r->GetNode()->Name() << " of the hidden page draws";
  }
  int drawnOnPage0 = 0;
  for (engine::Renderer* r : RenderersUnder(run, "Staging/Page_0")) {
    EXPECT_FALSE(r->IsHeldBack()) << r->GetNode()->Name() << " of the shown page is held back";
    drawnOnPage0 += r->IsVisible();
  }
  EXPECT_GT(drawnOnPage0, 0);

  DragInProcess(run, kCircle, kLeftWall, 30);
  // The plug's landing empties page 0: its frames are stepped one by one to catch the turn's start.
  DragInProcess(run, kPlug, kTopWall, 0);
  StagingContainer* container = nullptr;
  for (int frame = 0; frame < 60; ++frame) {
    run.Step();
    container = run.World().FindObjectOfType<StagingContainer>();
    ASSERT_NE(container, nullptr);
    if (container->currentPage == 1) break;
  }
  ASSERT_EQ(container->currentPage, 1) << "page 0 emptied turns to page 1";
  // The frame the turn began: both pages are on their way and both draw.
  for (engine::Renderer* r : page1) {
    EXPECT_FALSE(r->IsHeldBack()) << r->GetNode()->Name() << " of the page sliding in";
    EXPECT_EQ(r->Enabled(), enabled[r]) << r->GetNode()->Name() << "'s own switch";
  }
  const std::vector<engine::Renderer*> page0 = RenderersUnder(run, "Staging/Page_0");
  for (engine::Renderer* r : page0) EXPECT_FALSE(r->IsHeldBack()) << r->GetNode()->Name() << " of the page sliding out";

  run.Step(12);
  for (engine::Renderer* r : RenderersUnder(run, "Staging/Page_0")) {
    EXPECT_FALSE(r->IsVisible()) << r->GetNode()->Name() << " of page 0 at the hidden place draws";
  }
  int drawnOnCube = 0;
  for (engine::Renderer* r : RenderersUnder(run, "Level/Kostka/Rotator")) {
    EXPECT_FALSE(r->IsHeldBack()) << r->GetNode()->Name() << " on the cube";
    drawnOnCube += r->IsVisible();
  }
  EXPECT_GT(drawnOnCube, 0);
}

// The circle stands on the left wall; page 1 is shown (as the switch button does) and the circle's
// group is sent home while page 0 rests hidden. Its flight under page 0 draws, and once it rests at
// its place on the hidden page it draws no more.
TEST(StagingScenario, AGroupFlyingHomeOntoAHiddenPageDrawsUntilItRests) {
  LevelRun run;
  std::string error;
  ASSERT_TRUE(run.Start(kLevel, error)) << error;
  run.StepUntilPlayable();
  DragInProcess(run, kCircle, kLeftWall, 30);
  auto* container = run.World().FindObjectOfType<StagingContainer>();
  auto* gm = run.World().FindObjectOfType<GameManagerScript>();
  ASSERT_TRUE(container && gm);
  container->SwitchPage();
  run.Step(12);
  ASSERT_EQ(container->currentPage, 1);
  for (engine::Renderer* r : RenderersUnder(run, "Staging/Page_0")) {
    EXPECT_FALSE(r->IsVisible()) << r->GetNode()->Name() << " of page 0 at rest, hidden";
  }

  gm->RevertAllKlocki();
  int framesDrawnInFlight = 0;
  for (int frame = 0; frame < 45; ++frame) {
    run.Step();
    if (!run.World().FindByPath("Staging/Page_0/Circle/Klocek_1")) continue;
    for (engine::Renderer* r : RenderersUnder(run, "Staging/Page_0/Circle/Klocek_1")) {
      if (r->IsVisible()) {
        ++framesDrawnInFlight;
        break;
      }
    }
  }
  EXPECT_GT(framesDrawnInFlight, 0) << "the group's flight home onto the hidden page is seen";
  ASSERT_NE(run.World().FindByPath("Staging/Page_0/Circle/Klocek_1"), nullptr) << "the circle is back in its group";
  for (engine::Renderer* r : RenderersUnder(run, "Staging/Page_0")) {
    EXPECT_FALSE(r->IsVisible()) << r->GetNode()->Name() << " at rest on hidden page 0 draws";
  }
}

}  // namespace
}  // namespace scenario
