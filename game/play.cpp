/*
 * Starts the console, runs the game on it, and turns the exception that ends RunGame into the
 * returned quit flag.
 */
#include "game/play.h"

#include "console/console.h"
#include "game/game.h"

namespace quorvane::game {

bool PlayGame(host::Host& host) {
  console::StartConsole(host);
  try {
    RunGame();
  } catch (const console::ProgramEnded& end) {
    return end.quit;
  }
}

}  // namespace quorvane::game
