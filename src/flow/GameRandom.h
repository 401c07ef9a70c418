// The game's one random source: a seeded generator per world.
//
// Every random choice the game makes draws from world.Service<GameRandom>(), so a run is
// reproducible from its seed. The headless runner and tests seed it with Seed(n) before the
// first scene plays (the runner passes its --seed, default kDefaultSeed). The source lives as
// long as its world, so the sequence of draws carries on across scene changes.
//
// The draws are computed from the generator's raw 32-bit output by our own code (not the
// standard library's distributions, whose results differ between library implementations), so
// the same seed gives the same choices on every platform.
#pragma once

#include "engine/World.h"

#include <cstdint>
#include <random>

class GameRandom final : public engine::WorldService {
 public:
  static constexpr std::uint32_t kDefaultSeed = 1;

  explicit GameRandom(engine::World&) : engine_(kDefaultSeed) {}

  // Restarts the sequence of draws from `seed`.
  void Seed(std::uint32_t seed) {
    seed_ = seed;
    engine_.seed(seed);
  }
  std::uint32_t CurrentSeed() const { return seed_; }

  // A uniformly distributed integer in [minInclusive, maxExclusive); minInclusive when the
  // range is empty.
  int Range(int minInclusive, int maxExclusive);
  // A uniformly distributed float in [0, 1).
  float Value();

 private:
  std::uint32_t seed_ = kDefaultSeed;
  std::mt19937 engine_;
};
