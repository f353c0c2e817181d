#include "host/sdl/sdl_host.h"

#include <SDL.h>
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
#include <thread>
#include <vector>

#include "host/posix_io.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/sdl_video.h"

namespace quorvane::host {
namespace {

// Set by SIGINT, SIGTERM and SIGHUP; the main loop looks at it at least every 100 ms.
std::atomic<int> g_quit_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void OnQuitSignal(int signal_number) {
  g_quit_signal.store(signal_number, std::memory_order_relaxed);
}

void InstallQuitSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

// The one line a run without a display leaves.
void SayNoDisplay(const char* why) {
  std::fprintf(stderr,
               "quorvane: no usable display (%s); to run without a screen use a virtual "
               "display, e.g. xvfb-run build/quorvane\n",
               why);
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
    drivers += (drivers.empty() ? "" : ",") + std::string(name);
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

constexpr Uint32 kSignalPollMs = 100;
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
  }
  // Main thread: keeps the device paused between beeps.
  void PauseWhenDone() {
    if (playing_ && SDL_GetQueuedAudioSize(device_) == 0) {
      SDL_PauseAudioDevice(device_, 1);
      playing_ = false;
    }
  }

 private:
  SDL_AudioDeviceID device_ = 0;
  std::vector<int16_t> tone_;
  bool playing_ = false;
};

class SdlHost final : public Host {
 public:
  SdlHost()
      : input_redirected_(IsRedirected(0)),
        output_redirected_(IsRedirected(1)),
        keys_([this](const PcKey& key) {
          if (KeyboardSink* sink = sink_.load()) sink->OnKey(key);
        }) {}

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
  void LineEntryActive(bool) override {}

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

  // Game thread only: the last frame given, to find what the next one changes.
  std::vector<uint8_t> presented_;
  int presented_width_ = 0;
  int presented_height_ = 0;

  // Handed from the game thread to the main thread: the latest frame whole, and the box
  // of it that changed since the main thread last took it.
  std::mutex frame_mutex_;
  std::vector<uint8_t> next_frame_;
  int next_width_ = 0;
  int next_height_ = 0;
  FrameBox next_changed_;
  bool display_wanted_ = true;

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
};

void SdlHost::WakeMain() {
  if (closing_.load()) return;
  if (wake_outstanding_.exchange(true)) return;
  SDL_Event event;
  SDL_zero(event);
  event.type = wake_event_;
  if (SDL_PushEvent(&event) != 1) wake_outstanding_.store(false);
}

void SdlHost::Present(const uint8_t* pixels, int width, int height, int, int) {
  if (!pixels || width <= 0 || height <= 0 || width > 4096 || height > 4096) return;
  // What changed, found here on the game thread, so that only that crosses: a step of
  // the light trail is one pixel of a 640x480 frame.
  FrameBox changed;
  if (width != presented_width_ || height != presented_height_) {
    presented_.assign(pixels, pixels + static_cast<size_t>(width) * height);
    presented_width_ = width;
    presented_height_ = height;
    changed = {0, 0, width, height};
  } else {
    changed = CopyChanges(pixels, width, height, presented_.data());
  }
  bool reshow;
  {
    std::lock_guard<std::mutex> lock(frame_mutex_);
    if (!changed.empty()) {
      if (width != next_width_ || height != next_height_) {
        next_frame_.resize(static_cast<size_t>(width) * height);
        next_width_ = width;
        next_height_ = height;
        next_changed_ = changed = {0, 0, width, height};
      }
      CopyBox(presented_.data(), width, changed, next_frame_.data());
      next_changed_.Add(changed);
    }
    reshow = !display_wanted_;
    display_wanted_ = true;  // a frame after ReleaseDisplay takes the display again
  }
  if (reshow || (!changed.empty() && !refresh_pending_.load())) WakeMain();
}

void SdlHost::ReleaseDisplay() {
  {
    std::lock_guard<std::mutex> lock(frame_mutex_);
    display_wanted_ = false;
  }
  WakeMain();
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

// Main thread: takes the frame and the requests the game thread left.
void SdlHost::TakeGameThreadWork() {
  wake_outstanding_.store(false);  // before looking, so a later request wakes again
  bool wanted;
  {
    std::lock_guard<std::mutex> lock(frame_mutex_);
    // Only copied here; it is drawn at the next refresh, with any frames that follow sooner.
    if (!next_changed_.empty()) {
      display_.SetFrame(next_frame_.data(), next_width_, next_height_, next_changed_);
      next_changed_ = FrameBox{};
    }
    wanted = display_wanted_;
  }
  display_.SetVisible(wanted);
  if (beep_requested_.exchange(false)) beeper_.Play();
  beeper_.PauseWhenDone();
}

void SdlHost::Handle(const SDL_Event& event) {
  // Text belongs to the key-down just before it; anything else ends that wait.
  if (event.type != SDL_TEXTINPUT) keys_.Flush();
  switch (event.type) {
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
      if (enter && (sym.mod & KMOD_ALT) && !(sym.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI))) {
        // Alt+Enter is the host's: full screen or a window, never a key for the game.
        if (!event.key.repeat) display_.ToggleFullScreen();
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
  beeper_.Open();
  SDL_StartTextInput();

  std::thread game_thread([this, &game] {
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

  for (;;) {
    // Sleeps until an event, the signal poll, or the refresh at which the display next
    // shows what changed, in whole milliseconds rounded up so it never wakes too soon.
    Uint32 timeout = kSignalPollMs;
    const int64_t due_ns = display_.DueIn(host::MonotonicNanos());
    if (due_ns >= 0) {
      timeout = static_cast<Uint32>(std::min<int64_t>(timeout, (due_ns + 999999) / 1000000));
    }
    refresh_pending_.store(due_ns > 0 && timeout < kSignalPollMs);
    SDL_Event event;
    bool got = SDL_WaitEventTimeout(&event, static_cast<int>(timeout));
    refresh_pending_.store(false);  // before taking the game's work, so a later frame wakes
    while (got) {
      Handle(event);
      got = SDL_PollEvent(&event);
    }
    keys_.Flush();
    if (g_quit_signal.load(std::memory_order_relaxed) != 0) RequestQuit();
    TakeGameThreadWork();
    {
      std::lock_guard<std::mutex> lock(game_mutex_);
      if (game_done_) break;
    }
    if (quit_requested_.load()) break;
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
  InstallQuitSignals();
  // Our own handlers catch SIGINT, SIGTERM and SIGHUP alike.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "Quorvane");
  if (!ChooseVideoDrivers()) {
    SayNoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
    return 1;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    SayNoDisplay(SDL_GetError());
    return 1;
  }
  int status;
  {
    SdlHost host;
    status = host.Run(game, options);
  }
  SDL_Quit();
  return status;
}

}  // namespace quorvane::host
