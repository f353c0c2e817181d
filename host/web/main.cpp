// Quorvane in a web browser: starts the console on the browser host and runs the game.
#include "console/console.h"
#include "game/game.h"
#include "host/web/web_host.h"

int main() {
  return quorvane::host::RunInBrowser([](quorvane::host::Host& host) {
    quorvane::console::StartConsole(host);
    try {
      quorvane::game::RunGame();
    } catch (const quorvane::console::ProgramEnded&) {
      // The run is over; the display has been given back.
    }
  });
}
