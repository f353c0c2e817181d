// The game's spine: title, name entry, briefing, the levels, the finale, the bonus game.
#include <string>

#include "console/keyboard.h"
#include "console/run_control.h"
#include "console/screen.h"
#include "game/game.h"
#include "game/random_source.h"

namespace quorvane::game {
namespace {

using namespace console;

const char* const kBriefingLines[] = {
    "It is 2006 and there is unrest in the classroom of Mr. Varnick, who has just",
    "revealed his next assignment. The students must create a presentation, that",
    "teaches the class one math principal. Little does he know that this particular",
    "assignment is one of the turning pointsof history and if all his students don't",
    "pass with a C or better it will cause a butterfly effect, and cause the Galactic",
    "Peace Federation never to be formed, and permenantly alter history.So the GPF",
    "sends back a super computer back to help the children and make it so that they",
    "do pass, but they convieniently forgot to remove the password of this advanced",
    "device...",
};

}  // namespace

void RunGame() {
  // The console has started: nothing has drawn from the random source yet.
  SetRandomSeed(kRandomStart);

  // Title screen.
  BreakCheck();
  ClearScreen();
  BreakCheck();
  SetScreenMode(kTitleMode);
  BreakCheck();
  SetColour(10);
  BreakCheck();
  PrintText("Quorvane", true);
  BreakCheck();
  PrintText("RP Rating: 6+", true);
  BreakCheck();
  PrintText(kCreditLine, true);
  BreakCheck();
  Pause(5);
  BreakCheck();
  ClearScreen();

  // Name entry.
  BreakCheck();
  SetScreenMode(kPlayMode);
  BreakCheck();
  const Text entered = LineInput("What is your name");
  BreakCheck();
  const Text player_name = UpperCase(entered);
  BreakCheck();
  if (player_name == kSkipName) RunTrailGame();

  // Briefing, below the entry.
  BreakCheck();
  PrintText(std::string(80, '-'), true);
  for (const char* line : kBriefingLines) {
    BreakCheck();
    PrintText(line, true);
  }
  BreakCheck();
  PrintText("", true);
  BreakCheck();
  PrintText("Press any key to continue", true);
  // The key wait sleeps between polls until a key goes down.
  for (;;) {
    BreakCheck();
    if (!KeyPoll().empty()) break;
    WaitForKey();
  }
  BreakCheck();
  ClearScreen();
  BreakCheck();
  Pause(2);
  BreakCheck();
  RunSecurityLevels(player_name);

  // Finale, in the colour of the last round played.
  BreakCheck();
  PrintText("And so Peace would eventually come...", true);
  BreakCheck();
  Pause(10);
  BreakCheck();
  SetScreenMode(kTitleMode);
  BreakCheck();
  PrintText("YOU UNLOCKED THE BONUS GAME!!!", true);
  BreakCheck();
  PrintText("Next time you play enter this user name to get straight to the game:", true);
  BreakCheck();
  PrintText(kSkipName, true);
  BreakCheck();
  Pause(10);
  BreakCheck();
  ClearScreen();
  BreakCheck();
  RunTrailGame();
}

}  // namespace quorvane::game
