/*
 * Keeps one 24-bit seed that NextRandom steps and ReseedFromClock partly replaces, while WholePart
 * turns a draw into a whole number.
 */
#include "game/random_source.h"

#include <cmath>
#include <cstring>

#include "console/keyboard.h"

namespace quorvane::game {
namespace {

constexpr uint64_t kMultiplier = 0xFD43FD;
constexpr uint64_t kIncrement = 0xC39EC3;
constexpr uint64_t kModulus = 1u << 24;

uint32_t g_seed = kRandomStart;

}  // namespace

float NextRandom() {
  g_seed = static_cast<uint32_t>((g_seed * kMultiplier + kIncrement) % kModulus);
  return static_cast<float>(g_seed) / static_cast<float>(kModulus);  // exact: 24 bits
}

uint32_t MixClockIntoSeed(uint32_t seed, float clock_seconds) {
  const double widened = clock_seconds;
  uint64_t bits;
  std::memcpy(&bits, &widened, sizeof bits);
  // Folds the upper 32 bits of the double into 16; with the seed's low byte kept, the result stays
  // below 2^24.
  const uint32_t x = static_cast<uint32_t>(((bits >> 32) ^ (bits >> 48)) & 0xFFFF);
  return (seed & 0xFF) | (x << 8);
}

void ReseedFromClock() {
  g_seed = MixClockIntoSeed(g_seed, console::ClockSeconds());
}

// For r below 1 and a whole scale the result runs from 1 to scale: 0.5 with 15 gives floor(8.5) =
// 8.
float WholePart(float r, float scale) {
  // r is a multiple of 2^-24, so the double product and sum are exact.
  return static_cast<float>(std::floor(static_cast<double>(r) * scale + 1.0));
}

uint32_t RandomSeed() {
  return g_seed;
}
void SetRandomSeed(uint32_t seed) {
  g_seed = seed & 0xFFFFFF;
}

}  // namespace quorvane::game
