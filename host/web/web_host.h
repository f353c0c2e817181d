// The browser host: a canvas for the screen, the page's key events for the keyboard,
// Web Audio for the beep. host/web/page/ holds the page that runs it.
//
// Two builds come from the same code. With threads (-pthread -sPROXY_TO_PTHREAD) the
// game runs on a worker and the page's thread is the keyboard side. Without them
// (-sASYNCIFY) the game runs on the page's thread and suspends in its waits, where
// the page's events run.
#pragma once

#include <functional>

#include "host/host.h"

namespace quorvane::host {

// Runs game(host) once, then tells the page that the run has ended (with the reason
// when the game failed). Called from main; returns 0, or 1 when the game failed.
int RunInBrowser(const std::function<void(Host&)>& game);

}  // namespace quorvane::host
