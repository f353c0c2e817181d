#include "host/sdl/sdl_host.h"

#include <SDL.h>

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

#include "host/desktop_io.h"
#include "host/key_handoff.h"
#include "host/pc_keyboard.h"
#include "host/sdl/device_watch.h"
#include "host/sdl/lock_keys.h"
#include "host/sdl/sdl_controller.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/sdl_platform.h"
#include "host/sdl/sdl_sound_guide.h"
#include "host/sdl/sdl_video.h"
#include "pc/key_codes.h"

namespace quorvane::host {
namespace {

// The one line a run without a display leaves, naming the program as it was started.
void SayNoDisplay(const char* why) {
  ReportError(
      "quorvane: no usable display (%s); to run without a screen use a virtual display, e.g. "
      "xvfb-run %s",
      why, platform::ProgramName());
}

constexpr auto kGameGrace = std::chrono::milliseconds(500);

class SdlHost;
// The host whose game runs now, for the end of a lost display.
std::atomic<SdlHost*> g_running_host{nullptr};

// The display went away (the X server ended, another client killed the window's
// connection or destroyed the window), on whichever thread met it: the game ends as
// for a quit, keeping the line being entered in the redirected output, then one line
// and the process ends at once with status 1. Nothing is unwound: the static
// destructors that exit() would run must not race a game thread still stuck.
[[noreturn]] void EndForLostDisplay(const char* why);

// The PC speaker's beep: a short square wave, queued on a device opened at start.
class Beeper {
 public:
  ~Beeper() {
    if (device_) SDL_CloseAudioDevice(device_);
  }
  void Open() {
    if (!platform::MayHaveSound() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) return;
    const int samples = have.freq * kBeepTone.milliseconds / 1000;
    const int half_period = std::max(1, have.freq / (2 * kBeepTone.hertz));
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
  // The tone and a little more.
  static constexpr uint64_t kToneNs = (kBeepTone.milliseconds + 10) * uint64_t{1'000'000};
  std::vector<int16_t> tone_;
  bool playing_ = false;
  uint64_t check_at_ns_ = 0;
};

class SdlHost final : public Host {
 public:
  SdlHost()
      : input_redirected_(IsRedirected(StandardStream::kInput)),
        output_redirected_(IsRedirected(StandardStream::kOutput)),
        keys_([this](const PcKey& key) { handoff_.Key(key); }),
        controllers_([this](const PcKey& key) { handoff_.Key(key); }) {}

  // Whether the host has what it cannot run without; if not, says why in *error.
  bool Ready(std::string* error) const;
  int Run(const std::function<void(Host&)>& game, const SdlOptions& options);

  void Attach(KeyboardSink* sink) override {
    handoff_.Attach(sink);
    WakeMain();  // to hand on the keys typed before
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
    if (guide_.is_open()) {
      guide_.Beep();
    } else {
      beep_requested_.store(true);
    }
    WakeMain();
  }
  bool InputRedirected() override { return input_redirected_; }
  bool OutputRedirected() override { return output_redirected_; }
  long ReadInput(uint8_t* buffer, size_t n) override { return host::ReadInput(buffer, n); }
  void WriteOutput(std::string_view utf8) override { output_.Write(utf8); }
  // The window shows the text; it keeps no transcript and its keyboard is always there. A
  // controller's south button is Enter while an entry reads keys.
  void TranscriptLine(std::string_view, bool) override {}
  void LineEntryActive(bool active, bool) override { controllers_.LineEntryActive(active); }
  // The event thread: the first cursor arrow the trail ignores says how to steer.
  void CursorArrowsIgnored() override {
    if (arrows_hint_given_.exchange(true)) return;
    ReportError(
        "quorvane: the cursor arrows do not steer; use the numeric keypad's 8, 4, 6 "
        "and 2, or start the game with --arrow-keys");
  }

  // The window's title says when the game is paused and how to go on; set by the main
  // thread, which owns the window. The sound guide is silent in the pause (the next step
  // after it sounds again).
  void PauseChanged(bool paused) override {
    paused_.store(paused);
    title_stale_.store(true);
    if (paused) guide_.Silence();
    WakeMain();
  }

