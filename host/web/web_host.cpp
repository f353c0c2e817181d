#include "host/web/web_host.h"

#include <emscripten.h>
#ifdef __EMSCRIPTEN_PTHREADS__
#include <emscripten/threading.h>
#endif
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "host/controller_map.h"
#include "host/key_handoff.h"
#include "host/sound_guide.h"
#include "host/web/web_keys.h"
#include "pc/palette.h"

namespace quorvane::host {
namespace {

// The lock between the game thread and the page's: held only to copy some rows. It spins
// rather than sleeping because the page's thread is the browser's main thread, which may
// not block; a std::mutex would spin there too.
class RowLock {
 public:
  void lock() {
    while (held_.exchange(true, std::memory_order_acquire)) {
    }
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

// What the page reads after taking a frame, through the module's memory.
struct PageFrame {
  int32_t width = 0;
  int32_t height = 0;
  int32_t first_row = 0;  // rows [first_row, end_row) of the pixels changed
  int32_t end_row = 0;
  int32_t visible = 0;  // 0 once the display has been given back
  int32_t pixels = 0;   // address of the width x height colour numbers
};

// The page's sound-guide setting; any thread.
std::atomic<bool> g_sound_guide{false};

// What the page reads of the sound guide after taking it, through the module's memory.
struct PageGuide {
  int32_t steps = 0;   // the bonus game's steps told this run
  int32_t active = 0;  // 1 while the guide sounds: not paused, not over
  int32_t turns = 0;   // the turns so far: each clicks once
  int32_t turn = 0;    // the last one: -1 left, 1 right, 2 back
  int32_t ahead = 0;
  float pitch_hz = 0;
  float pulses_per_second = 0;
  float left_level = 0;
  float right_level = 0;
};

#ifndef __EMSCRIPTEN_PTHREADS__
// One thread: the game suspends here and the page's events run until the time is up
// or the host is woken. A negative time waits for the wake alone.
EM_ASYNC_JS(void, SuspendUntilWoken, (double ms), {
  await new Promise(function(resume) {
    var timer = 0;
    var done = function() {
      clearTimeout(timer);
      Module.quorvaneWakeGame = null;
      resume();
    };
    Module.quorvaneWakeGame = done;
    if (ms >= 0) timer = setTimeout(done, Math.ceil(ms));
  });
});

EM_JS(void, WakeSuspended, (), {
  if (Module.quorvaneWakeGame) Module.quorvaneWakeGame();
});
#endif

class WebHost final : public Host {
 public:
  WebHost()
      : keyboard_([this](const PcKey& key) { handoff_.Key(key); }),
        pads_([this](const PcKey& key) { handoff_.Key(key); }) {}

  // The game's first frame follows at once: the page's thread hands on the keys typed
  // before as it takes it.
  void Attach(KeyboardSink* sink) override { handoff_.Attach(sink); }
  void Present(const uint8_t* pixels, int width, int height, int first_row, int end_row) override;
  void ReleaseDisplay() override;
  uint64_t MonotonicNanos() override { return static_cast<uint64_t>(emscripten_get_now() * 1e6); }
  TimeOfDay LocalTime() override;
  void WaitUntil(uint64_t deadline_ns, bool watch_input) override;
  void Wake() override;
  // Beeps collapse into one waiting call, as the desktop's pending beep: a paste that
  // overflows the key buffer asks for one per key.
  void Beep() override { NotifyOnce(beep_notified_, "quorvaneBeep"); }
  // The page is the console: nothing is redirected.
  bool InputRedirected() override { return false; }
  bool OutputRedirected() override { return false; }
  long ReadInput(uint8_t*, size_t) override { return 0; }
  void WriteOutput(std::string_view) override {}
  void TranscriptLine(std::string_view utf8, bool open) override;
  void LineEntryActive(bool active, bool number) override;
  void CursorArrowsIgnored() override {
    NotifyOnce(arrows_notified_, "quorvaneCursorArrowsIgnored");
  }
  void PauseChanged(bool paused) override;
  void ArrowKeysTrapped() override;
  // Read by the page when the picture is tapped: a tap is then the key waited for.
  void AnyKeyWaited(bool waiting) override { any_key_waited_.store(waiting); }
  void TrailStep(const TrailHead& head, const uint8_t* pixels, int width, int height) override;
  void TrailEnded() override;
  // The page keeps the last picture on its canvas by itself: the run ends at once.
  bool KeepsLastPicture() override { return true; }

  // Page thread.
  WebKeyboard& keyboard() { return keyboard_; }
  ControllerMap& pads() { return pads_; }
  bool line_entry_active() const { return line_entry_.load(); }
  bool line_entry_number() const { return line_entry_number_.load(); }
  bool any_key_waited() const { return any_key_waited_.load(); }
  const char* TakeTranscript();
  // The entry's state, once told: a later change tells the page again.
  bool TakeLineEntry() {
    line_entry_notified_.store(false);
    return line_entry_.load();
  }
  const PageFrame* TakeFrame(bool watching);
  const PageGuide* TakeGuide();
  // The page took the beep, or the hint's notice: the next one notifies again.
  void TookBeep() { beep_notified_.store(false); }
  void TookCursorArrowsIgnored() { arrows_notified_.store(false); }

  // Game thread, at the end of the run.
  void NotifyEnded(std::string failure);

  // Any thread: when the game last presented a frame that changed, in ms since the
  // epoch on the browser's high-resolution clock (timeOrigin + now()), which a worker
  // and the page share. For the page's benchmarks.
  double last_change_ms() const { return last_change_ms_.load(std::memory_order_relaxed); }

 private:
  void NotifyPage() { NotifyOnce(page_notified_, "quorvaneFrameReady"); }
  // Calls the page's Module[callback] on its thread, unless a call from the same flag is
  // still waiting there: the page takes everything there is when it takes one, so a
  // burst of news never fills the queue of calls to the page (a full one would make the
  // game wait). The page clears the flag before it takes.
  static void NotifyOnce(std::atomic<bool>& notified, const char* callback);

  KeyHandOff handoff_;              // the console's keyboard side, and the keys that came before it
  std::atomic<uint32_t> woken_{0};  // a futex word in the threaded build
  std::atomic<bool> page_notified_{false};
  std::atomic<bool> line_entry_{false};
  std::atomic<bool> transcript_notified_{false};
  std::atomic<bool> line_entry_notified_{false};
  std::atomic<bool> line_entry_number_{false};
  std::atomic<bool> beep_notified_{false};
  std::atomic<bool> arrows_notified_{false};
  std::atomic<bool> any_key_waited_{false};
  std::atomic<bool> guide_notified_{false};
  std::atomic<double> last_change_ms_{0.0};

  // Game thread only: whether the display is wanted, as last said.
  bool wanted_ = true;

  // The latest frame, written by the game thread under the lock, read by the page's.
  RowLock lock_;
  std::vector<uint8_t> frame_;
  int frame_width_ = 0;
  int frame_height_ = 0;
  int pending_first_ = 0;  // rows not yet taken by the page
  int pending_end_ = 0;
  bool visible_ = true;

  // Page thread only.
  WebKeyboard keyboard_;
  ControllerMap pads_;  // the page's game controllers, mapped as on the desktop
  std::vector<uint8_t> shown_;
  PageFrame page_;

  // Transcript lines not yet taken by the page, each "0" (ended) or "1" (open), its
  // text and a line feed; the console's text holds no control characters.
  RowLock transcript_lock_;
  std::string transcript_;
  std::string page_transcript_;  // page thread: the lines it took last

  std::string ended_;  // the failure told to the page; kept for the page to read

  // The sound guide: each step's cue, computed here, for the page's audio graph.
  SoundGuide guide_steps_;  // game thread
  RowLock guide_lock_;
  PageGuide guide_;       // under the lock
  PageGuide page_guide_;  // page thread: the cue it took last
  void SetGuideActive(bool active);
};

void WebHost::Present(const uint8_t* pixels, int width, int height, int first_row, int end_row) {
  if (!pixels || width <= 0 || height <= 0 || width > kLargestFrameSide ||
      height > kLargestFrameSide) {
    return;
  }
  const size_t row_bytes = static_cast<size_t>(width);
  if (width != frame_width_ || height != frame_height_) {
    std::lock_guard<RowLock> hold(lock_);
    frame_.assign(pixels, pixels + row_bytes * height);
    frame_width_ = width;
    frame_height_ = height;
    pending_first_ = 0;
    pending_end_ = height;
    visible_ = true;
  } else {
    // The rows named may hold more than what changed: only rows that differ cross.
    // Only this thread writes the frame, so it reads it without the lock.
    first_row = std::max(0, first_row);
    end_row = std::min(height, end_row);
    int y0 = end_row, y1 = first_row;
    for (int y = first_row; y < end_row; ++y) {
      const size_t at = row_bytes * y;
      if (std::memcmp(pixels + at, frame_.data() + at, row_bytes) != 0) {
        y0 = std::min(y0, y);
        y1 = y + 1;
      }
    }
    if (y0 >= y1 && wanted_) return;
    std::lock_guard<RowLock> hold(lock_);
    if (y0 < y1) {
      std::memcpy(frame_.data() + row_bytes * y0, pixels + row_bytes * y0, row_bytes * (y1 - y0));
      if (pending_first_ >= pending_end_) {
        pending_first_ = y0;
        pending_end_ = y1;
      } else {
        pending_first_ = std::min(pending_first_, y0);
        pending_end_ = std::max(pending_end_, y1);
      }
    }
    visible_ = true;  // a frame after ReleaseDisplay takes the display again
  }
  wanted_ = true;
  // A worker's own clock starts from a time the page sent it, a message's latency
  // late; timeOrigin + now() is the same clock in both.
  last_change_ms_.store(EM_ASM_DOUBLE({ return performance.timeOrigin + performance.now(); }),
                        std::memory_order_relaxed);
  NotifyPage();
}

void WebHost::ReleaseDisplay() {
  {
    std::lock_guard<RowLock> hold(lock_);
    visible_ = false;
  }
  wanted_ = false;
  NotifyPage();
}

void WebHost::NotifyOnce(std::atomic<bool>& notified, const char* callback) {
  if (notified.exchange(true)) return;
  MAIN_THREAD_ASYNC_EM_ASM(
      {
        var call = Module[UTF8ToString($0)];
        if (call) call();
      },
      callback);
}

// While the page takes a frame at each of its animation frames ("watching"), the flag
// stays set and Present sends it nothing: a message to the page's thread for every
// frame would wake it besides its animation frame. The page stops watching when frames
// stop coming; the flag is then cleared before looking, so a later frame tells it.
const PageFrame* WebHost::TakeFrame(bool watching) {
  handoff_.HandOnKept();
  if (!watching) page_notified_.store(false);
  std::lock_guard<RowLock> hold(lock_);
  const size_t size = static_cast<size_t>(frame_width_) * frame_height_;
  if (shown_.size() != size) shown_.assign(size, 0);
  page_.width = frame_width_;
  page_.height = frame_height_;
  page_.first_row = pending_first_;
  page_.end_row = pending_end_;
  const size_t from = static_cast<size_t>(pending_first_) * frame_width_;
  const size_t to = static_cast<size_t>(pending_end_) * frame_width_;
  if (to > from) std::memcpy(shown_.data() + from, frame_.data() + from, to - from);
  pending_first_ = pending_end_ = 0;
  page_.visible = visible_ ? 1 : 0;
  page_.pixels = static_cast<int32_t>(reinterpret_cast<uintptr_t>(shown_.data()));
  return &page_;
}

TimeOfDay WebHost::LocalTime() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t seconds = now.tv_sec;
  tm local;
  localtime_r(&seconds, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
}

void WebHost::WaitUntil(uint64_t deadline_ns, bool) {
  if (woken_.exchange(0) != 0) return;
  double ms = -1.0;  // no deadline
  if (deadline_ns != kNoDeadline) {
    const uint64_t now = MonotonicNanos();
    if (now >= deadline_ns) return;
    ms = static_cast<double>(deadline_ns - now) / 1e6;
  }
#ifdef __EMSCRIPTEN_PTHREADS__
  // Returns at once when a Wake came since the exchange above.
  emscripten_futex_wait(reinterpret_cast<volatile void*>(&woken_), 0, ms < 0 ? INFINITY : ms);
#else
  SuspendUntilWoken(ms);
#endif
  woken_.store(0);
}

void WebHost::Wake() {
  woken_.store(1);
#ifdef __EMSCRIPTEN_PTHREADS__
  emscripten_futex_wake(reinterpret_cast<volatile void*>(&woken_), 1);
#else
  WakeSuspended();
#endif
}

// Lines and entry changes reach the page as frames do, through NotifyOnce.
void WebHost::TranscriptLine(std::string_view utf8, bool open) {
  {
    std::lock_guard<RowLock> hold(transcript_lock_);
    transcript_.push_back(open ? '1' : '0');
    transcript_.append(utf8);
    transcript_.push_back('\n');
  }
  NotifyOnce(transcript_notified_, "quorvaneTranscriptReady");
}

const char* WebHost::TakeTranscript() {
  transcript_notified_.store(false);  // before taking, so a later line notifies again
  std::lock_guard<RowLock> hold(transcript_lock_);
  page_transcript_.swap(transcript_);
  transcript_.clear();
  return page_transcript_.c_str();
}

void WebHost::LineEntryActive(bool active, bool number) {
  pads_.LineEntryActive(active);  // the south button is Enter while an entry reads keys
  line_entry_number_.store(number);
  line_entry_.store(active);
  NotifyOnce(line_entry_notified_, "quorvaneLineEntryChanged");
}

void WebHost::TrailStep(const TrailHead& head, const uint8_t* pixels, int width, int height) {
  if (!g_sound_guide.load(std::memory_order_relaxed)) return;
  const GuideCue cue = guide_steps_.Step(head, pixels, width, height);
  {
    std::lock_guard<RowLock> hold(guide_lock_);
    ++guide_.steps;
    guide_.active = 1;
    if (cue.turn != GuideTurn::kNone) {
      ++guide_.turns;
      guide_.turn = cue.turn == GuideTurn::kLeft ? -1 : cue.turn == GuideTurn::kRight ? 1 : 2;
    }
    guide_.ahead = cue.ahead;
    guide_.pitch_hz = static_cast<float>(cue.pitch_hz);
    guide_.pulses_per_second = static_cast<float>(cue.pulses_per_second);
    guide_.left_level = static_cast<float>(cue.left_level);
    guide_.right_level = static_cast<float>(cue.right_level);
  }
  NotifyOnce(guide_notified_, "quorvaneGuide");
}

void WebHost::TrailEnded() {
  guide_steps_.Reset();
  SetGuideActive(false);
}

void WebHost::SetGuideActive(bool active) {
  {
    std::lock_guard<RowLock> hold(guide_lock_);
    if (guide_.active == (active ? 1 : 0)) return;
    guide_.active = active ? 1 : 0;
  }
  NotifyOnce(guide_notified_, "quorvaneGuide");
}

const PageGuide* WebHost::TakeGuide() {
  guide_notified_.store(false);  // before taking, so a later step notifies again
  std::lock_guard<RowLock> hold(guide_lock_);
  page_guide_ = guide_;
  return &page_guide_;
}

// Human paced, and in order: each reaches the page as a call of its own.
void WebHost::PauseChanged(bool paused) {
  if (paused) SetGuideActive(false);  // the next step after the pause sounds again
  MAIN_THREAD_ASYNC_EM_ASM(
      {
        if (Module.quorvanePaused) Module.quorvanePaused($0 != 0);
      },
      paused ? 1 : 0);
}

void WebHost::ArrowKeysTrapped() {
  MAIN_THREAD_ASYNC_EM_ASM({
    if (Module.quorvaneArrowKeysTrapped) Module.quorvaneArrowKeysTrapped();
  });
}

void WebHost::NotifyEnded(std::string failure) {
  ended_ = std::move(failure);
  MAIN_THREAD_ASYNC_EM_ASM(
      {
        if (Module.quorvaneEnded) Module.quorvaneEnded(UTF8ToString($0));
      },
      ended_.c_str());
}

std::atomic<WebHost*> g_host{nullptr};

}  // namespace

int RunInBrowser(const std::function<void(Host&)>& game) {
  static WebHost host;  // the page keeps calling on it after the run
  g_host.store(&host);
  std::string failure;
  int status = 0;
  try {
    game(host);
  } catch (const std::exception& e) {
    failure = std::string("The game stopped: ") + e.what();
    status = 1;
  }
  host.NotifyEnded(failure);
  return status;
}

}  // namespace quorvane::host

// The page's side: its key events, its buttons and its animation frames. Page thread.
// EMSCRIPTEN_KEEPALIVE is what exports each of these to the page (Module._name): the
// link names only the runtime's own (main, malloc, free).
using quorvane::host::g_host;

extern "C" {

// flags: 1 down, 2 Shift, 4 Ctrl, 8 Alt, 16 AltGr, 32 Meta, 64 Num Lock, 128 Caps Lock.
// Returns 0 when the browser keeps the key, 1 when the game took it, 2 for full screen.
EMSCRIPTEN_KEEPALIVE int quorvane_key(const char* code, const char* key, int flags) {
  quorvane::host::WebHost* host = g_host.load();
  if (!host || !code || !key) return 0;
  quorvane::host::WebKeyEvent event;
  event.code = code;
  event.key = key;
  event.down = flags & 1;
  event.shift = flags & 2;
  event.ctrl = flags & 4;
  event.alt = flags & 8;
  event.altgr = flags & 16;
  event.meta = flags & 32;
  event.num_lock = flags & 64;
  event.caps_lock = flags & 128;
  return static_cast<int>(host->keyboard().Key(event));
}

// `length` bytes of UTF-8, taken whole: a NUL among them is a character like any other.
EMSCRIPTEN_KEEPALIVE void quorvane_text(const char* utf8, int length) {
  if (quorvane::host::WebHost* host = g_host.load(); host && utf8 && length > 0) {
    host->keyboard().Text(std::string_view(utf8, static_cast<size_t>(length)));
  }
}

// While a line entry reads typed keys, 1 for text (a name) and 2 for a number (an
// answer), else 0: a tap on the picture then brings up the device's keyboard.
EMSCRIPTEN_KEEPALIVE int quorvane_line_entry_active() {
  quorvane::host::WebHost* host = g_host.load();
  if (!host || !host->line_entry_active()) return 0;
  return host->line_entry_number() ? 2 : 1;
}

// 1 while the game waits for any key ("Press any key to continue", "Hit any key to
// return to system"), else 0: a tap on the picture is then that key.
EMSCRIPTEN_KEEPALIVE int quorvane_any_key_waited() {
  quorvane::host::WebHost* host = g_host.load();
  return host && host->any_key_waited() ? 1 : 0;
}

// The same, in answer to the page's notice of a change.
EMSCRIPTEN_KEEPALIVE int quorvane_take_line_entry() {
  quorvane::host::WebHost* host = g_host.load();
  if (!host || !host->TakeLineEntry()) return 0;
  return host->line_entry_number() ? 2 : 1;
}

// The page took a beep's notice, or the cursor arrows' hint's: the next notifies again.
EMSCRIPTEN_KEEPALIVE void quorvane_took_beep() {
  if (quorvane::host::WebHost* host = g_host.load()) host->TookBeep();
}

EMSCRIPTEN_KEEPALIVE void quorvane_took_cursor_arrows_ignored() {
  if (quorvane::host::WebHost* host = g_host.load()) host->TookCursorArrowsIgnored();
}

// The transcript lines since the last call, as TranscriptLine gives them ("0" or "1",
// the text, a line feed each); valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quorvane_take_transcript() {
  quorvane::host::WebHost* host = g_host.load();
  return host ? host->TakeTranscript() : "";
}

EMSCRIPTEN_KEEPALIVE void quorvane_release_keys() {
  if (quorvane::host::WebHost* host = g_host.load()) {
    host->keyboard().ReleaseAll();
    host->pads().ReleaseAll();
  }
}

// A game controller's state, read by the page from the Gamepad API: `pad` its index,
// `buttons` PadButton bits, the left stick's x and y from -32768 to 32767 (down is
// positive). Sends the keys of what changed; returns the controls held over all the
// pads (PadControl bits).
EMSCRIPTEN_KEEPALIVE int quorvane_pad(int pad, int buttons, int x, int y) {
  quorvane::host::WebHost* host = g_host.load();
  if (!host) return 0;
  quorvane::host::PadReading reading;
  reading.buttons = static_cast<uint32_t>(buttons);
  reading.x = x;
  reading.y = y;
  host->pads().Read(pad, reading);
  return static_cast<int>(host->pads().held());
}

// The controller is gone: what it held is let go.
EMSCRIPTEN_KEEPALIVE void quorvane_pad_gone(int pad) {
  if (quorvane::host::WebHost* host = g_host.load()) host->pads().Remove(pad);
}

EMSCRIPTEN_KEEPALIVE void quorvane_press_break() {
  if (quorvane::host::WebHost* host = g_host.load()) host->keyboard().PressBreak();
}

EMSCRIPTEN_KEEPALIVE void quorvane_press_pause() {
  if (quorvane::host::WebHost* host = g_host.load()) host->keyboard().PressPause();
}

// When the game last presented a change, in ms since the epoch (timeOrigin + now()).
EMSCRIPTEN_KEEPALIVE double quorvane_last_change_ms() {
  quorvane::host::WebHost* host = g_host.load();
  return host ? host->last_change_ms() : 0.0;
}

// The PC's 16 colours, 0xRRGGBB by colour number: the page draws with these.
EMSCRIPTEN_KEEPALIVE const uint32_t* quorvane_palette() {
  return quorvane::pc::kPalette;
}

// The beep every host plays: its pitch in hertz, and its length in ms.
EMSCRIPTEN_KEEPALIVE int quorvane_beep_hertz() {
  return quorvane::host::kBeepTone.hertz;
}
EMSCRIPTEN_KEEPALIVE int quorvane_beep_ms() {
  return quorvane::host::kBeepTone.milliseconds;
}

// The sound guide, the page's setting: each step of the bonus game then gives the page
// its cue. Any time; it holds for the next run too.
EMSCRIPTEN_KEEPALIVE void quorvane_set_sound_guide(int on) {
  quorvane::host::g_sound_guide.store(on != 0);
}

// The guide's cue as it stands (steps, active, turns, turn, ahead, then pitch, pulses and
// the two side levels as floats), in answer to the page's notice; valid until the next call.
EMSCRIPTEN_KEEPALIVE const void* quorvane_take_guide() {
  quorvane::host::WebHost* host = g_host.load();
  return host ? host->TakeGuide() : nullptr;
}

// The guide's sounds, as the desktop plays them: the side hum's and the click's pitch, the
// click's length in ms, and the levels of the tone, the hum and the click.
EMSCRIPTEN_KEEPALIVE const float* quorvane_guide_sounds() {
  namespace guide = quorvane::host::guide;
  static const float sounds[] = {
      static_cast<float>(guide::kSideHz),    static_cast<float>(guide::kClickHz),
      static_cast<float>(guide::kClickMs),   static_cast<float>(guide::kToneLevel),
      static_cast<float>(guide::kSideLevel), static_cast<float>(guide::kClickLevel)};
  return sounds;
}

// The pitch that says `ahead` free steps lie straight on: what a listener goes by.
EMSCRIPTEN_KEEPALIVE double quorvane_guide_pitch(int ahead) {
  return quorvane::host::GuidePitch(ahead);
}

// The frame as it stands, with the rows changed since the last call. `watching`: 1
// while the page takes one at each animation frame (the game then sends no notice),
// 0 when it stops (the next frame notifies it).
EMSCRIPTEN_KEEPALIVE const void* quorvane_take_frame(int watching) {
  quorvane::host::WebHost* host = g_host.load();
  return host ? host->TakeFrame(watching != 0) : nullptr;
}

}  // extern "C"
