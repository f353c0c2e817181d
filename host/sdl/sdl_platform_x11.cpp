// The SDL host's platform part on Linux and the other POSIX systems with X11: Xlib's
// error handlers, X events, and the device and socket probes for video and sound.
#include <SDL.h>
#ifndef SDL_VIDEO_DRIVER_X11
#define SDL_VIDEO_DRIVER_X11 1  // the X11 part of SDL_syswm.h: the X event of a key press
#endif
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/sdl/sdl_platform.h"

namespace quorvane::host::platform {
namespace {

DisplayLost g_on_lost = nullptr;

// Xlib's own handlers print their report and call exit(): ours end the same way on
// every thread and in every state. Set on the libX11 that SDL's X11 driver loads.
struct XErrorEventHead {  // the start of Xlib's XErrorEvent
  int type;
  void* display;
  unsigned long resourceid;
  unsigned long serial;
  unsigned char error_code;
  unsigned char request_code;
  unsigned char minor_code;
};
using XGetErrorTextFn = int (*)(void*, int, char*, int);
XGetErrorTextFn g_x_get_error_text = nullptr;
std::atomic<unsigned long> g_x_window{0};  // the game's window, to name what went

[[noreturn]] void Lost(const char* why) {
  if (g_on_lost) g_on_lost(why);
  // No hook: the same line's cause and status, without the host's care.
  std::fprintf(stderr, "quorvane: the display went away (%s)\n", why);
  std::_Exit(1);
}

extern "C" int OnXIoError(void*) {
  Lost("the connection to the X server was lost");
}

extern "C" int OnXError(void* display, XErrorEventHead* event) {
  // BadWindow or BadDrawable on the game's own window: it no longer exists.
  const unsigned long window = g_x_window.load();
  const bool no_such = event->error_code == BadWindow || event->error_code == BadDrawable;
  if (no_such && window != 0 && event->resourceid == window) {
    Lost("another client destroyed the window");
  }
  char text[160] = "";
  if (g_x_get_error_text) g_x_get_error_text(display, event->error_code, text, sizeof text);
  char why[256];
  std::snprintf(why, sizeof why, "X error %s on request %d", text[0] ? text : "?",
                event->request_code);
  Lost(why);
}

// Sets our handlers on the libX11 `x11` names (a dlopen handle).
void SetXHandlers(void* x11) {
  using IoHandler = int (*)(void*);
  using ErrorHandler = int (*)(void*, XErrorEventHead*);
  auto set_io = reinterpret_cast<IoHandler (*)(IoHandler)>(dlsym(x11, "XSetIOErrorHandler"));
  auto set_error = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
  g_x_get_error_text = reinterpret_cast<XGetErrorTextFn>(dlsym(x11, "XGetErrorText"));
  if (set_io) set_io(OnXIoError);
  if (set_error) set_error(OnXError);
}

// The X window of an SDL window, 0 when it has none.
Window XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

bool DriverIsX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "x11") == 0;
}

}  // namespace

void HookDisplayLoss(DisplayLost on_lost) {
  g_on_lost = on_lost;
  // Before SDL's X11 driver opens the display, so that a server lost while it starts
  // reaches our handlers too: the libX11 it links, or the one it loads later.
  if (void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD)) {
    SetXHandlers(x11);
    dlclose(x11);  // loaded before us, and kept by whoever loaded it
    return;
  }
  // Loaded here and kept to the end of the run, handlers and all.
  static void* const loaded = IsSet("DISPLAY") ? dlopen("libX11.so.6", RTLD_NOW) : nullptr;
  if (loaded) SetXHandlers(loaded);
}

void WatchWindow(SDL_Window* window) {
  if (!DriverIsX11()) return;
  HookDisplayLoss(g_on_lost);
  g_x_window.store(XWindowOf(window));
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void TakeSystemEvent(const SDL_SysWMmsg* message, SystemKeys* keys) {
  if (!message || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = message->msg.x11.event;
  if (x.type == KeyPress) keys->alt_held = x.xkey.state & Mod1Mask;
  // Another client destroyed the window: the display is gone for this game.
  const unsigned long window = g_x_window.load();
  if (x.type == DestroyNotify && window != 0 && x.xdestroywindow.window == window) {
    Lost("another client destroyed the window");
  }
}

// SDL falls back on its offscreen driver, which shows nothing, and its Wayland driver
// complains on stderr without a session: only the displays that can be there are tried,
// unless SDL_VIDEODRIVER names one.
bool ChooseVideoDrivers(std::string* why) {
  if (IsSet("SDL_VIDEODRIVER")) return true;
  std::string drivers;
  auto add = [&drivers](const char* name) {
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  };
  if (IsSet("DISPLAY")) add("x11");
  if (IsSet("WAYLAND_DISPLAY")) add("wayland");
  if (access("/dev/dri", F_OK) == 0) add("KMSDRM");  // a bare console with a graphics card
  if (drivers.empty()) {
    *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  return true;
}

bool MayHaveSound() {
  if (IsSet("SDL_AUDIODRIVER") || IsSet("PULSE_SERVER") || access("/dev/snd", F_OK) == 0) {
    return true;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  for (const char* socket : {"/pulse/native", "/pipewire-0"}) {
    if (access((std::string(runtime) + socket).c_str(), F_OK) == 0) return true;
  }
  return false;
}

const char* ProgramName() {
  return program_invocation_name;
}

}  // namespace quorvane::host::platform
