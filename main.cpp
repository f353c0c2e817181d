// Quorvane: starts the console on the SDL host and runs the game on its own thread.
#include "console/console.h"
#include "game/game.h"
#include "host/sdl/sdl_host.h"

int main() {
  return quorvane::host::RunWithSdl([](quorvane::host::Host& host) {
    quorvane::console::StartConsole(host);
    try {
      quorvane::game::RunGame();
    } catch (const quorvane::console::ProgramEnded&) {
      // The run is over; the display has been given back.
    }
  });
}
