// The level checker: each check trips on a shipped level broken in one place, the shipped content
// passes every check, a solution that is missing or does not solve is reported from a content copy,
// and the allow file drops only the faults it names.
#include "LevelCheck.h"

#include "blocks/MiniCubeOnBoxScript.h"
#include "constraints/PairConnectorScript.h"
#include "constraints/SignPillarScript.h"
#include "blocks/KlocekScript.h"
#include "cubes/SideTargetCollider.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "flow/LevelAnimator.h"
#include "movers/MovableSideScript.h"
#include "movers/MoveBelkaPointScript.h"
#include "movers/MoveTerminatorScript.h"
#include "scenario/LevelRun.h"
#include "scenario/Scenario.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using levelcheck::Fault;

std::vector<Fault> OfCheck(const std::vector<Fault>& faults, const std::string& check) {
  std::vector<Fault> out;
  std::copy_if(faults.begin(), faults.end(), std::back_inserter(out), [&](const Fault& f) { return f.check == check; });
  return out;
}

std::string Lines(const std::vector<Fault>& faults) {
  std::string s;
  for (const Fault& f : faults) s += levelcheck::FormatFault(f) + "\n";
  return s;
}

// A shipped level once playable, broken by `breakIt`; the faults of its world.
struct BrokenLevel {
  std::string level;
  std::string check;
  std::function<void(engine::World&)> breakIt;
  bool stepAfter = false;  // run one more frame (the physics sees moved or hidden colliders)
};

void PrintTo(const BrokenLevel& b, std::ostream* os) { *os << b.level << " broken for " << b.check; }

class LevelCheckBroken : public testing::TestWithParam<BrokenLevel> {};

TEST_P(LevelCheckBroken, AddsAFaultOfItsCheck) {
  const BrokenLevel& b = GetParam();
  scenario::LevelRun run;
  std::string error;
  ASSERT_TRUE(run.Start(b.level, error)) << error;
  run.StepUntilPlayable();
  // A level may have faults of its own (see the allow file): the break must add one.
  const std::string before = Lines(levelcheck::CheckWorld(run.World(), b.level));
  b.breakIt(run.World());
  if (b.stepAfter) run.Step();
  const std::vector<Fault> faults = levelcheck::CheckWorld(run.World(), b.level);
  std::vector<Fault> added;
  for (const Fault& f : faults)
    if (before.find(levelcheck::FormatFault(f) + "\n") == std::string::npos) added.push_back(f);
  ASSERT_FALSE(added.empty()) << "before:\n" << before << "after:\n" << Lines(faults);
  for (const Fault& f : added) {
    EXPECT_EQ(f.check, b.check) << levelcheck::FormatFault(f);
    EXPECT_EQ(f.level, b.level);
    EXPECT_FALSE(f.path.empty()) << levelcheck::FormatFault(f);
  }
}

const BrokenLevel kBroken[] = {
    // A side's target collider moved off the side: no side finds it.
    {"slice_one_block", "side-target",
     [](engine::World& w) {
       SideTargetCollider* t = w.FindObjectsOfType<SideTargetCollider>(true).front();
       t->GetNode()->SetParent(t->GetNode()->Parent()->Parent());
     }},
    // The stops along the beam taken away: the slide along it meets nothing.
    {"slice_slide_end", "slide",
     [](engine::World& w) {
       for (MoveTerminatorScript* s : w.FindObjectsOfType<MoveTerminatorScript>(true)) s->GetNode()->SetActive(false);
       for (MoveBelkaPointScript* s : w.FindObjectsOfType<MoveBelkaPointScript>(true)) s->GetNode()->SetActive(false);
     },
     true},
    // Every side shaped like the disc itself: the disc's cells are taken on every side in every turn.
    {"slice_one_block", "block-group",
     [](engine::World& w) {
       for (MiniCubeOnBoxScript* s : w.FindObjectsOfType<MiniCubeOnBoxScript>(true)) s->meshName = "new_shape_circle_in";
     }},
    // One connector of a type no other connector has.
    {"slice_connectors", "connector",
     [](engine::World& w) {
       std::vector<PairConnectorScript*> all = w.FindObjectsOfType<PairConnectorScript>(true);
       for (PairConnectorScript* c : all) c->SetPairType(EPairType::SPHERE);
       all.front()->SetPairType(EPairType::PLUS);
     }},
    // A cube sign of a type that no block sign has.
    {"slice_signs_blocks", "sign",
     [](engine::World& w) {
       for (SignPillarScript* s : w.FindObjectsOfType<SignPillarScript>(true)) {
         if (!s->GetNode()->GetComponentInParent<KlocekScript>()) {
           s->signType = EPairType::PLUS;
           return;
         }
       }
     }},
    // A start sequence with nothing to grow.
    {"slice_one_block", "start",
     [](engine::World& w) {
       for (LevelAnimator* a : w.FindObjectsOfType<LevelAnimator>(true)) {
         a->kostkas.clear();
         a->klocki.clear();
         a->moveBelkas.clear();
         a->beamHolders.clear();
       }
     }},
};