  // Where the game waits for any key, or is paused until the next, a click or a tap on
  // the window is that key.
  void AnyKeyWaited(bool waiting) override { any_key_waited_.store(waiting); }

  // The sound guide, when the player chose it: each step's cue from what lies around the
  // head; the end of the bonus game silences it.
  void TrailStep(const TrailHead& head, const uint8_t* pixels, int width, int height) override {
    if (!guide_.is_open()) return;
    if (guide_.Cue(guide_steps_.Step(head, pixels, width, height))) WakeMain();
  }
  void TrailEnded() override {
    guide_steps_.Reset();
    if (guide_.Silence()) WakeMain();
  }

  // Any thread, once, the display being gone: lets the game end as for a quit, for
  // at most the grace, without the window system waking anyone again.
  void LetGameEndWithoutDisplay();

  // The quit watcher's thread: SIGINT, SIGTERM or SIGHUP came.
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
  void PressAnyKey();

  const bool input_redirected_;
  const bool output_redirected_;
  Waiter waiter_;
  OutputWriter output_;  // game thread only
  KeyHandOff handoff_;   // the console's keyboard side, and the keys that came before it
  std::atomic<bool> quit_requested_{false};
  std::atomic<bool> quit_delivered_{false};
  std::atomic<bool> beep_requested_{false};
  std::atomic<bool> arrows_hint_given_{false};
  std::atomic<bool> closing_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> title_stale_{false};
  std::atomic<bool> any_key_waited_{false};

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
  std::thread::id game_thread_id_;
  bool game_done_ = false;
  int game_status_ = 0;

