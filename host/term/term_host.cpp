// The terminal host on a POSIX system.
#include "host/term/term_host.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>  // the terminal's size: not POSIX, but on every Unix
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "host/desktop_io.h"
#include "host/quit_signals.h"
#include "host/term/term_keys.h"
#include "host/term/term_screen.h"

namespace quorvane::host::term {
namespace {

constexpr uint64_t kMs = 1000000;
// At most this often a new picture is written: the trail's steps come faster.
constexpr uint64_t kFrameInterval = 33 * kMs;
constexpr uint64_t kSixelFrameInterval = 50 * kMs;
// A lone Escape is the Escape key once nothing follows it for this long.
constexpr int kEscapeWaitMs = 30;
// How long the terminal has to answer its queries at the start.
constexpr uint64_t kQueryWait = 1000 * kMs;

// Leaves everything the game changed in the terminal: the kitty protocol's flags (when
// pushed), attributes, line wrap, the cursor, the alternate screen and the window title.
constexpr char kLeaveKitty[] = "\x1b[<u";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[23;0t";
constexpr char kTakeScreen[] = "\x1b[22;0t\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";

// What the crash handlers put back: set before any thread starts, read only by them.
struct termios g_saved_modes;
bool g_modes_saved = false;
int g_input_flags = -1;  // standard input's file flags as found
std::atomic<bool> g_kitty_pushed{false};
std::atomic<bool> g_screen_taken{false};

void WriteAll(const char* bytes, size_t n) {
  while (n > 0) {
    const ssize_t put = write(1, bytes, n);
    if (put > 0) {
      bytes += put;
      n -= static_cast<size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno == EAGAIN) {
      struct pollfd fd = {1, POLLOUT, 0};
      if (poll(&fd, 1, 1000) <= 0) return;
    } else {
      return;  // the terminal is gone
    }
  }
}

// Async-signal-safe: only write, tcsetattr and fcntl.
void PutTerminalBack() {
  if (g_kitty_pushed.load()) WriteAll(kLeaveKitty, sizeof kLeaveKitty - 1);
  if (g_screen_taken.load()) WriteAll(kLeaveScreen, sizeof kLeaveScreen - 1);
  if (g_modes_saved) tcsetattr(0, TCSANOW, &g_saved_modes);
  if (g_input_flags != -1) fcntl(0, F_SETFL, g_input_flags);
}

// A crash puts the terminal back before the process dies as it would have: the
// handler is gone once it ran, and the signal, raised again, ends it on return.
extern "C" void OnCrash(int signal_number) {
  PutTerminalBack();
  raise(signal_number);
}

void HookCrashes() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnCrash;
  action.sa_flags = static_cast<int>(SA_RESETHAND);  // then the default: the crash goes on
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    sigaction(signal_number, &action, nullptr);
  }
}

bool TerminalSize(int* columns, int* rows) {
  struct winsize size;
  if (ioctl(1, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  *columns = size.ws_col;
  *rows = size.ws_row;
  return true;
}

ColourDepth DepthFromEnvironment() {
  const char* colorterm = std::getenv("COLORTERM");
  if (colorterm &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return ColourDepth::kTrueColour;
  }
  const char* term = std::getenv("TERM");
  if (term && std::strstr(term, "256color")) return ColourDepth::k256;
  if (term && (std::strstr(term, "kitty") || std::strstr(term, "direct"))) {
    return ColourDepth::kTrueColour;
  }
  return ColourDepth::k16;
}

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

class TermHost final : public Host {
 public:
  explicit TermHost(const TermOptions& options)
      : options_(options), renderer_(DepthFromEnvironment()) {}

  bool Ready(std::string* error);
  // Before Run: the guide's sound, and a line to show under the picture where the
  // terminal has a row to spare.
  void SetGuide(std::unique_ptr<GuideSound> guide) { guide_ = std::move(guide); }
  void SetNotice(std::string_view line) { renderer_.SetNotice(std::string(line)); }
  int Run(const std::function<void(Host&)>& game);

  // The watcher's thread.
  void OnQuitSignal() {
    RequestQuit();
    WakeLoop();
  }
  void OnResize() {
    resized_.store(true);
    WakeLoop();
  }

  // Host contract.
  void Attach(KeyboardSink* sink) override {
    sink_.store(sink);
    if (quit_requested_.load()) DeliverQuit();
  }
  void Present(const uint8_t* pixels, int width, int height, int first_row, int end_row) override;
  void PresentText(const TextScreen& screen) override;
  void ReleaseDisplay() override;
  uint64_t MonotonicNanos() override;
  TimeOfDay LocalTime() override { return LocalTimeOfDay(); }
  void WaitUntil(uint64_t deadline_ns, bool watch_input) override;
  void Wake() override { waiter_.Wake(); }
  void Beep() override {
    beep_requested_.store(true);
    WakeLoop();
  }
  bool InputRedirected() override { return false; }
  bool OutputRedirected() override { return false; }
  long ReadInput(uint8_t*, size_t) override { return 0; }
  void WriteOutput(std::string_view) override {}
  void TranscriptLine(std::string_view, bool) override {}
  void LineEntryActive(bool, bool) override {}
  void PauseChanged(bool paused) override {
    if (paused && guide_ && guide_->Silence()) guide_wanted_.store(true);
    paused_.store(paused);
    title_changed_.store(true);
    WakeLoop();
  }
  // The sound guide, as on the desktop: each step's cue from what lies around the head;
  // the pause and the end of the bonus game silence it.
  void TrailStep(const TrailHead& head, const uint8_t* pixels, int width, int height) override {
    if (!guide_) return;
    if (guide_->Cue(guide_steps_.Step(head, pixels, width, height))) WakeForGuide();
  }
  void TrailEnded() override {
    if (!guide_) return;
    guide_steps_.Reset();
    if (guide_->Silence()) WakeForGuide();
  }

 private:
  void DeliverQuit() {
    KeyboardSink* sink = sink_.load();
    if (!sink || quit_delivered_.exchange(true)) return;
    sink->OnQuit();
    waiter_.Wake();
  }
  void RequestQuit() {
    quit_requested_.store(true);
    DeliverQuit();
  }
  // Any thread: the loop looks at what changed.
  void WakeLoop() {
    if (loop_woken_.exchange(true)) return;
    const char one = 1;
    ssize_t ignored = write(wake_write_, &one, 1);
    (void)ignored;
  }
  void WakeForGuide() {
    guide_wanted_.store(true);
    WakeLoop();
  }
  void DeliverKey(const PhysicalKey& key);
  void Write(const std::string& bytes) {
    if (!terminal_gone_) WriteAll(bytes.data(), bytes.size());
  }
  // The loop's steps.
  void Query();
  void TakeInput(bool at_end_of_wait);
  void UpdateSize();
  void Draw(uint64_t now);
  // A sixel picture is the whole screen: fewer of them a second.
  uint64_t FrameInterval() const { return sixel_ ? kSixelFrameInterval : kFrameInterval; }
  bool DrawWaits();
  void SetHeld(bool held);
  void LeaveScreen();

  TermOptions options_;
  Renderer renderer_;
  KeyParser parser_;
  Waiter waiter_;
  int wake_read_ = -1, wake_write_ = -1;
  std::atomic<bool> loop_woken_{false};
  std::atomic<bool> frame_wake_wanted_{true};  // the loop sleeps with no frame to draw

  std::atomic<KeyboardSink*> sink_{nullptr};
  std::atomic<bool> quit_requested_{false};
  std::atomic<bool> quit_delivered_{false};
  std::atomic<bool> resized_{false};
  std::atomic<bool> beep_requested_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> title_changed_{false};
  std::atomic<bool> guide_wanted_{false};  // the guide's device may need to run or pause

  // Opened before the game thread starts, closed after it ends; Update on the loop.
  std::unique_ptr<GuideSound> guide_;
  SoundGuide guide_steps_;  // game thread

  // The game thread's latest screen, under screen_mutex_; the loop copies it out.
  std::mutex screen_mutex_;
  ScreenCopy latest_;
  bool screen_changed_ = false;
  bool release_requested_ = false;

  // The game's clock stands still while the terminal is too small: held_since_ is when
  // it stopped (0 when it runs), offset_ how long it stood in all.
  std::mutex clock_mutex_;
  uint64_t held_since_ = 0;
  uint64_t offset_ = 0;
  std::atomic<bool> held_{false};

  // The loop's own.
  ScreenCopy shown_;
  bool screen_taken_ = false;
  bool released_ = false;  // the display was given back; a new frame takes it again
  bool kitty_ = false;
  bool sixel_ = false;        // pictures as sixel graphics
  bool sixel_fresh_ = false;  // the screen was cleared for them since its size changed
  bool terminal_gone_ = false;
  uint64_t last_draw_ = 0;
  bool draw_due_ = false;
  int columns_ = 80, rows_ = 24;
  std::vector<PhysicalKey> held_keys_;  // typed while the terminal is too small
  std::vector<TermEvent> events_;

  std::mutex game_mutex_;
  bool game_done_ = false;
  int game_status_ = 0;
};

bool TermHost::Ready(std::string* error) {
  if (!waiter_.ok()) {
    *error = waiter_.error();
    return false;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  for (int fd : fds) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  wake_read_ = fds[0];
  wake_write_ = fds[1];
  return true;
}

void TermHost::Present(const uint8_t* pixels, int width, int height, int first_row, int end_row) {
  if (width <= 0 || height <= 0 || width > kLargestFrameSide || height > kLargestFrameSide) return;
  {
    std::lock_guard<std::mutex> lock(screen_mutex_);
    const size_t size = static_cast<size_t>(width) * height;
    if (latest_.width != width || latest_.height != height || latest_.pixels.size() != size) {
      latest_.width = width;
      latest_.height = height;
      latest_.pixels.assign(pixels, pixels + size);
    } else {
      first_row = first_row < 0 ? 0 : first_row;
      end_row = end_row > height ? height : end_row;
      if (end_row > first_row) {
        std::memcpy(latest_.pixels.data() + static_cast<size_t>(first_row) * width,
                    pixels + static_cast<size_t>(first_row) * width,
                    static_cast<size_t>(end_row - first_row) * width);
      }
    }
    screen_changed_ = true;
    release_requested_ = false;
  }
}

void TermHost::PresentText(const TextScreen& screen) {
  {
    std::lock_guard<std::mutex> lock(screen_mutex_);
    const size_t cells = static_cast<size_t>(screen.columns) * screen.rows;
    latest_.columns = screen.columns;
    latest_.rows = screen.rows;
    latest_.characters.assign(screen.characters, screen.characters + cells);
    latest_.colours.assign(screen.colours, screen.colours + cells);
    latest_.graphics.assign(screen.graphics, screen.graphics + cells);
    latest_.cursor_row = screen.cursor_row;
    latest_.cursor_column = screen.cursor_column;
    latest_.cursor_insert = screen.cursor_insert;
    screen_changed_ = true;
  }
  // The loop sleeps until the next frame's time anyway when it has one to draw.
  if (frame_wake_wanted_.exchange(false)) WakeLoop();
}

void TermHost::ReleaseDisplay() {
  {
    std::lock_guard<std::mutex> lock(screen_mutex_);
    release_requested_ = true;
  }
  WakeLoop();
}

uint64_t TermHost::MonotonicNanos() {
  std::lock_guard<std::mutex> lock(clock_mutex_);
  const uint64_t now = held_since_ != 0 ? held_since_ : host::MonotonicNanos();
  return now - offset_;
}

void TermHost::WaitUntil(uint64_t deadline_ns, bool watch_input) {
  if (held_.load()) {
    // The game waits for the terminal to grow: the loop wakes it then.
    waiter_.WaitUntil(kNoDeadline, false);
    return;
  }
  uint64_t real_deadline = deadline_ns;
  if (deadline_ns != kNoDeadline) {
    std::lock_guard<std::mutex> lock(clock_mutex_);
    real_deadline = deadline_ns + offset_;
  }
  waiter_.WaitUntil(real_deadline, watch_input);
}

void TermHost::SetHeld(bool held) {
  if (held == held_.load()) return;
  {
    std::lock_guard<std::mutex> lock(clock_mutex_);
    const uint64_t now = host::MonotonicNanos();
    if (held) {
      held_since_ = now;
    } else {
      offset_ += now - held_since_;
      held_since_ = 0;
    }
    held_.store(held);
  }
  if (!held) {
    // What was typed meanwhile reaches the game now, in order.
    std::vector<PhysicalKey> keys;
    keys.swap(held_keys_);
    for (const PhysicalKey& key : keys) DeliverKey(key);
  }
  waiter_.Wake();
}

void TermHost::DeliverKey(const PhysicalKey& key) {
  const PcKey pc = MapPcKey(key);
  if (held_.load()) {
    // The break key while the game waits for room ends it: nothing could show its report.
    if (pc.kind == PcKey::Kind::kBreak && pc.down) {
      RequestQuit();
      return;
    }
    held_keys_.push_back(key);
    return;
  }
  if (KeyboardSink* sink = sink_.load()) sink->OnKey(pc);
}

void TermHost::TakeInput(bool at_end_of_wait) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(0, buffer, sizeof buffer);
    if (got > 0) {
      parser_.Feed(std::string_view(buffer, static_cast<size_t>(got)), events_);
      if (static_cast<size_t>(got) < sizeof buffer) break;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // End of input or an error: the terminal went away (the SSH connection dropped).
    terminal_gone_ = true;
    RequestQuit();
    break;
  }
  if (at_end_of_wait && parser_.Pending()) parser_.Flush(events_);
  for (const TermEvent& event : events_) {
    if (event.kind == TermEvent::Kind::kKey) DeliverKey(event.key);
  }
  events_.clear();
}

// Asks the terminal whether it has the kitty keyboard protocol; the primary device
// attributes come after, from every terminal, and end the wait. Keys typed meanwhile
// are kept.
void TermHost::Query() {
  Write("\x1b[?u\x1b[c");
  const uint64_t until = host::MonotonicNanos() + kQueryWait;
  bool answered = false;
  std::vector<TermEvent> keys;
  char buffer[1024];
  while (!answered && !terminal_gone_) {
    const uint64_t now = host::MonotonicNanos();
    if (now >= until) break;
    struct pollfd fd = {0, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>((until - now) / kMs) + 1);
    if (ready <= 0) continue;
    const ssize_t got = read(0, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      terminal_gone_ = true;
      break;
    }
    parser_.Feed(std::string_view(buffer, static_cast<size_t>(got)), events_);
    for (const TermEvent& event : events_) {
      if (event.kind == TermEvent::Kind::kKittyFlags) {
        kitty_ = true;
      } else if (event.kind == TermEvent::Kind::kAttributes) {
        answered = true;
        sixel_ = options_.sixel && event.value == 1;
      } else {
        keys.push_back(event);
      }
    }
    events_.clear();
  }
  // The flags are pushed once the alternate screen is taken: a terminal keeps a stack of
  // them for each screen, and the main screen's must stay as it was.
  if (kitty_) parser_.SetKitty(true);
  for (const TermEvent& event : keys) held_keys_.push_back(event.key);
}

void TermHost::UpdateSize() {
  int columns = 0, rows = 0;
  if (TerminalSize(&columns, &rows)) {
    columns_ = columns;
    rows_ = rows;
  }
  renderer_.SetSize(columns_, rows_);
  draw_due_ = true;
  sixel_fresh_ = false;
}

void TermHost::LeaveScreen() {
  if (!screen_taken_) return;
  std::string bytes;
  if (kitty_) bytes += kLeaveKitty;
  bytes += kLeaveScreen;
  Write(bytes);
  screen_taken_ = false;
  g_screen_taken.store(false);
  g_kitty_pushed.store(false);
}

void TermHost::Draw(uint64_t now) {
  bool release = false;
  {
    std::lock_guard<std::mutex> lock(screen_mutex_);
    if (screen_changed_) {
      shown_ = latest_;  // the copy is the loop's; the game thread never waits long
      screen_changed_ = false;
      draw_due_ = true;
      released_ = false;
    }
    release = release_requested_;
    release_requested_ = false;
  }
  std::string out;
  if (draw_due_ && shown_.columns > 0 && !released_) {
    if (!screen_taken_) {
      out += kTakeScreen;
      if (kitty_) out += "\x1b[>" + std::to_string(kKittyFlags) + "u";
      screen_taken_ = true;
      g_screen_taken.store(true);
      g_kitty_pushed.store(kitty_);
      renderer_.Invalidate();
      title_changed_.store(true);
    }
    if (sixel_ && renderer_.Fits(shown_.columns, shown_.rows)) {
      if (!sixel_fresh_) out += "\x1b[0m\x1b[2J";
      sixel_fresh_ = true;
      out += "\x1b[H";
      out += SixelPicture(shown_);
      renderer_.Invalidate();  // the text picture is drawn over, should it come back
    } else {
      renderer_.Render(shown_, out);
      sixel_fresh_ = false;
    }
    draw_due_ = false;
    last_draw_ = now;
    SetHeld(!renderer_.Fits(shown_.columns, shown_.rows));
  }
  // The pause comes with no new picture: the title is written on its own.
  if (screen_taken_ && title_changed_.exchange(false)) {
    out += paused_.load() ? "\x1b]2;Quorvane (paused: any key goes on)\x07" : "\x1b]2;Quorvane\x07";
  }
  if (beep_requested_.exchange(false)) out += '\a';
  if (!out.empty()) Write(out);
  if (release) {
    SetHeld(false);
    LeaveScreen();
    released_ = true;
    draw_due_ = false;
  }
}

// Whether the loop has something to draw at the next frame's time.
bool TermHost::DrawWaits() {
  std::lock_guard<std::mutex> lock(screen_mutex_);
  return screen_changed_ || release_requested_ || (draw_due_ && shown_.columns > 0 && !released_) ||
         (screen_taken_ && title_changed_.load()) || beep_requested_.load();
}

int TermHost::Run(const std::function<void(Host&)>& game) {
  UpdateSize();
  Query();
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
      WakeLoop();
    });
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "quorvane: cannot start the game's thread: %s\n", e.what());
    return 1;
  }
  // Keys typed while the terminal answered reach the game once it listens.
  bool keys_kept = !held_keys_.empty();
  for (;;) {
    loop_woken_.store(false);  // before looking, so a later change wakes again
    {
      std::lock_guard<std::mutex> lock(game_mutex_);
      if (game_done_) break;
    }
    if (keys_kept && sink_.load() != nullptr) {
      std::vector<PhysicalKey> keys;
      keys.swap(held_keys_);
      for (const PhysicalKey& key : keys) DeliverKey(key);
      keys_kept = false;
    }
    if (resized_.exchange(false)) UpdateSize();
    const uint64_t now = host::MonotonicNanos();
    if (guide_ && (guide_wanted_.exchange(false) || now >= guide_->check_at_ns())) {
      guide_->Update(now);
    }
    if (now - last_draw_ >= FrameInterval()) Draw(now);
    // Sleeps until input, a wake, the next frame's time when one waits, or the end of
    // a lone Escape's wait.
    int timeout = -1;
    bool waits = DrawWaits();
    if (!waits) {
      frame_wake_wanted_.store(true);
      waits = DrawWaits();  // a frame that came meanwhile may not have woken it
    }
    if (waits) {
      const uint64_t next = last_draw_ + FrameInterval();
      const uint64_t after = host::MonotonicNanos();
      timeout = next > after ? static_cast<int>((next - after + kMs - 1) / kMs) : 0;
    }
    if (parser_.Pending() && (timeout < 0 || timeout > kEscapeWaitMs)) timeout = kEscapeWaitMs;
    // A fading guide is looked at again to pause its device once it is quiet.
    if (guide_ && guide_->check_at_ns() != kNoDeadline) {
      const uint64_t at = guide_->check_at_ns();
      const uint64_t after = host::MonotonicNanos();
      const int guide_timeout = at > after ? static_cast<int>((at - after + kMs - 1) / kMs) : 0;
      if (timeout < 0 || guide_timeout < timeout) timeout = guide_timeout;
    }
    struct pollfd fds[2] = {{wake_read_, POLLIN, 0}, {0, POLLIN, 0}};
    const int ready = poll(fds, terminal_gone_ ? 1 : 2, timeout);
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      char drained[64];
      while (read(wake_read_, drained, sizeof drained) > 0) {
      }
    }
    if (!terminal_gone_ && ready > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      TakeInput(false);
    } else if (ready == 0 && parser_.Pending()) {
      TakeInput(true);
    }
    if (!terminal_gone_ && ready > 0 && (fds[1].revents & POLLNVAL)) {
      terminal_gone_ = true;
      RequestQuit();
    }
  }
  game_thread.join();
  guide_.reset();  // its sound ends with the game
  // Whatever the game drew last reaches the terminal before it is given back.
  Draw(host::MonotonicNanos());
  LeaveScreen();
  std::lock_guard<std::mutex> lock(game_mutex_);
  return game_status_;
}

}  // namespace

