// The game's seeded random source.
#include "flow/GameRandom.h"

int GameRandom::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const std::uint32_t span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Rejection sampling: drop the top partial block of the 32-bit range so every value is equally
  // likely.
  const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % span + 1) % span;
  std::uint32_t r = static_cast<std::uint32_t>(engine_());
  while (r > limit) r = static_cast<std::uint32_t>(engine_());
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + r % span);
}

float GameRandom::Value() {
  // 24 random bits: every result is exactly representable and below 1.
  return static_cast<float>(static_cast<std::uint32_t>(engine_()) >> 8) * (1.0f / 16777216.0f);
}
