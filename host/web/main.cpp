// Quorvane in a web browser: starts the console on the browser host and runs the game.
#include "game/play.h"
#include "host/web/web_host.h"

int main() {
  return quorvane::host::RunInBrowser(
      [](quorvane::host::Host& host) { quorvane::game::PlayGame(host); });
}
