// The level descriptions' "fingers GROUP" key: the group's block stands on its side from the start
// (under the cube's rotator, listed by the side, its group assigned and listing it), the two
// fingers stand over the block and over the revert button's place, and the key's mistakes are
// refused naming the line.
#include "LevelBuild.h"

#include "blocks/KlocekScript.h"
#include "blocks/NadKlocekScript.h"
#include "cubes/SideScript.h"
#include "engine/Camera.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "scenario/LevelRun.h"
#include "tutorial/FingerTutorial.h"
#include "tutorial/FingerTutorialX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// One cube with a square hole on its top; the square group's block starts there.
const std::string kBase =
    "level fingers_demo\n"
    "grid 1 1 1\n"
    "cube A 0 0 0\n"
    "side A top new_shape_square_out\n"
    "side A left new_shape_circle_out\n"
    "group Square 4.4 -5.8 -3.1\n"
    "block 0 0 0 top new_shape_square_in\n"
    "group Circle 6 -5.8 -1\n"
    "block 0 0 0 left new_shape_circle_in\n";

float Depth(const engine::Camera& cam, engine::Vec3 p) { return cam.WorldToScreenPoint(p).z; }

TEST(FingersKey, TheGroupsBlockStartsOnItsSideWithTheFingersOverItAndOverTheButtonsPlace) {
  const levelbuild::BuildResult r = levelbuild::BuildLevel(kBase + "fingers Square\n", "levels/fingers_demo.level");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_NE(std::find(r.blockTypes.begin(), r.blockTypes.end(), "FingerTutorial"), r.blockTypes.end());

  scenario::LevelRun run;
  const std::filesystem::path file = run.Folder() / "fingers_demo.json";
  std::ofstream(file) << r.scene;
  std::string error;
  ASSERT_TRUE(run.Start(file.string(), error)) << error;
  run.StepUntilPlayable();  // the level start grows the cube in first
  engine::World& world = run.World();

  FingerTutorial* finger = world.FindObjectOfType<FingerTutorial>();
  FingerTutorialX* fingerX = world.FindObjectOfType<FingerTutorialX>();
  ASSERT_TRUE(finger && fingerX);
  KlocekScript* k = finger->klocek.Get();
  ASSERT_NE(k, nullptr);
  engine::Node* block = k->GetNode();
  ASSERT_NE(block->Parent(), nullptr);
  EXPECT_EQ(block->Parent()->Name(), "Rotator") << "under the cube's rotator";
  SideScript* top = k->GetSideKlocekIsOn();
  NadKlocekScript* group = k->GetNadKlocek();
  ASSERT_TRUE(top && group);
  EXPECT_EQ(top->GetNode()->Name(), "SideTop");
  EXPECT_EQ(group->GetNode()->Name(), "Square");
  EXPECT_TRUE(k->isOnSide);
  EXPECT_FALSE(k->IsOnStaging());
  EXPECT_EQ(k->originalParent.Get(), group->GetNode()) << "a return brings it into its group";
  ASSERT_EQ(top->kloceksOnSide.size(), 1u);
  EXPECT_EQ(top->kloceksOnSide[0].Get(), k);
  ASSERT_EQ(group->klocki.size(), 1u);
  EXPECT_EQ(group->klocki[0].Get(), k);
  const engine::Vec3 at = block->Position();
  EXPECT_NEAR(at.y, 1.625f, 1e-4f) << "0.125 in front of the top";

  // The fingers are seen where they point (the block, the button 20 towards the camera from the
  // group's place), nearer the camera than what they point at.
  engine::Camera* cam = engine::Camera::Main(world);
  ASSERT_NE(cam, nullptr);
  const engine::Vec3 buttonAt = group->GetPositionWithStagingDelta() - 20.0f * cam->GetNode()->Forward();
  struct Case {
    const char* what;
    engine::Node* finger;
    engine::Vec3 target;
  };
  for (const Case& c : {Case{"first", finger->GetNode(), at}, Case{"second", fingerX->GetNode(), buttonAt}}) {
    SCOPED_TRACE(c.what);
    const engine::Vec3 seen = cam->WorldToScreenPoint(c.finger->Position());
    const engine::Vec3 target = cam->WorldToScreenPoint(c.target);
    EXPECT_NEAR(seen.x, target.x, 0.5f);
    EXPECT_NEAR(seen.y, target.y, 0.5f);
    EXPECT_LT(Depth(*cam, c.finger->Position()), Depth(*cam, c.target));
    EXPECT_LT(engine::AngleBetween(c.finger->Rotation(), cam->GetNode()->Rotation()), 0.01f)
        << "facing the camera";
  }
}

TEST(FingersKey, MistakesAreRefusedNamingTheLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {kBase + "fingers Nobody\n", "levels/f.level:10: no group \"Nobody\""},
      {kBase + "fingers Circle\n",
       "levels/f.level:10: the fingers' group \"Circle\" stands at 4.4 -5.8 -3.1, where a group whose blocks the "
       "level lists returns to"},
      {kBase + "fingers Square\nfingers Square\n", "levels/f.level:11: the tutorial fingers are given twice (first at line 10)"},
      {kBase + "fingers\n", "levels/f.level:10: expected \"fingers GROUP\""},
      {kBase + "block 0 0 0 right new_shape_square_in\nfingers Circle\n",
       "levels/f.level:11: the fingers' group \"Circle\" has 2 blocks: its one block starts on its side"},
      {"level f\ngrid 1 1 1\ncube A 0 0 0\nside A top new_shape_circle_out\nside A left new_shape_square_out\n"
       "group Square 4.4 -5.8 -3.1\nblock 0 0 0 top new_shape_square_in\nfingers Square\n",
       "levels/f.level:7: block \"new_shape_square_in\" starts on side top of cube \"A\" and must fit its shape there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const levelbuild::BuildResult r = levelbuild::BuildLevel(c.text, "levels/f.level");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
  }
}

}  // namespace
