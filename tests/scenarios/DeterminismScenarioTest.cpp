// Determinism: a shipped level replayed with an input script through the headless runner ends in
// one state, the same in every run and in every process: its state dump hashes to a pinned value.
#include "scenario/Scenario.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace scenario {
namespace {

// FNV-1a, 64 bits.
std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string Hex(std::uint64_t h) {
  char buf[19];
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// The end state as one text: the whole dump (every node with its pose and fields, the stores,
// the sound calls, the log), keys sorted, numbers as the dump wrote them. Nothing in it derives
// from object ids: the nodes a turn makes (named by id) are gone once the turns have snapped.
std::uint64_t StateHash(const Dump& dump) { return Fnv1a(dump.Json().dump()); }

// The family of eight (slice_octet) after four drags on its members (scripts/octet_four_drags.json:
// turns about y, z and x, each snapped), 6 s at the runner's step of 1/30 s.
// When a change of behaviour is meant to move this end state (any pose, field, cue or log line),
// check the new end state (write the dump with `quarterturn --headless --scene slice_octet
// --input tests/scenarios/scripts/octet_four_drags.json --seconds 6 --dump -`), then paste the
// hash the failing test prints here.
constexpr std::uint64_t kFamilyOfEightReplayHash = 0xc12351e8bd9d215eull;

TEST(DeterminismScenario, FamilyOfEightReplayEndsInThePinnedState) {
  const ScenarioResult first = RunScript("slice_octet", "octet_four_drags.json", 6.0);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // The drags must have turned the family, or the pin would hold for a level left alone.
  const json* head = first.dump.Node("Level/Head");
  ASSERT_NE(head, nullptr);
  EXPECT_GT(AngleBetween(Dump::Rotation(*head), engine::QuatIdentity()), 45.0f);
  EXPECT_FALSE(first.dump.Cues().empty());
  const std::uint64_t hash = StateHash(first.dump);

  // Again in this process, in a fresh world: every object id now differs from the first run's.
  const ScenarioResult second = RunScript("slice_octet", "octet_four_drags.json", 6.0);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(StateHash(second.dump), hash) << "the same replay ended in another state";

  EXPECT_EQ(hash, kFamilyOfEightReplayHash) << "the replay's end state changed; its hash is now " << Hex(hash)
                                            << " (see kFamilyOfEightReplayHash)";
}

}  // namespace
}  // namespace scenario
