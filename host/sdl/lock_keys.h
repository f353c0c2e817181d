// The lock keys around the pause key: Ctrl+Num Lock is the game's pause key, yet the
// window system also takes it as Num Lock and flips the keypad between digits and cursor
// moves. Main thread.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

namespace quorvane::host {

// Sees each raw event of the window system (SDL_SYSWMEVENT): when Num Lock goes up
// after a press with Ctrl held, Num Lock is put back as it was before that press.
#if defined(_WIN32)
inline void KeepNumLockOverPauseKey(const SDL_SysWMmsg*) {}
#else
void KeepNumLockOverPauseKey(const SDL_SysWMmsg* message);
#endif

}  // namespace quorvane::host
