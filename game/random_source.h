// The game's one source of random numbers: a 24-bit linear congruential generator.
#pragma once

#include <cstdint>

namespace quorvane::game {

inline constexpr uint32_t kRandomStart = 0x050000;

// Advances the seed; returns a game number r with 0 <= r < 1.
float NextRandom();
// Mixes the clock reading into bits 8 to 23 of the seed.
void ReseedFromClock();

// The seed mixed with a clock value, as ReseedFromClock does.
uint32_t MixClockIntoSeed(uint32_t seed, float clock_seconds);
// The whole part of r * scale + 1, formed exactly.
float WholePart(float r, float scale);

uint32_t RandomSeed();
void SetRandomSeed(uint32_t seed);

}  // namespace quorvane::game
