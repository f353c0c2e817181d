// The SDL host's platform part on Windows: quit requests from the console, the break key
// however it arrives, Num Lock kept as it was after Ctrl+Num Lock, and the messages of
// a program built for the desktop rather than the console.
#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "host/sdl/sdl_platform.h"

namespace quorvane::host::platform {
namespace {

// The DLLs the program and SDL load by name (hid, shcore, d3d9, xinput...) come from the
// system folder only, never from beside the program or the current folder, where anyone
// who can write a file could have put one. Done before any other start-up code of the
// program runs; looked up, since Windows 7 without its 2011 update lacks the call.
struct SystemDllsOnly {
  SystemDllsOnly() {
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto set = kernel ? reinterpret_cast<SetDirectories>(reinterpret_cast<void*>(
                                  GetProcAddress(kernel, "SetDefaultDllDirectories")))
                            : nullptr;
    if (!set || !set(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
  }
};
__attribute__((init_priority(101))) const SystemDllsOnly g_system_dlls_only;

bool IsUsable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// The game is a desktop program, so Windows gives it no console. Started from one, it
// joins that console for --help, --version and its error lines; a standard handle
// already there (output redirected to a file or a pipe) is used as it is. Started from
// Explorer or a shortcut, it has no standard error: ReportError keeps its lines for a
// message box at the end (host/desktop_io_win32.cpp), with no pipe of our own that a
// child process could hold open past the game's end.
class StartupStreams {
 public:
  StartupStreams() {
    const bool had_output = IsUsable(GetStdHandle(STD_OUTPUT_HANDLE));
    const bool had_error = IsUsable(GetStdHandle(STD_ERROR_HANDLE));
    if ((!had_output || !had_error) && AttachConsole(ATTACH_PARENT_PROCESS)) {
      if (!had_output) Reopen(STD_OUTPUT_HANDLE, stdout);
      if (!had_error) Reopen(STD_ERROR_HANDLE, stderr);
    }
  }

 private:
  static void Reopen(DWORD which, FILE* stream) {
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (!IsUsable(console)) return;
    SetStdHandle(which, console);
    if (!std::freopen("CONOUT$", "w", stream)) return;
    if (stream == stderr) std::setvbuf(stderr, nullptr, _IONBF, 0);
  }
};

const StartupStreams g_startup_streams;

// Quit requests: the console's Ctrl+C and Ctrl+Break, and its window closed. The system
// calls the handler on a thread of its own for each.
std::mutex g_quit_mutex;
std::function<void()>* g_on_quit = nullptr;  // set while watching
HANDLE g_quit_stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);

BOOL WINAPI OnConsoleControl(DWORD type) {
  {
    std::lock_guard<std::mutex> lock(g_quit_mutex);
    if (!g_on_quit) return FALSE;
    (*g_on_quit)();
  }
  // The system ends the process as soon as the handler returns from these: the game is
  // given the time Windows allows to finish first.
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
    WaitForSingleObject(g_quit_stopped, 4000);
  }
  return TRUE;
}

// Marks the key presses this file makes itself, so that they never reach the game.
constexpr ULONG_PTR kOwnInput = 0x51564e4c;

SDL_Window* g_window = nullptr;
bool g_drop_keys = false;  // the key events of the message being taken are not the game's
bool g_pushing = false;

bool NumLockOn() {
  return (GetKeyState(VK_NUMLOCK) & 1) != 0;
}

// SDL keeps Num Lock as a state of its own that a lost key-up or a press it never saw
// leaves wrong: Windows' state counts.
Uint16 WithNumLock(Uint16 mod) {
  return static_cast<Uint16>(NumLockOn() ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM));
}

void SyncNumLock() {
  SDL_SetModState(static_cast<SDL_Keymod>(WithNumLock(SDL_GetModState())));
}

// Ctrl+Pause is VK_CANCEL, with the scan code of Scroll Lock on Windows and that of Num
// Lock under Wine (and no release there): it goes to the game as Ctrl+Pause, the break.
void PushBreakKey(bool down) {
  SDL_Event event;
  SDL_zero(event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = g_window ? SDL_GetWindowID(g_window) : 0;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = SDL_SCANCODE_PAUSE;
  event.key.keysym.sym = SDLK_PAUSE;
  Uint16 mod = WithNumLock(SDL_GetModState());
  if (!(mod & KMOD_CTRL)) mod |= KMOD_LCTRL;  // VK_CANCEL comes only with Ctrl held
  event.key.keysym.mod = mod;
  g_pushing = true;
  SDL_PushEvent(&event);
  g_pushing = false;
}

// Ctrl+Num Lock pauses the game, and Windows turns Num Lock over as for the key alone:
// it is turned back, by a press of our own.
void TurnNumLockBack() {
  INPUT presses[2] = {};
  for (INPUT& press : presses) {
    press.type = INPUT_KEYBOARD;
    press.ki.wVk = VK_NUMLOCK;
    press.ki.wScan = 0x45;
    press.ki.dwExtraInfo = kOwnInput;
  }
  presses[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, presses, sizeof(INPUT));
}

// SDL calls this on the main thread for each event as it is made, the window message's
// own event (SDL_SYSWMEVENT) coming just before the key events made from it.
int SDLCALL FilterEvent(void*, SDL_Event* event) {
  if (g_pushing) return 1;
  if (event->type == SDL_SYSWMEVENT) {
    g_drop_keys = false;
    const SDL_SysWMmsg* message = event->syswm.msg;
    if (!message || message->subsystem != SDL_SYSWM_WINDOWS) return 1;
    const UINT msg = message->msg.win.msg;
    const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    if (!down && msg != WM_KEYUP && msg != WM_SYSKEYUP) return 1;
    const WPARAM key = message->msg.win.wParam;
    if (GetMessageExtraInfo() == static_cast<LPARAM>(kOwnInput)) {
      g_drop_keys = true;
    } else if (key == VK_CANCEL) {
      g_drop_keys = true;
      PushBreakKey(down);
    } else if (key == VK_NUMLOCK && down && (GetKeyState(VK_CONTROL) & 0x8000) &&
               !(message->msg.win.lParam & (1 << 30))) {
      TurnNumLockBack();
    }
    return 1;
  }
  if (event->type == SDL_KEYDOWN || event->type == SDL_KEYUP) {
    if (g_drop_keys) {
      SyncNumLock();
      return 0;
    }
    event->key.keysym.mod = WithNumLock(event->key.keysym.mod);
    SyncNumLock();
  }
  return 1;
}

}  // namespace

}  // namespace quorvane::host::platform

