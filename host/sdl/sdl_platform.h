// What the SDL host needs of the system under it beyond SDL and the desktop's streams
// (host/desktop_io.h) and its quit requests (host/quit_signals.h): the display's loss, the
// video drivers to try, whether sound may be there, the window system's raw events and
// the program's name. One file per kind of system implements it: sdl_platform_x11.cpp
// for Linux and the other X11 desktops. Main thread unless said otherwise.
#pragma once

#include <SDL.h>

#include "host/quit_signals.h"

#include <functional>
#include <memory>
#include <string>

namespace quorvane::host::platform {

// Requests to quit from outside the window (host/quit_signals.h).
using host::QuitRequests;

// Called on whichever thread meets the display's loss; never returns. `why` names it.
using DisplayLost = void (*)(const char* why);

// Before SDL starts its video: from now on every way the window system reports the
// display's loss (for X11, Xlib's error handlers) calls on_lost instead of printing
// its own message.
void HookDisplayLoss(DisplayLost on_lost);
// Once the window is open: its loss counts as the display's, and SDL hands the host the
// window system's raw events (SDL_SYSWMEVENT) where TakeSystemEvent wants them.
void WatchWindow(SDL_Window* window);

// The keyboard as the window system saw it, beside what SDL makes of it.
struct SystemKeys {
  bool alt_held = false;  // Alt was held at the last key press
};
// A raw event of the window system; it comes just before the SDL events made from the
// same one. Calls the DisplayLost hook when it says the window was destroyed.
void TakeSystemEvent(const SDL_SysWMmsg* message, SystemKeys* keys);

// Tells SDL which video drivers to try (only those that can be there), unless the
// player named one. False, with the reason in *why, when there is none to try.
bool ChooseVideoDrivers(std::string* why);
// Whether a sound server or card may be there: without one, opening audio only fills
// standard error with the sound library's complaints.
bool MayHaveSound();
// The program's name as it was started, for messages.
const char* ProgramName();

}  // namespace quorvane::host::platform
