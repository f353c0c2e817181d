// The one way every entry point plays: the console started on a host, the game run on
// the calling thread, its end caught.
#pragma once

#include "host/host.h"

namespace quorvane::game {

// Starts the console on the host and runs the whole game on this thread. Returns once
// the run has ended (the display given back); true when the player closed the window
// or a quit request came, so no message was shown.
bool PlayGame(host::Host& host);

}  // namespace quorvane::game
