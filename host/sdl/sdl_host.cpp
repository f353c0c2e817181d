#include "host/sdl/sdl_host.h"

#include <SDL.h>
#ifndef SDL_VIDEO_DRIVER_X11
#define SDL_VIDEO_DRIVER_X11 1  // the X11 part of SDL_syswm.h: the X event of a key press
#endif
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/posix_io.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/sdl_video.h"

namespace quorvane::host {
namespace {

// SIGINT, SIGTERM and SIGHUP are blocked in every thread and taken by one thread that
// sleeps in sigwait, so that nothing polls for them.
sigset_t QuitSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal_number);
  return set;
}

// Only while the mask is being put back at the end: a quit signal still pending then
// is simply dropped, as the run is over.
extern "C" void IgnoreLateSignal(int) {}

class SignalThread {
 public:
  // Blocks the signals in the calling thread, and so in every thread it starts later.
  SignalThread() {
    const sigset_t set = QuitSignals();
    pthread_sigmask(SIG_BLOCK, &set, &old_mask_);
  }
  ~SignalThread() {
    Stop();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = IgnoreLateSignal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  // Starts the thread; `on_signal` runs on it for each quit signal. False when it
  // cannot be started.
  bool Start(std::function<void()> on_signal) {
    on_signal_ = std::move(on_signal);
    try {
      thread_ = std::thread([this] {
        const sigset_t set = QuitSignals();
        for (;;) {
          int signal_number = 0;
          if (sigwait(&set, &signal_number) != 0) continue;
          if (stopping_.load()) return;
          on_signal_();
        }
      });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }
  void Stop() {
    if (!thread_.joinable()) return;
    stopping_.store(true);
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
  }

 private:
  sigset_t old_mask_;
  std::function<void()> on_signal_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// The one line a run without a display leaves, naming the program as it was started.
void SayNoDisplay(const char* why) {
  std::fprintf(stderr,
               "quorvane: no usable display (%s); to run without a screen use a virtual "
               "display, e.g. xvfb-run %s\n",
               why, program_invocation_name);
}

// The display went away under the running game (the X server ended, or another client
// killed the window's connection): one line, and the process ends at once with status
// 1. Nothing is unwound: the game thread may be anywhere, and the static destructors
// that exit() would run must not race it.
[[noreturn]] void EndForLostDisplay(const char* why) {
  // The main thread and the game thread (waking the main one) can meet the broken
  // connection at once: the first says it, the other waits for the end.
  static std::atomic<bool> said{false};
  if (said.exchange(true)) {
    for (;;) ::pause();
  }
  std::fprintf(stderr, "quorvane: the display went away (%s)\n", why);
  std::fflush(stderr);
  std::_Exit(1);
}

// Xlib's own handlers print their report and call exit(): ours end the same way on
// every thread and in every state. Set on the libX11 that SDL's X11 driver loaded.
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

extern "C" int OnXIoError(void*) {
  EndForLostDisplay("the connection to the X server was lost");
}

extern "C" int OnXError(void* display, XErrorEventHead* event) {
  // BadWindow or BadDrawable on the game's own window: it no longer exists.
  const unsigned long window = g_x_window.load();
  const bool no_such = event->error_code == BadWindow || event->error_code == BadDrawable;
  if (no_such && window != 0 && event->resourceid == window) {
    EndForLostDisplay("another client destroyed the window");
  }
  char text[160] = "";
  if (g_x_get_error_text) g_x_get_error_text(display, event->error_code, text, sizeof text);
  char why[256];
  std::snprintf(why, sizeof why, "X error %s on request %d", text[0] ? text : "?",
                event->request_code);
  EndForLostDisplay(why);
}

// The X window of an SDL window, 0 when it has none.
Window XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

void HandleXErrors() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return;
  using IoHandler = int (*)(void*);
  using ErrorHandler = int (*)(void*, XErrorEventHead*);
  auto set_io = reinterpret_cast<IoHandler (*)(IoHandler)>(dlsym(x11, "XSetIOErrorHandler"));
  auto set_error = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
  g_x_get_error_text = reinterpret_cast<XGetErrorTextFn>(dlsym(x11, "XGetErrorText"));
  if (set_io) set_io(OnXIoError);
  if (set_error) set_error(OnXError);
  dlclose(x11);  // SDL holds its own reference
}

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// SDL falls back on its offscreen driver, which shows nothing, and its Wayland driver
// complains on stderr without a session: only the displays that can be there are tried,
// unless SDL_VIDEODRIVER names one. False when there is none to try.
bool ChooseVideoDrivers() {
  if (IsSet("SDL_VIDEODRIVER")) return true;
  std::string drivers;
  auto add = [&drivers](const char* name) {
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  };
  if (IsSet("DISPLAY")) add("x11");
  if (IsSet("WAYLAND_DISPLAY")) add("wayland");
  if (access("/dev/dri", F_OK) == 0) add("KMSDRM");  // a bare console with a graphics card
  if (drivers.empty()) return false;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  return true;
}

// Whether a sound server or card may be there. Without one, opening audio only fills
// stderr with the sound library's complaints.
bool MayHaveAudio() {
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

constexpr auto kGameGrace = std::chrono::milliseconds(500);

// The PC speaker's beep: a short square wave, queued on a device opened at start.
class Beeper {
 public:
  ~Beeper() {
    if (device_) SDL_CloseAudioDevice(device_);
  }
  void Open() {
    if (!MayHaveAudio() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) return;
    const int samples = have.freq * 120 / 1000;
    const int half_period = std::max(1, have.freq / (2 * 800));
    tone_.resize(samples);
    for (int i = 0; i < samples; ++i) tone_[i] = ((i / half_period) % 2) ? -6000 : 6000;
  }
  // Main thread.
  void Play() {
    if (!device_) return;
    SDL_ClearQueuedAudio(device_);
    SDL_QueueAudio(device_, tone_.data(), static_cast<Uint32>(tone_.size() * sizeof(int16_t)));
    SDL_PauseAudioDevice(device_, 0);
    playing_ = true;
    check_at_ns_ = MonotonicNanos() + kToneNs;
  }
  // Main thread: keeps the device paused between beeps.
  void PauseWhenDone() {
    if (!playing_ || MonotonicNanos() < check_at_ns_) return;
    if (SDL_GetQueuedAudioSize(device_) == 0) {
      SDL_PauseAudioDevice(device_, 1);
      playing_ = false;
    } else {
      check_at_ns_ = MonotonicNanos() + kToneNs / 4;
    }
  }
  // Main thread: when PauseWhenDone wants to look again; kNoDeadline when not playing.
  uint64_t check_at_ns() const { return playing_ ? check_at_ns_ : kNoDeadline; }

 private:
  SDL_AudioDeviceID device_ = 0;
  static constexpr uint64_t kToneNs = 130'000'000;  // the tone and a little more
  std::vector<int16_t> tone_;
  bool playing_ = false;
  uint64_t check_at_ns_ = 0;
};

class SdlHost final : public Host {
 public:
  SdlHost()
      : input_redirected_(IsRedirected(0)),
        output_redirected_(IsRedirected(1)),
        keys_([this](const PcKey& key) {
          if (KeyboardSink* sink = sink_.load()) sink->OnKey(key);
        }) {}

  // Whether the host has what it cannot run without; if not, says why in *error.
  bool Ready(std::string* error) const;
  int Run(const std::function<void(Host&)>& game, const SdlOptions& options);

  void Attach(KeyboardSink* sink) override {
    sink_.store(sink);
    // A quit that came before the sink did is handed on now.
    if (quit_requested_.load()) DeliverQuit();
  }
  void Present(const uint8_t* pixels, int width, int height, int first_row, int end_row) override;
  void ReleaseDisplay() override;
  uint64_t MonotonicNanos() override { return host::MonotonicNanos(); }
  TimeOfDay LocalTime() override { return LocalTimeOfDay(); }
  void WaitUntil(uint64_t deadline_ns, bool watch_input) override {
    waiter_.WaitUntil(deadline_ns, watch_input);
  }
  void Wake() override { waiter_.Wake(); }
  void Beep() override {
    beep_requested_.store(true);
    WakeMain();
  }
  bool InputRedirected() override { return input_redirected_; }
  bool OutputRedirected() override { return output_redirected_; }
  long ReadInput(uint8_t* buffer, size_t n) override { return host::ReadInput(buffer, n); }
  void WriteOutput(std::string_view utf8) override { output_.Write(utf8); }
  // The window shows the text; it keeps no transcript and its keyboard is always there.
  void TranscriptLine(std::string_view, bool) override {}
  void LineEntryActive(bool, bool) override {}

  // The signal thread: SIGINT, SIGTERM or SIGHUP came.
  void OnQuitSignal() {
    RequestQuit();
    WakeMain();
  }

 private:
  void WakeMain();
  void DeliverQuit();
  void RequestQuit();
  void Handle(const SDL_Event& event);
  void TakeGameThreadWork();

  const bool input_redirected_;
  const bool output_redirected_;
  Waiter waiter_;
  OutputWriter output_;  // game thread only
  std::atomic<KeyboardSink*> sink_{nullptr};
  std::atomic<bool> quit_requested_{false};
  std::atomic<bool> quit_delivered_{false};
  std::atomic<bool> beep_requested_{false};
  std::atomic<bool> closing_{false};

  // The wake of the main thread: one user event outstanding at most.
  Uint32 wake_event_ = 0;
  std::atomic<bool> wake_outstanding_{false};
  // Set while the main thread sleeps until a refresh no more than one away, after which
  // it takes any frame anyway: a frame then needs no wake of its own.
  std::atomic<bool> refresh_pending_{false};
  // Cleared by ReleaseDisplay, set again by the next Present.
  std::atomic<bool> display_wanted_{true};
  // Alt+Enter asks for the other of full screen and a window; requests that come faster
  // than the window system carries them out collapse into the last state asked for.
  bool fullscreen_wanted_ = true;

  // The end of the game thread.
  std::mutex game_mutex_;
  std::condition_variable game_ended_;
  bool game_done_ = false;
  int game_status_ = 0;

  // Main thread only.
  Display display_;
  Beeper beeper_;
  KeyTranslator keys_;
  SDL_Scancode alt_enter_key_ = SDL_SCANCODE_UNKNOWN;
  bool x_alt_held_ = false;  // Alt in the X server's state of the last key press
};

void SdlHost::WakeMain() {
  if (closing_.load()) return;
  if (wake_outstanding_.exchange(true)) return;
  SDL_Event event;
  SDL_zero(event);
  event.type = wake_event_;
  if (SDL_PushEvent(&event) != 1) wake_outstanding_.store(false);
}

void SdlHost::Present(const uint8_t* pixels, int width, int height, int first_row, int end_row) {
  if (!pixels || width <= 0 || height <= 0 || width > 4096 || height > 4096) return;
  // Only the rows the console names are compared and copied: a step of the light trail
  // is one row of a 640x480 frame.
  const bool changed = display_.TakeRows(pixels, width, height, first_row, end_row);
  const bool reshow = !display_wanted_.exchange(true);  // a frame after ReleaseDisplay
  if (reshow || (changed && !refresh_pending_.load())) WakeMain();
}

void SdlHost::ReleaseDisplay() {
  display_wanted_.store(false);
  WakeMain();
}

bool SdlHost::Ready(std::string* error) const {
  if (!waiter_.ok()) {
    *error = "no wake-up descriptor for the game's waits: " + waiter_.error();
    return false;
  }
  return true;
}

void SdlHost::DeliverQuit() {
  KeyboardSink* sink = sink_.load();
  if (!sink || quit_delivered_.exchange(true)) return;
  sink->OnQuit();
  waiter_.Wake();
}

void SdlHost::RequestQuit() {
  quit_requested_.store(true);
  DeliverQuit();
}

// Main thread: takes the requests the game thread left.
void SdlHost::TakeGameThreadWork() {
  wake_outstanding_.store(false);  // before looking, so a later request wakes again
  const bool wanted = display_wanted_.load();
  // Every frame presented before the display is given back reaches the screen first.
  if (!wanted) display_.Update(host::MonotonicNanos(), true);
  display_.SetVisible(wanted);
  if (beep_requested_.exchange(false)) beeper_.Play();
  beeper_.PauseWhenDone();
}

void SdlHost::Handle(const SDL_Event& event) {
  // Text belongs to the key-down just before it; anything else ends that wait.
  if (event.type != SDL_TEXTINPUT && event.type != SDL_SYSWMEVENT) keys_.Flush();
  switch (event.type) {
    case SDL_SYSWMEVENT: {
      // Comes just before the SDL events made from the same X event.
      const SDL_SysWMmsg* msg = event.syswm.msg;
      if (!msg || msg->subsystem != SDL_SYSWM_X11) break;
      const XEvent& x = msg->msg.x11.event;
      if (x.type == KeyPress) x_alt_held_ = x.xkey.state & Mod1Mask;
      // Another client destroyed the window: the display is gone for this game.
      if (x.type == DestroyNotify && x.xdestroywindow.window == XWindowOf(display_.window())) {
        EndForLostDisplay("another client destroyed the window");
      }
      break;
    }
    case SDL_QUIT:
      RequestQuit();
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          RequestQuit();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          keys_.ReleaseAll();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          display_.Invalidate();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& sym = event.key.keysym;
      const bool enter =
          sym.scancode == SDL_SCANCODE_RETURN || sym.scancode == SDL_SCANCODE_KP_ENTER;
      // SDL forgets a held Alt when the focus moves for a moment, as it does while the
      // window changes between full screen and a window: the X server's own state of
      // the key press counts too.
      const bool alt = (sym.mod & KMOD_ALT) || x_alt_held_;
      if (enter && alt && !(sym.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI))) {
        // Alt+Enter is the host's: full screen or a window, never a key for the game.
        // Carried out once the events waiting now are taken.
        if (!event.key.repeat) fullscreen_wanted_ = !fullscreen_wanted_;
        alt_enter_key_ = sym.scancode;
        break;
      }
      keys_.KeyDown(event.key);
      break;
    }
    case SDL_KEYUP:
      if (event.key.keysym.scancode == alt_enter_key_) {
        alt_enter_key_ = SDL_SCANCODE_UNKNOWN;
        break;
      }
      keys_.KeyUp(event.key);
      break;
    case SDL_TEXTINPUT:
      keys_.Text(event.text.text);
      break;
    case SDL_RENDER_TARGETS_RESET:
      display_.Invalidate();
      break;
    case SDL_RENDER_DEVICE_RESET:
      display_.DropTextures();
      break;
    default:
      break;
  }
}

int SdlHost::Run(const std::function<void(Host&)>& game, const SdlOptions& options) {
  wake_event_ = SDL_RegisterEvents(1);
  std::string error;
  if (wake_event_ == static_cast<Uint32>(-1) || !display_.Open(options.renderer_only, &error)) {
    SayNoDisplay(error.c_str());
    return 1;
  }
  HandleXErrors();
  g_x_window.store(XWindowOf(display_.window()));
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "x11") == 0) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  beeper_.Open();
  SDL_StartTextInput();

  std::thread game_thread;
  try {
    game_thread = std::thread([this, &game] {
      int status = 0;
      try {
        game(*this);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvane: the game stopped: %s\n", e.what());
        status = 1;
      }
      {
        std::lock_guard<std::mutex> lock(game_mutex_);
        game_done_ = true;
        game_status_ = status;
      }
      game_ended_.notify_all();
      WakeMain();
    });
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "quorvane: cannot start the game's thread: %s\n", e.what());
    return 1;
  }

  for (;;) {
    // Sleeps until an event, or the refresh at which the display next shows what
    // changed, or the end of a beep, in whole milliseconds rounded up so it never wakes
    // too soon. Through the refresh after a frame was shown it waits for the next one
    // without being woken for it (the trail's frames come faster than the refresh);
    // after a refresh with no frame it sleeps until an event: signals and the game's
    // requests come as events.
    const uint64_t now = host::MonotonicNanos();
    const int64_t due_ns = display_.DueIn(now);
    int64_t sleep_ns = due_ns;
    bool frames_need_no_wake = due_ns > 0;
    if (due_ns < 0) {
      sleep_ns = display_.RefreshLeft(now);
      frames_need_no_wake = sleep_ns > 0;
    }
    const uint64_t beep_at = beeper_.check_at_ns();
    if (beep_at != kNoDeadline) {
      const int64_t beep_ns = beep_at > now ? static_cast<int64_t>(beep_at - now) : 0;
      sleep_ns = sleep_ns < 0 ? beep_ns : std::min(sleep_ns, beep_ns);
    }
    const int timeout = sleep_ns < 0 ? -1 : static_cast<int>((sleep_ns + 999999) / 1000000);
    refresh_pending_.store(frames_need_no_wake);
    SDL_Event event;
    bool got = SDL_WaitEventTimeout(&event, timeout);
    refresh_pending_.store(false);  // before taking the game's work, so a later frame wakes
    while (got) {
      Handle(event);
      got = SDL_PollEvent(&event);
    }
    keys_.Flush();
    TakeGameThreadWork();
    {
      std::lock_guard<std::mutex> lock(game_mutex_);
      if (game_done_) break;
    }
    if (quit_requested_.load()) break;
    if (fullscreen_wanted_ != display_.fullscreen()) display_.ToggleFullScreen();
    display_.Update(host::MonotonicNanos());
  }

  // The game has ended, or has been told to: give it a moment to finish.
  bool finished;
  int status;
  {
    std::unique_lock<std::mutex> lock(game_mutex_);
    finished = game_ended_.wait_for(lock, kGameGrace, [this] { return game_done_; });
    status = game_status_;
  }
  closing_.store(true);
  display_.SetVisible(false);
  if (!finished) {
    // The game thread is stuck somewhere it cannot be woken: end the process cleanly anyway.
    SDL_Quit();
    std::fflush(stdout);
    std::_Exit(0);
  }
  game_thread.join();
  return status;
}

}  // namespace

int RunWithSdl(const std::function<void(Host&)>& game, const SdlOptions& options) {
  FillClosedStandardDescriptors();
  IgnoreSigpipe();
  // Before any thread starts, so that every thread has the quit signals blocked.
  SignalThread signals;
  // Our own thread takes SIGINT, SIGTERM and SIGHUP alike.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "Quorvane");
  int status = 1;
  {
    SdlHost host;
    std::string error;
    if (!host.Ready(&error)) {
      std::fprintf(stderr, "quorvane: cannot start: %s\n", error.c_str());
      return 1;
    }
    if (!ChooseVideoDrivers()) {
      SayNoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
      return 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      SayNoDisplay(SDL_GetError());
      return 1;
    }
    if (!signals.Start([&host] { host.OnQuitSignal(); })) {
      std::fprintf(stderr, "quorvane: cannot start: no thread for the quit signals\n");
      SDL_Quit();
      return 1;
    }
    status = host.Run(game, options);
    signals.Stop();
  }
  SDL_Quit();
  return status;
}

}  // namespace quorvane::host