INSTANTIATE_TEST_SUITE_P(Checks, LevelCheckBroken, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<BrokenLevel>& info) {
                           std::string name = info.param.check + "_" + std::to_string(info.index);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The shipped content passes every check, solutions included, once the faults its levels mean to
// have are dropped.
TEST(LevelCheck, ShippedContentIsClean) {
  std::vector<Fault> faults = levelcheck::CheckContent(scenario::ContentRoot());
  std::string error;
  ASSERT_TRUE(levelcheck::DropAllowed(fs::path(QT_SOURCE_DIR) / "tools" / "level_check_allowed.txt", faults, error))
      << error;
  EXPECT_TRUE(faults.empty()) << Lines(faults);
}

// A copy of the shipped content whose build list holds two levels and whose solutions folder is
// its own.
struct TwoLevelContent {
  testsupport::TempFolder folder;
  TwoLevelContent() {
    for (const fs::directory_entry& e : fs::directory_iterator(scenario::ContentRoot())) {
      const fs::path name = e.path().filename();
      if (name == "build.json" || name == "solutions") continue;
      fs::create_symlink(e.path(), folder.path() / name);
    }
    std::ofstream(folder.path() / "build.json")
        << R"({"format": 1, "scenes": ["logo", "boot", "1a", "slice_one_block", "level_select"]})";
    fs::create_directory(folder.path() / "solutions");
    for (const char* level : {"1a", "slice_one_block"})
      fs::copy_file(scenario::ContentRoot() / "solutions" / (std::string(level) + ".json"),
                    folder.path() / "solutions" / (std::string(level) + ".json"));
  }
  fs::path Solution(const std::string& level) const { return folder.path() / "solutions" / (level + ".json"); }
};

TEST(LevelCheck, SolutionsMustExistAndSolve) {
  TwoLevelContent content;
  EXPECT_TRUE(OfCheck(levelcheck::CheckContent(content.folder.path()), "solution").empty());

  // Moves that solve nothing: the last level stays, its progress is not stored.
  std::ofstream(content.Solution("slice_one_block")) << R"({"events": []})";
  std::vector<Fault> faults = OfCheck(levelcheck::CheckContent(content.folder.path()), "solution");
  ASSERT_FALSE(faults.empty());
  for (const Fault& f : faults) EXPECT_EQ(f.level, "slice_one_block") << Lines(faults);
  EXPECT_NE(Lines(faults).find("does not solve"), std::string::npos) << Lines(faults);

  // No solution at all.
  fs::remove(content.Solution("1a"));
  faults = OfCheck(levelcheck::CheckContent(content.folder.path()), "solution");
  EXPECT_NE(Lines(faults).find("1a: no solution file"), std::string::npos) << Lines(faults);
}

TEST(LevelCheck, AllowFileDropsOnlyTheFaultsItNames) {
  testsupport::TempFolder folder;
  const fs::path file = folder.path() / "allowed.txt";
  std::ofstream(file) << "# meant\nsign a Level/S   # a comment\n\nsolution b -\n";
  std::vector<Fault> faults = {{"a", "Level/S", "x", "sign"},
                               {"a", "Level/T", "x", "sign"},
                               {"a", "Level/S", "x", "connector"},
                               {"b", "", "x", "solution"},
                               {"c", "", "x", "solution"}};
  std::string error;
  ASSERT_TRUE(levelcheck::DropAllowed(file, faults, error)) << error;
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_EQ(faults[0].path, "Level/T");
  EXPECT_EQ(faults[1].check, "connector");
  EXPECT_EQ(faults[2].level, "c");

  std::ofstream(file) << "sign a\n";
  EXPECT_FALSE(levelcheck::DropAllowed(file, faults, error));
  EXPECT_NE(error.find(":1:"), std::string::npos) << error;
  EXPECT_FALSE(levelcheck::DropAllowed(folder.path() / "none.txt", faults, error));
}

}  // namespace
