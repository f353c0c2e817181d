// From a key going down to the game acting on it: the game thread waits in Pause, in
// the briefing's WaitForKey, or in the light trail's step (a keypad arrow's handler runs
// inside the step's sleep), another thread makes a key go down, and each iteration's
// time runs from that key-down to the game thread's return from its wait (or the
// handler's start). The trail's pace, in steps a second, is measured on the same host.
//
// Two paths: the console alone (the keyboard side called from a thread, as a host's
// keyboard thread does), and the whole SDL host (key events pushed into the window's
// event queue, which its main loop turns into the keyboard side's calls). The SDL cases
// need a display: run it under a virtual one, e.g. bench/measure-all.sh.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/events.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "host/desktop_io.h"
#include "host/sdl/sdl_host.h"

namespace {

using namespace quorvane;

constexpr int kIterations = 2000;
// How long the key waits after the game is told it comes: long enough for the game
// thread to be asleep in its wait, as it is when a player presses a key.
constexpr auto kSettle = std::chrono::microseconds(500);

// A host of the console alone: real clock and sleeps, nothing shown, no redirection.
class BareHost final : public host::Host {
 public:
  host::KeyboardSink* sink() const { return sink_.load(); }
  void Attach(host::KeyboardSink* sink) override { sink_.store(sink); }
  void Present(const uint8_t*, int, int, int, int) override {}
  void ReleaseDisplay() override {}
  uint64_t MonotonicNanos() override { return host::MonotonicNanos(); }
  host::TimeOfDay LocalTime() override { return host::LocalTimeOfDay(); }
  void WaitUntil(uint64_t deadline_ns, bool watch_input) override {
    waiter_.WaitUntil(deadline_ns, watch_input);
  }
  void Wake() override { waiter_.Wake(); }
  void Beep() override {}
  bool InputRedirected() override { return false; }
  bool OutputRedirected() override { return false; }
  long ReadInput(uint8_t*, size_t) override { return 0; }
  void WriteOutput(std::string_view) override {}
  void TranscriptLine(std::string_view, bool) override {}
  void LineEntryActive(bool) override {}

 private:
  std::atomic<host::KeyboardSink*> sink_{nullptr};
  host::Waiter waiter_;
};

// A thread that makes one key go down each time it is armed, and notes when.
class Injector {
 public:
  explicit Injector(std::function<void()> key_down)
      : key_down_(std::move(key_down)), thread_([this] { Loop(); }) {}
  ~Injector() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }
  // Game thread: a key goes down shortly.
  void Arm() {
    injected_at_.store(0);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      armed_ = true;
    }
    cv_.notify_one();
  }
  // The monotonic time just before the key went down; 0 if it has not yet.
  uint64_t injected_at() const { return injected_at_.load(); }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [this] { return armed_ || stop_; });
      if (stop_) return;
      armed_ = false;
      lock.unlock();
      std::this_thread::sleep_for(kSettle);
      injected_at_.store(host::MonotonicNanos());
      key_down_();
      lock.lock();
    }
  }

  std::function<void()> key_down_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool armed_ = false;
  bool stop_ = false;
  std::atomic<uint64_t> injected_at_{0};
  std::thread thread_;
};

enum class Wait { kPause, kWaitForKey, kTrailStep };

// The light trail's steps as the game makes them: 9000 counts, each an EventPoint and
// a Count of the pacer. The keypad's Up handler notes when it ran.
constexpr int kDelayCounts = 9000;
std::atomic<uint64_t> g_turned_at{0};
void NoteTurn() {
  g_turned_at.store(host::MonotonicNanos());
}
void TrailStep(console::StepPacer& pacer) {
  for (float count = 1; count <= kDelayCounts; count = count + 1) {
    console::EventPoint();
    pacer.Count(count);
  }
}
void StartTrail() {
  console::SetScreenMode(console::kPlayMode);
  console::EnableArrowKey(console::kArrowUp);
  console::OnArrowKey(console::kArrowUp, NoteTurn);
}