namespace quorvane::host {

using namespace platform;  // the console control handler above

struct QuitRequests::Watcher {
  std::function<void()> on_quit;
  bool watching = false;
};

QuitRequests::QuitRequests(bool) : watcher_(std::make_unique<Watcher>()) {}

QuitRequests::~QuitRequests() {
  Stop();
}

bool QuitRequests::Start(std::function<void()> on_quit, std::function<void()>) {
  Watcher& w = *watcher_;
  w.on_quit = std::move(on_quit);
  {
    std::lock_guard<std::mutex> lock(g_quit_mutex);
    g_on_quit = &w.on_quit;
  }
  // Without a console there is nothing to watch; the window's close comes through SDL.
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  w.watching = true;
  return true;
}

void QuitRequests::Stop() {
  Watcher& w = *watcher_;
  if (!w.watching) return;
  w.watching = false;
  {
    std::lock_guard<std::mutex> lock(g_quit_mutex);
    g_on_quit = nullptr;
  }
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  if (g_quit_stopped) SetEvent(g_quit_stopped);
}

}  // namespace quorvane::host

namespace quorvane::host::platform {

void HookDisplayLoss(DisplayLost) {
  // A Windows desktop does not go away under a running program.
}

void WatchWindow(SDL_Window* window) {
  g_window = window;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_SetEventFilter(FilterEvent, nullptr);
  SyncNumLock();
}

void TakeSystemEvent(const SDL_SysWMmsg* message, SystemKeys* keys) {
  if (!message || message->subsystem != SDL_SYSWM_WINDOWS) return;
  const UINT msg = message->msg.win.msg;
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
    keys->alt_held = (message->msg.win.lParam & (1 << 29)) != 0;  // the context code
  }
}

bool ChooseVideoDrivers(std::string*) {
  return true;  // SDL's Windows driver is always there
}

bool MayHaveSound() {
  return true;  // Windows has its audio service even with no device; SDL asks it quietly
}

const char* ProgramName() {
  // The name a player types at a command prompt: the program's file without ".exe".
  static const std::string name = [] {
    char path[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string file(path, length < sizeof path ? length : 0);
    const size_t slash = file.find_last_of("\\/");
    if (slash != std::string::npos) file.erase(0, slash + 1);
    if (file.size() > 4 && _stricmp(file.c_str() + file.size() - 4, ".exe") == 0) {
      file.resize(file.size() - 4);
    }
    return file.empty() ? std::string("quorvane") : file;
  }();
  return name.c_str();
}

}  // namespace quorvane::host::platform