  // Main thread only.
  Display display_;
  Beeper beeper_;
  GuideSpeaker guide_;      // opened before the game thread starts, closed after it ends
  SoundGuide guide_steps_;  // game thread
  KeyTranslator keys_;
  ControllerInput controllers_;
  platform::DeviceWatch device_watch_;  // its thread tells controllers_ and wakes the loop
  SDL_Scancode alt_enter_key_ = SDL_SCANCODE_UNKNOWN;
  platform::SystemKeys system_keys_;  // the window system's own view of the keys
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
  if (!pixels || width <= 0 || height <= 0 || width > kLargestFrameSide ||
      height > kLargestFrameSide) {
    return;
  }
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

void SdlHost::LetGameEndWithoutDisplay() {
  closing_.store(true);  // no more wakes of the main thread through the window system
  // The game thread itself cannot wait for its end.
  {
    std::lock_guard<std::mutex> lock(game_mutex_);
    if (std::this_thread::get_id() == game_thread_id_) return;
  }
  RequestQuit();
  std::unique_lock<std::mutex> lock(game_mutex_);
  game_ended_.wait_for(lock, kGameGrace, [this] { return game_done_; });
}

void SdlHost::DeliverQuit() {
  KeyboardSink* sink = handoff_.sink();
  if (!sink || quit_delivered_.exchange(true)) return;
  sink->OnQuit();
  waiter_.Wake();
}

void SdlHost::RequestQuit() {
  quit_requested_.store(true);
  DeliverQuit();
}

// Main thread: F1 pressed and let go, a key the game takes as a key and that does
// nothing in an entry (as a controller's south button outside one).
void SdlHost::PressAnyKey() {
  PhysicalKey f1;
  f1.scan = pc::scan::kF1;
  PcKey key = MapPcKey(f1);
  handoff_.Key(key);
  key.down = false;
  key.character = key.keycode = 0;
  handoff_.Key(key);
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
  if (title_stale_.exchange(false) && display_.window()) {
    SDL_SetWindowTitle(display_.window(),
                       paused_.load() ? "Quorvane (paused: press a key to go on)" : "Quorvane");
  }
  guide_.Update(host::MonotonicNanos());
}

void SdlHost::Handle(const SDL_Event& event) {
  // Text belongs to the key-down just before it; anything else ends that wait.
  if (event.type != SDL_TEXTINPUT && event.type != SDL_SYSWMEVENT) keys_.Flush();
  controllers_.Handle(event);
  switch (event.type) {
    case SDL_SYSWMEVENT:
      platform::TakeSystemEvent(event.syswm.msg, &system_keys_);
      KeepNumLockOverPauseKey(event.syswm.msg);
      break;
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
      // window changes between full screen and a window: the window system's own state
      // of the key press counts too.
      const bool alt = (sym.mod & KMOD_ALT) || system_keys_.alt_held;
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
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT && (any_key_waited_.load() || paused_.load())) {
        PressAnyKey();
      }
      break;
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
  platform::WatchWindow(display_.window());
  controllers_.Open();
  // Without the system's notices a controller plugged in later is not seen; those there
  // from the start still are.
  device_watch_.Start([this] {
    controllers_.DevicesChanged();
    WakeMain();
  });
  SDL_StartTextInput();
  // Sound last: SDL's audio thread reads SDL's hints as it starts, which the controllers'
  // opening writes.
  if (options.sound_guide && !guide_.Open(&error)) {
    ReportError("quorvane: the sound guide has no sound device (%s); the game plays without it",
                error.c_str());
  }
  if (!guide_.is_open()) beeper_.Open();

  std::thread game_thread;
  g_running_host.store(this);
  try {
    std::lock_guard<std::mutex> lock(game_mutex_);
    game_thread = std::thread([this, &game] {
      int status = 0;
      try {
        game(*this);
      } catch (const std::exception& e) {
        ReportError("quorvane: the game stopped: %s", e.what());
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
    game_thread_id_ = game_thread.get_id();
  } catch (const std::system_error& e) {
    g_running_host.store(nullptr);
    ReportError("quorvane: cannot start the game's thread: %s", e.what());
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
    const uint64_t beep_at = std::min(beeper_.check_at_ns(), guide_.check_at_ns());
    if (beep_at != kNoDeadline) {
      const int64_t beep_ns = beep_at > now ? static_cast<int64_t>(beep_at - now) : 0;
      sleep_ns = sleep_ns < 0 ? beep_ns : std::min(sleep_ns, beep_ns);
    }
    const int64_t look_ns = controllers_.PollDueIn(now);
    if (look_ns >= 0) sleep_ns = sleep_ns < 0 ? look_ns : std::min(sleep_ns, look_ns);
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
    controllers_.Poll(host::MonotonicNanos());
    TakeGameThreadWork();
    // After TakeGameThreadWork has cleared the outstanding wake: an Attach that this
    // misses wakes the loop again.
    handoff_.HandOnKept();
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
  device_watch_.Stop();
  closing_.store(true);
  display_.SetVisible(false);
  if (!finished) {
    // The game thread is stuck somewhere it cannot be woken: end the process cleanly anyway.
    SDL_Quit();
    std::fflush(stdout);
    std::_Exit(0);
  }
  game_thread.join();
  g_running_host.store(nullptr);
  if (options.present_lock_stats) *options.present_lock_stats = display_.lock_stats();
  return status;
}

void EndForLostDisplay(const char* why) {
  // The main thread and the game thread (waking the main one) can meet the broken
  // connection at once: the first says it, the other waits for the end.
  static std::atomic<bool> said{false};
  if (said.exchange(true)) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  if (SdlHost* host = g_running_host.load()) host->LetGameEndWithoutDisplay();
  ReportError("quorvane: the display went away (%s)", why);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

int RunWithSdl(const std::function<void(Host&)>& game, const SdlOptions& options) {
  PrepareStandardStreams();
  // Before any thread starts.
  platform::QuitRequests quit_requests;
  // The platform's watcher takes SIGINT, SIGTERM and SIGHUP alike.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "Quorvane");
  int status = 1;
  {
    SdlHost host;
    std::string error;
    if (!host.Ready(&error)) {
      ReportError("quorvane: cannot start: %s", error.c_str());
      return 1;
    }
    if (!platform::ChooseVideoDrivers(&error)) {
      SayNoDisplay(error.c_str());
      return 1;
    }
    platform::HookDisplayLoss(EndForLostDisplay);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      SayNoDisplay(SDL_GetError());
      return 1;
    }
    if (!quit_requests.Start([&host] { host.OnQuitSignal(); })) {
      ReportError("quorvane: cannot start: no thread for the quit signals");
      SDL_Quit();
      return 1;
    }
    status = host.Run(game, options);
    quit_requests.Stop();
  }
  SDL_Quit();
  return status;
}

}  // namespace quorvane::host