// Runs the iterations on the game thread with the console started on `host`.
void Measure(benchmark::State& state, host::Host& host, Wait wait,
             const std::function<void()>& key_down) {
  console::StartConsole(host);
  std::vector<double> micros;
  micros.reserve(kIterations);
  if (wait == Wait::kTrailStep) StartTrail();
  console::StepPacer pacer(100, kDelayCounts);
  {
    Injector injector(key_down);
    for (auto _ : state) {
      while (!console::KeyPoll().empty()) {
      }
      g_turned_at.store(0);
      injector.Arm();
      uint64_t done;
      if (wait == Wait::kPause) {
        console::Pause(10);
        done = host::MonotonicNanos();
      } else if (wait == Wait::kWaitForKey) {
        console::WaitForKey();
        done = host::MonotonicNanos();
      } else {
        while (g_turned_at.load() == 0) TrailStep(pacer);
        done = g_turned_at.load();
      }
      const uint64_t at = injector.injected_at();
      if (at == 0) {
        state.SkipWithError("the wait ended before the key went down");
        break;
      }
      const double seconds = static_cast<double>(done - at) * 1e-9;
      state.SetIterationTime(seconds);
      micros.push_back(seconds * 1e6);
    }
  }
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  auto at = [&micros](double share) {
    return micros[std::min(micros.size() - 1, static_cast<size_t>(share * micros.size()))];
  };
  state.counters["p50_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = micros.back();
  state.SetLabel("target: p99 within 1000 us");
}

// The trail's pace over 300 steps with no key pressed.
void MeasurePace(benchmark::State& state, host::Host& host) {
  console::StartConsole(host);
  StartTrail();
  for (auto _ : state) {
    console::StepPacer pacer(100, kDelayCounts);
    const uint64_t start = host::MonotonicNanos();
    for (int step = 0; step < 300; ++step) TrailStep(pacer);
    const double seconds = static_cast<double>(host::MonotonicNanos() - start) * 1e-9;
    state.SetIterationTime(seconds);
    state.counters["steps_per_second"] = 300 / seconds;
  }
  state.SetLabel("target: 100 steps a second");
}

// The keyboard side as a host's keyboard thread calls it: one key-down of the letter A.
void BareKeyDown(BareHost& host) {
  host::PcKey key;
  key.scan = 0x1E;
  key.character = 'a';
  key.keycode = 0x1E;
  host.sink()->OnKey(key);
  key.down = false;
  host.sink()->OnKey(key);
}

// The keypad's 8 as a host's keyboard thread hands it on.
void BareKeypadUp(BareHost& host) {
  host::PcKey key;
  key.scan = 0x48;
  key.keycode = 0x48;
  host.sink()->OnKey(key);
  key.down = false;
  host.sink()->OnKey(key);
}

// A key going down or up in the window, as SDL's X11 driver reports it.
SDL_Event SdlKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym) {
  SDL_Event event;
  SDL_zero(event);
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  return event;
}

// The letter A typed in the window: key-down, its text and key-up, queued together so
// that the main loop takes them in one pump.
void SdlKeyDown() {
  SDL_Event events[3] = {
      SdlKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a), {}, SdlKey(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a)};
  events[1].type = SDL_TEXTINPUT;
  events[1].text.text[0] = 'a';
  SDL_PeepEvents(events, 3, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// The keypad's 8 (Up in the trail) pressed in the window.
void SdlKeypadUp() {
  SDL_Event events[2] = {SdlKey(SDL_KEYDOWN, SDL_SCANCODE_KP_8, SDLK_KP_8),
                         SdlKey(SDL_KEYUP, SDL_SCANCODE_KP_8, SDLK_KP_8)};
  SDL_PeepEvents(events, 2, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void Register(const std::string& name, std::function<void(benchmark::State&)> body) {
  benchmark::RegisterBenchmark(name.c_str(), std::move(body))
      ->Iterations(kIterations)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  return host::RunWithSdl([](host::Host& sdl_host) {
    BareHost bare_host;
    // The console alone first: the SDL host keeps the sink of the last start.
    Register("KeyDownToPauseEnd/console", [&bare_host](benchmark::State& state) {
      Measure(state, bare_host, Wait::kPause, [&bare_host] { BareKeyDown(bare_host); });
    });
    Register("KeyDownToWaitForKeyEnd/console", [&bare_host](benchmark::State& state) {
      Measure(state, bare_host, Wait::kWaitForKey, [&bare_host] { BareKeyDown(bare_host); });
    });
    Register("KeyDownToTrailTurn/console", [&bare_host](benchmark::State& state) {
      Measure(state, bare_host, Wait::kTrailStep, [&bare_host] { BareKeypadUp(bare_host); });
    });
    Register("KeyDownToPauseEnd/sdl", [&sdl_host](benchmark::State& state) {
      Measure(state, sdl_host, Wait::kPause, SdlKeyDown);
    });
    Register("KeyDownToWaitForKeyEnd/sdl", [&sdl_host](benchmark::State& state) {
      Measure(state, sdl_host, Wait::kWaitForKey, SdlKeyDown);
    });
    // The trail last: once its arrow is enabled it stays so.
    Register("KeyDownToTrailTurn/sdl", [&sdl_host](benchmark::State& state) {
      Measure(state, sdl_host, Wait::kTrailStep, SdlKeypadUp);
    });
    benchmark::RegisterBenchmark(
        "TrailPace/sdl", [&sdl_host](benchmark::State& state) { MeasurePace(state, sdl_host); })
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    try {
      benchmark::RunSpecifiedBenchmarks();
    } catch (const console::ProgramEnded&) {
      // The window was closed or a signal came: the figures so far are printed.
    }
    benchmark::Shutdown();
  });
}
