// Starting the console, and how the run's end reaches the top of the game thread.
#pragma once

#include "host/host.h"

namespace quorvane::console {

// Takes the screen and keyboard of the host for a new run: records the display mode
// found at start, hooks the keyboard side and clears every run-control flag. A test
// may start the console again for each run: the console is reset in place, so a host
// still delivering a key to the run before never reaches freed state.
void StartConsole(host::Host& host);

// The player's choice that the cursor block's arrows steer as the keypad's 8, 4, 6 and
// 2 do. Off by default: on the PC the game was made for, only the keypad steered. Any
// thread, never blocks; it holds across runs, and a change takes effect at the next key.
void SetCursorArrowsSteer(bool on);
bool CursorArrowsSteer();

// Thrown by EndProgram (and so by AbortProgram) once the display is given back;
// the game thread's entry catches it and the process exits with status 0.
struct ProgramEnded {
  bool quit = false;  // the window was closed or a signal came: no message was shown
};

}  // namespace quorvane::console
