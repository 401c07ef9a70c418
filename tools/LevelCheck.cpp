// The level checker's checks: see LevelCheck.h.
#include "LevelCheck.h"

#include "blocks/KlocekScript.h"
#include "blocks/NadKlocekScript.h"
#include "constraints/ColliderGrid.h"
#include "constraints/CollidersBaseScript.h"
#include "constraints/PairConnectorScript.h"
#include "constraints/SignPillarScript.h"
#include "cubes/KostkaScript.h"
#include "cubes/SideScript.h"
#include "cubes/SideTargetCollider.h"
#include "engine/LevelList.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "flow/LevelAnimator.h"
#include "movers/MovableSideScript.h"
#include "platform/CommandLine.h"
#include "platform/headless/HeadlessRunner.h"
#include "scenario/LevelRun.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>

namespace levelcheck {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Layout = std::vector<std::int32_t>;

// Time the finish sequence and the load of the next level take after a solution's last move.
constexpr double kAfterLastMove = 5.0;
// Added once for each drag when the length of a solution script is worked out, so a run is not cut
// off on the very frame where a drag ends.
constexpr double kStep = 1.0 / 30.0;

std::string PathOf(const engine::Node* node) {
  std::string path;
  // Walks from the node up to the root and puts each name in front, giving "root/child/leaf". A
  // null node gives an empty path, which FormatFault leaves out.
  for (const engine::Node* n = node; n; n = n->Parent()) path = path.empty() ? n->Name() : n->Name() + "/" + path;
  return path;
}

std::string PathOf(const engine::Component* c) { return PathOf(c->GetNode()); }

void SideTargetsWithoutSide(engine::World& world, const std::string& level, std::vector<Fault>& out) {
  // A side target belongs to the side on its parent node; anywhere else no side ever finds it.
  for (SideTargetCollider* t : world.FindObjectsOfType<SideTargetCollider>(true)) {
    const engine::Node* parent = t->GetNode()->Parent();
    if (!parent || !parent->GetComponent<SideScript>())
      out.push_back({level, PathOf(t), "side target without a side", "side-target"});
  }
}

// Tests each movable side from where it stands in the given world, so the result depends on the
// pose the colliders have when this is called.
void SlidesWithoutStop(engine::World& world, const std::string& level, std::vector<Fault>& out) {
  for (MovableSideScript* m : world.FindObjectsOfType<MovableSideScript>(true)) {
    const SideScript* side = m->GetNode()->GetComponent<SideScript>();
    // A SideScript on the same node decides the facing; the movable side's own field is only the
    // fallback.
    const EDirection facing = side ? side->facingDirection : m->facingDirection;
    // Drags all the way round, never on the edge of a band, give every slide the facing allows.
    std::vector<engine::Vec3> seen;
    // Gives 36 angles, -177.5, -167.5 and so on up to 172.5. The half degrees keep the samples off
    // round values, where a band could begin or end.
    for (float angle = -177.5f; angle < 180.0f; angle += 10.0f) {
      const engine::Vec3 move = MovableSideScript::DetectMoveVector(facing, angle);
      // A move this short is taken as no slide for that angle, so no distance is asked for it.
      if (engine::Length(move) < 0.5f) continue;
      // Neighbouring angles often give the same vector. Each distinct one is measured once, so a
      // missing stop is reported once per direction and not once per angle.
      if (std::find(seen.begin(), seen.end(), move) != seen.end()) continue;
      seen.push_back(move);
      if (m->CalculateMoveDistance(move) >= MovableSideScript::NO_STOP_DISTANCE) {
        std::ostringstream what;
        what << "movable side slides along (" << move.x << ", " << move.y << ", " << move.z << ") and meets no stop";
        out.push_back({level, PathOf(m), what.str(), "slide"});
      }
    }
  }
}

// The cells a block's shape needs free: the "_in" form of its "_out" shape.
Layout BlockLayout(const std::string& meshName) {
  std::string in = meshName;
  // "hexa_out" becomes "hexa_in". The replacement is one character shorter, so the search goes on
  // at + 3, just behind it. If the new name has no layout the original name is tried, and if that
  // fails too the layout is all zeros.
  for (auto at = in.find("_out"); at != std::string::npos; at = in.find("_out", at + 3)) in.replace(at, 4, "_in");
  auto layout = ColliderGrid::ShapeLayout(in);
  if (!layout) layout = ColliderGrid::ShapeLayout(meshName);
  return layout ? *layout : Layout(ColliderGrid::kCellCount, 0);
}

// Works in two passes, because a block can be listed before the side it fits: first all side turns
// and block shapes are collected, then they are compared. Only shapes are compared, not where the
// block or the side stands in the level.
void GroupsFacingNoSide(engine::World& world, const std::string& level, std::vector<Fault>& out) {
  std::vector<Layout> sideTurns;  // every quarter turn of every side shape
  std::map<NadKlocekScript*, std::vector<std::pair<const CollidersBaseScript*, Layout>>> blocks;
  for (CollidersBaseScript* base : world.FindObjectsOfType<CollidersBaseScript>(true)) {
    std::string name;
    bool isBlockShape = false;
    if (!base->GetMeshName(name, isBlockShape)) continue;
    if (isBlockShape) {
      if (NadKlocekScript* group = base->GetNode()->GetComponentInParent<NadKlocekScript>())
        blocks[group].emplace_back(base, BlockLayout(name));
      // A block shape never counts as a side, even when it has no group above it and is therefore
      // not checked itself.
      continue;
    }
    const auto layout = ColliderGrid::ShapeLayout(name);
    if (!layout) continue;
    sideTurns.push_back(*layout);
    // A movable side never turns: only its own quarter.
    if (base->GetNode()->GetComponentInParent<MovableSideScript>()) continue;
    // Each turn is made from the layout pushed just before it, so three steps add the second,
    // third and fourth quarter. A side that can turn ends up with four entries, a movable one with
    // a single entry.
    for (int k = 1; k < 4; ++k) sideTurns.push_back(ColliderGrid::QuarterTurn(sideTurns.back()));
  }
  for (const auto& [group, shapes] : blocks) {
    for (const auto& [base, own] : shapes) {
      bool fits = false;
      // One disjoint side turn is enough. Each block is judged alone, so different blocks of a
      // group may fit different sides, and a group with two misfits gives two faults. With no side
      // shapes collected, every block is reported.
      for (const Layout& side : sideTurns) fits = fits || ColliderGrid::Disjoint(own, side);
      if (!fits) out.push_back({level, PathOf(base), "block group " + group->GetNode()->Name() + " faces no side", "block-group"});
    }
  }
}

void ConnectorsWithoutPartner(engine::World& world, const std::string& level, std::vector<Fault>& out) {
  const std::vector<PairConnectorScript*> all = world.FindObjectsOfType<PairConnectorScript>(true);
  std::map<EPairType, int> count;
  for (const PairConnectorScript* c : all) ++count[c->GetPairType()];
  for (const PairConnectorScript* c : all) {
    // The count includes the connector itself, so a lone one has 1 and is reported, while both
    // halves of a pair see 2 and pass.
    if (count[c->GetPairType()] < 2)
      out.push_back({level, PathOf(c), "connector of type " + std::to_string(static_cast<int>(c->GetPairType())) +
                                           " has no partner", "connector"});
  }
}

void CubeSignsWithoutMatch(engine::World& world, const std::string& level, std::vector<Fault>& out) {
  const std::vector<SignPillarScript*> all = world.FindObjectsOfType<SignPillarScript>(true);
  // Filled completely before any cube sign is looked at, since the two kinds come mixed in one
  // list.
  std::map<EPairType, int> blockSigns;
  for (const SignPillarScript* s : all)
    if (s->GetNode()->GetComponentInParent<KlocekScript>()) ++blockSigns[s->signType];
  for (const SignPillarScript* s : all) {
    if (s->GetNode()->GetComponentInParent<KlocekScript>()) continue;
    // Signs that sit under neither a block nor a cube are left out of the check.
    if (!s->GetNode()->GetComponentInParent<KostkaScript>()) continue;
    // A block sign must rest facing a cube sign of its own type: a cube sign is matched only by one.
    if (blockSigns[s->signType] == 0)
      out.push_back({level, PathOf(s), "sign of type " + std::to_string(static_cast<int>(s->signType)) +
                                           " that no block sign can face", "sign"});
  }
}

void StartGrowsNothing(engine::World& world, const std::string& level, std::vector<Fault>& out) {
  const std::vector<LevelAnimator*> animators = world.FindObjectsOfType<LevelAnimator>(true);
  if (animators.empty()) {
    out.push_back({level, "", "no level animator: the level has no start sequence", "start"});
    return;
  }
  for (const LevelAnimator* a : animators) {
    // All four lists must be empty for a fault; a single entry in any of them is enough. Each
    // animator is judged by itself.
    if (a->kostkas.empty() && a->klocki.empty() && a->moveBelkas.empty() && a->beamHolders.empty())
      out.push_back({level, PathOf(a), "start sequence grows nothing", "start"});
  }
}

// Expects "events" to be present, since at() throws otherwise; CheckSolution makes sure of that
// before calling. An empty list gives 0.
double EndOfScript(const json& script) {
  double end = 0;
  for (const json& e : script.at("events")) {
    double t = e.value("at", 0.0);
    // A drag at 2.0 lasting 0.5 ends at about 2.533, while an event without a drag ends at its own
    // time.
    if (e.contains("drag")) t += e.at("drag").value("duration", 0.0) + kStep;
    // Takes the maximum and not the last event, because a long early drag can end after a later
    // event.
    end = std::max(end, t);
  }
  return end;
}

}  // namespace

