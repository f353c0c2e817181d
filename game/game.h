// The game: its driver, the security-bypass levels and the light-trail bonus game.
#pragma once

#include "console/screen.h"

namespace quorvane::game {

using console::Text;

inline constexpr const char* kSkipName = "VUQ";
inline constexpr const char* kCreditLine = "Made by the Quorvane team";

// The whole run, from the title screen to the end of the bonus game. Never returns:
// the run ends through the console's EndProgram or AbortProgram.
[[noreturn]] void RunGame();

// The four levels; returns once the fourth is passed.
void RunSecurityLevels(const Text& player_name);

// The bonus game; never returns.
[[noreturn]] void RunTrailGame();

// The trail's Heading ("N", "S", "L" or "R"), for tests.
char TrailHeading();

// Wall-clock pace of the light trail.
inline constexpr double kTrailStepsPerSecond = 100.0;
// Pace of the game-over burst: one outline a step of the trail, so the 150 outlines
// spread from the crash point over a second and a half, as they did on the PC.
inline constexpr double kBurstOutlinesPerSecond = kTrailStepsPerSecond;

}  // namespace quorvane::game
