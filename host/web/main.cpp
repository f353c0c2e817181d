// Quorvane in a web browser: starts the console on the browser host and runs the game.
#include <emscripten.h>

#include "console/console.h"
#include "game/play.h"
#include "host/web/web_host.h"

// The page's arrow-keys setting: whether the cursor block's arrows steer as the keypad's
// 8, 4, 6 and 2. Any time, from the page's thread; it holds for the next run too.
extern "C" EMSCRIPTEN_KEEPALIVE void quorvane_set_cursor_arrows_steer(int on) {
  quorvane::console::SetCursorArrowsSteer(on != 0);
}

int main() {
  return quorvane::host::RunInBrowser(
      [](quorvane::host::Host& host) { quorvane::game::PlayGame(host); });
}