std::string FormatFault(const Fault& f) {
  return f.path.empty() ? f.level + ": " + f.what : f.level + ": " + f.path + ": " + f.what;
}

std::vector<Fault> CheckWorld(engine::World& world, const std::string& level) {
  std::vector<Fault> out;
  SideTargetsWithoutSide(world, level, out);
  SlidesWithoutStop(world, level, out);
  GroupsFacingNoSide(world, level, out);
  ConnectorsWithoutPartner(world, level, out);
  CubeSignsWithoutMatch(world, level, out);
  StartGrowsNothing(world, level, out);
  return out;
}

std::vector<Fault> CheckLoadedLevel(const fs::path& contentRoot, const std::string& level) {
  scenario::LevelRun run(contentRoot);
  std::string error;
  // Without a loaded world none of the checks can run, so a failed load is the only fault
  // returned.
  if (!run.Start(level, error)) return {{level, "", "does not load: " + error, "load"}};
  // Until the start sequence is over: while it runs the pieces are grown from nothing, and the
  // colliders the slide rays meet are not where play finds them.
  run.StepUntilPlayable();
  return CheckWorld(run.World(), level);
}

std::vector<Fault> CheckSolution(const fs::path& contentRoot, const std::string& level, int buildIndex,
                                 const std::string& next) {
  const fs::path file = contentRoot / "solutions" / (level + ".json");
  std::ifstream in(file);
  if (!in) return {{level, "", "no solution file " + file.string(), "solution"}};
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an object and
  // so falls into the refusal below.
  const json script = json::parse(in, nullptr, false);
  if (!script.is_object() || !script.contains("events") || !script["events"].is_array())
    return {{level, "", "solution " + file.string() + " is not an input script", "solution"}};

  platform::TempDir temp("qt-level-check-");
  headless::RunOptions run;
  run.scene = level;
  // A script whose last drag ends at 2.533 runs for about 7.533 seconds.
  run.seconds = EndOfScript(script) + kAfterLastMove;
  run.contentRoot = contentRoot;
  run.dataDir = (temp.Path() / "data").string();
  run.dumpFile = (temp.Path() / "dump.json").string();
  run.inputFile = file.string();
  std::ostringstream runOut, runErr;
  const int code = headless::RunHeadless(run, runOut, runErr);
  if (code != 0) return {{level, "", "solution replay failed: " + runErr.str(), "solution"}};
  std::ifstream dumpIn(run.dumpFile);
  const json dump = json::parse(dumpIn, nullptr, false);
  if (!dump.is_object()) return {{level, "", "solution replay wrote no dump", "solution"}};

  std::vector<Fault> out;
  // Stays -1 when the dump has no integer "level_progress", which is too low for every level
  // CheckContent passes in, as their indices start at 2.
  int progress = -1;
  if (dump.contains("prefs") && dump["prefs"].is_object()) {
    const json& prefs = dump["prefs"];
    if (prefs.contains("level_progress") && prefs["level_progress"].is_number_integer())
      progress = prefs["level_progress"].get<int>();
  }
  // The level at build index 2 needs a progress of at least 1, the one at index 5 at least 4. This
  // and the active scene are tested separately, so one replay can give both faults.
  if (progress < buildIndex - 1)
    out.push_back({level, "", "solution does not solve the level (\"level_progress\" " + std::to_string(progress) + ")", "solution"});
  std::string active;
  if (dump.contains("activeScene") && dump["activeScene"].is_object()) active = dump["activeScene"].value("name", "");
  if (active != next) out.push_back({level, "", "solution does not open the next level " + next + " (active: " + active + ")", "solution"});
  return out;
}

