// Cost of the placement check of a block group against a side, headless: the block slice with 24
// signs on its cube's face corners and 6 pair connectors on its faces (a bench-only copy of the
// level, written into the run's folder), and its group grown to 6 square blocks of 64 active
// layout cells each. Every block is tried on the cube's left wall (its layout switched on, every
// cell's probe cast, edges and signs tested, the group's corners and the cube signs checked, the
// layouts switched off). The shapes fit and no sign is covered, so no check starts a return.
// Target: under 0.5 ms per group check.
#include <benchmark/benchmark.h>

#include "blocks/KlocekScript.h"
#include "constraints/ColliderBaseScript.h"
#include "constraints/CollidersBaseScript.h"
#include "constraints/PairConnectorScript.h"
#include "constraints/SignPillarScript.h"
#include "cubes/SideScript.h"
#include "engine/Math.h"
#include "engine/World.h"
#include "flow/GameManagerScript.h"
#include "scenario/LevelRun.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kBlocks = 6;
constexpr int kActiveCells = 64;

// The cube's faces (outward normal and two axes in the face), as the cube template lays them out.
struct Face {
  engine::Vec3 normal, u, v;
};
constexpr std::array<Face, 6> kFaces{{
    {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
}};

nlohmann::json Vec(engine::Vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }

// The local Euler angles that turn a node's right axis onto `right` and its up axis onto `up`.
nlohmann::json Turn(engine::Vec3 right, engine::Vec3 up) {
  return Vec(engine::ToEuler(engine::LookRotation(engine::Cross(right, up), up)));
}

// The block slice with a corner sign on each of the 24 face corners (sphere, cube and triangle in
// turn; a sign's ray runs along its face's diagonal, clear of the neighbouring faces' corners) and
// a pair connector on each face, a unit from its centre, away from the blocks' footprint.
bool WriteBenchLevel(const std::filesystem::path& out, std::string& error) {
  const std::filesystem::path source = std::filesystem::path(QT_CONTENT_DIR) / "scenes/slice_blocks.json";
  std::ifstream in(source);
  nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
  if (scene.is_discarded()) {
    error = "cannot read " + source.string();
    return false;
  }
  nlohmann::json* cube = nullptr;
  for (auto& node : scene["nodes"]) {
    if (node.value("name", "") != "Level") continue;
    for (auto& child : node["children"]) {
      if (child.value("name", "") == "Kostka") cube = &child;
    }
  }
  if (!cube) {
    error = source.string() + " has no Level/Kostka";
    return false;
  }
  static constexpr const char* kSigns[] = {"CornerSignSphere", "CornerSignCube", "CornerSignTriangle"};
  nlohmann::json corners = nlohmann::json::array();
  nlohmann::json connectors = nlohmann::json::array();
  int sign = 0;
  for (const Face& f : kFaces) {
    for (float su : {-1.0f, 1.0f}) {
      for (float sv : {-1.0f, 1.0f}) {
        const engine::Vec3 diagonal = engine::Normalize(f.u * su + f.v * sv);
        corners.push_back({{"prefab", kSigns[sign % 3]},
                           {"name", "Corner" + std::to_string(sign)},
                           {"position", Vec(f.normal * 1.6f + (f.u * su + f.v * sv) * 1.484f)},
                           {"rotation", Turn(diagonal, f.normal)}});
        ++sign;
      }
    }
    connectors.push_back({{"prefab", "PairConnector"},
                          {"name", "Connector" + std::to_string(connectors.size())},
                          {"position", Vec(f.normal * 1.52f + f.u * 1.0f)},
                          {"rotation", Turn(f.v, f.normal)}});
  }
  (*cube)["children"].push_back({{"name", "Marks"}, {"children", {{{"name", "Corners"}, {"children", corners}}}}});
  for (auto& c : connectors) (*cube)["children"].push_back(c);
  std::ofstream file(out);
  file << scene.dump(1);
  if (!file) {
    error = "cannot write " + out.string();
    return false;
  }
  return true;
}

void BM_GroupPlacementCheck(benchmark::State& state) {
  scenario::LevelRun run;
  std::string error;
  const std::filesystem::path level = run.Folder() / "placement_bench.json";
  if (!WriteBenchLevel(level, error) || !run.Start(level.string(), error)) {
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
  GameManagerScript* gm = GameManagerScript::Get();
  state.counters["blocks"] = static_cast<double>(blocks.size());
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["signs"] = static_cast<double>(world.FindObjectsOfType<SignPillarScript>().size());
  state.counters["signChecks"] = gm ? static_cast<double>(gm->signPillarsOnSides.size()) : 0.0;
  state.counters["connectors"] = static_cast<double>(world.FindObjectsOfType<PairConnectorScript>().size());
  state.counters["refused"] = refused;
  state.SetLabel("per group check");
}
BENCHMARK(BM_GroupPlacementCheck)->Unit(benchmark::kMicrosecond);

}  // namespace
