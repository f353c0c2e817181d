// Num Lock put back after Ctrl+Num Lock on X11, through the X keyboard extension of
// the libX11 that SDL's X11 driver loaded (looked up, never linked: SDL may run on
// another driver). XKB locks Num Lock when its key goes down and unlocks it when the
// key comes up after a press that found it locked, so the state is put back once the
// key is up.
#include <SDL.h>
#ifndef SDL_VIDEO_DRIVER_X11
#define SDL_VIDEO_DRIVER_X11 1  // the X11 part of SDL_syswm.h
#endif
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include "host/sdl/lock_keys.h"

namespace quorvane::host {
namespace {

struct Xkb {
  bool loaded = false;
  KeyCode (*keysym_to_keycode)(Display*, KeySym) = nullptr;
  unsigned int (*keysym_to_modifiers)(Display*, KeySym) = nullptr;
  Bool (*lock_modifiers)(Display*, unsigned int, unsigned int, unsigned int) = nullptr;
  int (*flush)(Display*) = nullptr;

  bool Usable() {
    if (!loaded) {
      loaded = true;
      void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
      if (!x11) return false;
      keysym_to_keycode =
          reinterpret_cast<decltype(keysym_to_keycode)>(dlsym(x11, "XKeysymToKeycode"));
      keysym_to_modifiers =
          reinterpret_cast<decltype(keysym_to_modifiers)>(dlsym(x11, "XkbKeysymToModifiers"));
      lock_modifiers = reinterpret_cast<decltype(lock_modifiers)>(dlsym(x11, "XkbLockModifiers"));
      flush = reinterpret_cast<decltype(flush)>(dlsym(x11, "XFlush"));
      dlclose(x11);  // SDL holds its own reference
    }
    return keysym_to_keycode && keysym_to_modifiers && lock_modifiers && flush;
  }
};

Xkb g_xkb;
// Set at a Num Lock press with Ctrl held, until its release: the Num Lock modifier and
// whether it was locked before the press.
bool g_pending = false;
unsigned int g_mask = 0;
bool g_was_locked = false;

}  // namespace

void KeepNumLockOverPauseKey(const SDL_SysWMmsg* message) {
  if (!message || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = message->msg.x11.event;
  if (x.type != KeyPress && x.type != KeyRelease) return;
  Display* const display = x.xkey.display;
  if (!display || !g_xkb.Usable()) return;
  if (x.xkey.keycode != g_xkb.keysym_to_keycode(display, XK_Num_Lock)) return;
  if (x.type == KeyPress) {
    // The state is the keyboard's before this press; a held key's repeats change nothing.
    if (g_pending || !(x.xkey.state & ControlMask)) return;
    g_mask = g_xkb.keysym_to_modifiers(display, XK_Num_Lock);
    if (g_mask == 0) return;
    g_was_locked = (x.xkey.state & g_mask) != 0;
    g_pending = true;
    return;
  }
  if (!g_pending) return;
  g_pending = false;
  g_xkb.lock_modifiers(display, XkbUseCoreKbd, g_mask, g_was_locked ? g_mask : 0);
  g_xkb.flush(display);
}

}  // namespace quorvane::host