std::vector<Fault> CheckContent(const fs::path& contentRoot) {
  std::vector<std::string> build;
  std::string error;
  if (!engine::LoadBuildList(contentRoot / "build.json", build, error)) return {{"build.json", "", error, "load"}};
  // Entries 0 and 1 are the logo and the boot scene; the last one is the level-select root. One
  // level after another: the game's registries and services are not made for two worlds running
  // at once in one process (and the whole content takes a few seconds).
  const int first = 2, last = static_cast<int>(build.size()) - 2;
  std::vector<Fault> out;
  // With ten entries this runs from 2 to 8 and leaves out the root at 9; level 8 is followed by
  // entry 2. With fewer than four entries the loop does not run and no faults are returned.
  for (int i = first; i <= last; ++i) {
    const std::string& level = build[static_cast<std::size_t>(i)];
    // After the last level the game goes back to the first one.
    const std::string& next = i == last ? build[first] : build[static_cast<std::size_t>(i + 1)];
    std::vector<Fault> f = CheckLoadedLevel(contentRoot, level);
    out.insert(out.end(), f.begin(), f.end());
    f = CheckSolution(contentRoot, level, i, next);
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

// Faults are removed only after the whole allow file has been read, so a false return leaves the
// list as it was.
bool DropAllowed(const fs::path& allowFile, std::vector<Fault>& faults, std::string& error) {
  std::ifstream in(allowFile);
  if (!in) {
    error = "cannot read " + allowFile.string();
    return false;
  }
  std::vector<std::array<std::string, 3>> allowed;
  std::string line;
  // Blank and comment lines are counted too, so the number in a message is the real line in the
  // file.
  for (int n = 1; std::getline(in, line); ++n) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::array<std::string, 3> entry;
    std::string extra;
    if (!(words >> entry[0])) continue;
    // Exactly three words are accepted, so a path with spaces cannot be written here.
    if (!(words >> entry[1] >> entry[2]) || (words >> extra)) {
      error = allowFile.string() + ":" + std::to_string(n) + ": expected \"check level path\"";
      return false;
    }
    // A word cannot be empty, so "-" stands for the empty path of a fault that concerns the whole
    // level: "start 3a -" matches a missing animator in 3a.
    if (entry[2] == "-") entry[2].clear();
    allowed.push_back(std::move(entry));
  }
  // Check, level and path must match exactly. The message text is not compared, so one entry drops
  // every fault of that check at that path, such as several slide directions of one side.
  std::erase_if(faults, [&](const Fault& f) {
    return std::find(allowed.begin(), allowed.end(), std::array<std::string, 3>{f.check, f.level, f.path}) != allowed.end();
  });
  return true;
}

}  // namespace levelcheck