bool StandardStreamsAreTerminal() {
  return isatty(0) == 1 && isatty(1) == 1;
}

bool PlaysInTerminalByItself() {
  return !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("SDL_VIDEODRIVER") &&
         StandardStreamsAreTerminal();
}

int RunInTerminal(const std::function<void(Host&)>& game, const TermOptions& options) {
  PrepareStandardStreams();
  if (!StandardStreamsAreTerminal()) {
    std::fprintf(stderr, "quorvane: --terminal needs standard input and output to be a terminal\n");
    return 2;
  }
  // Before any thread starts: the signals go to the watcher alone.
  QuitRequests quit_requests(true);
  TermHost host(options);
  std::string error;
  if (!host.Ready(&error)) {
    std::fprintf(stderr, "quorvane: cannot start: %s\n", error.c_str());
    return 1;
  }
  // The guide sounds on this machine. Its lines are written before the terminal is taken,
  // where the player reads them and finds them again after the game.
  if (options.open_guide) {
    std::unique_ptr<GuideSound> guide = options.open_guide(&error);
    if (!guide) {
      std::fprintf(stderr,
                   "quorvane: the sound guide has no sound device (%s); the game plays "
                   "without it\n",
                   error.c_str());
    } else {
      const std::string_view elsewhere = SoundGuideElsewhereNotice();
      if (!elsewhere.empty()) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(elsewhere.size()), elsewhere.data());
        // The alternate screen hides it: it stays in sight under the picture there.
        host.SetNotice(elsewhere);
      }
      host.SetGuide(std::move(guide));
    }
  }
  if (tcgetattr(0, &g_saved_modes) != 0) {
    std::fprintf(stderr, "quorvane: cannot read the terminal's settings: %s\n",
                 std::strerror(errno));
    return 1;
  }
  g_modes_saved = true;
  HookCrashes();
  struct termios raw = g_saved_modes;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSANOW, &raw) != 0) {
    std::fprintf(stderr, "quorvane: cannot set the terminal up: %s\n", std::strerror(errno));
    return 1;
  }
  // Reads never block the loop; the flag is the open file's, put back at the end.
  g_input_flags = fcntl(0, F_GETFL);
  if (g_input_flags != -1) fcntl(0, F_SETFL, g_input_flags | O_NONBLOCK);
  if (!quit_requests.Start([&host] { host.OnQuitSignal(); }, [&host] { host.OnResize(); })) {
    PutTerminalBack();
    std::fprintf(stderr, "quorvane: cannot start: no thread for the quit signals\n");
    return 1;
  }
  const int status = host.Run(game);
  quit_requests.Stop();
  PutTerminalBack();
  return status;
}

}  // namespace quorvane::host::term
