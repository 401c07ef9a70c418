// Cost of the placement check of a block group against a side, headless: the block slice with its
// group grown to 6 square blocks of 64 active layout cells each, every block tried on the cube's
// left wall (its layout switched on, every cell's probe cast, edges and signs tested, the group's
// corners and the cube signs checked, the layouts switched off). The shapes fit, so no check
// starts a return.
// Target: under 0.5 ms per group check.
#include <benchmark/benchmark.h>

#include "blocks/KlocekScript.h"
#include "constraints/ColliderBaseScript.h"
#include "constraints/CollidersBaseScript.h"
#include "cubes/SideScript.h"
#include "engine/World.h"
#include "scenario/LevelRun.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kBlocks = 6;
constexpr int kActiveCells = 64;

void BM_GroupPlacementCheck(benchmark::State& state) {
  scenario::LevelRun run;
  std::string error;
  if (!run.Start((std::filesystem::path(QT_CONTENT_DIR) / "scenes/slice_blocks.json").string(), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Past the level's start sequence, at whose end the blocks record their collider layouts.
  run.StepUntilPlayable();
  run.Step(30);
  engine::World& world = run.World();
  engine::Node* group = world.FindByPath("Level/NadKlocek");
  engine::Node* first = world.FindByPath("Level/NadKlocek/Klocek");
  engine::Node* wall = world.FindByPath("Level/Kostka/Rotator/SideLeft");
  SideScript* side = wall ? wall->GetComponent<SideScript>() : nullptr;
  if (!group || !first || !side) {
    state.SkipWithError("the block slice lacks its group, block or left wall");
    return;
  }
  // Copies of the block, all at its place: the check holds each block on the wall in turn.
  for (int i = 1; i < kBlocks; ++i) world.Instantiate(*first, group);
  run.Step(1);
  std::vector<KlocekScript*> blocks = group->GetComponentsInChildren<KlocekScript>();
  for (KlocekScript* k : blocks) {
    auto* layout = k->GetComponentInChildren<CollidersBaseScript>(true);
    if (!layout) continue;
    // The first 64 cells of the square's layout: a part of a fitting shape still fits.
    std::vector<std::int32_t> cells = layout->GetLayout();
    int on = 0;
    for (std::int32_t& c : cells) {
      if (c && on < kActiveCells) {
        ++on;
      } else {
        c = 0;
      }
    }
    layout->SetActiveColliders(cells);
    layout->GetNode()->SetActive(true);
    k->SetCollidersBase();
    layout->GetNode()->SetActive(false);
  }
  int refused = 0;
  for (auto _ : state) {
    for (KlocekScript* k : blocks) refused += k->ShouldRevert(side);
  }
  std::size_t cells = 0;
  for (KlocekScript* k : blocks) cells += k->colliders.size();
  state.counters["blocks"] = static_cast<double>(blocks.size());
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["refused"] = refused;
  state.SetLabel("per group check");
}
BENCHMARK(BM_GroupPlacementCheck)->Unit(benchmark::kMicrosecond);

}  // namespace
