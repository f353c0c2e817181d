// The game thread's time in Present while the window changes size and toggles between
// full screen and a window (each change makes the display compose the whole picture
// at the new size), beside a reference: the same hand-off of a changed row through a
// bare std::mutex between two threads, where the other thread only ever copies a row
// under it. Both print the calls' median, p99, p99.9 and maximum and how often the lock
// was found held; for the host, also how often that was while the picture was composed.
//   present_waits [SECONDS]   (default 10; needs a display: see present_waits.sh)
// A driver thread resizes the window (xdotool windowsize) every 100 ms and sends
// Alt+Enter (xdotool key) every 700 ms; the game thread changes one row of the 640x480
// frame each millisecond, all of it every 250th step (a screen cleared four times a second,
// far more often than the game clears it), and presents it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/desktop_io.h"
#include "host/sdl/sdl_host.h"

namespace {

using namespace quorvane;

constexpr int kWidth = 640, kHeight = 480;

struct Figures {
  std::vector<uint64_t> waits_ns;
  uint64_t contended = 0;
  uint64_t contended_while_composing = 0;
};

double Percentile(std::vector<uint64_t> sorted, double p) {
  if (sorted.empty()) return 0;
  std::sort(sorted.begin(), sorted.end());
  const size_t at = std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()));
  return sorted[at] / 1000.0;
}

void Print(const char* what, const Figures& f, bool composing) {
  const std::vector<uint64_t>& w = f.waits_ns;
  const uint64_t max = w.empty() ? 0 : *std::max_element(w.begin(), w.end());
  std::printf("| %s | %zu | %.1f | %.1f | %.1f | %.1f | %llu | %s |\n", what, w.size(),
              Percentile(w, 0.5), Percentile(w, 0.99), Percentile(w, 0.999), max / 1000.0,
              static_cast<unsigned long long>(f.contended),
              composing ? std::to_string(f.contended_while_composing).c_str() : "-");
}

// The frame's step: one row changed, or every row.
void Step(std::vector<uint8_t>& frame, int step, int* first, int* end) {
  if (step % 250 == 0) {
    std::fill(frame.begin(), frame.end(), static_cast<uint8_t>(step / 250 % 16));
    *first = 0, *end = kHeight;
    return;
  }
  const int row = step % kHeight;
  uint8_t* p = frame.data() + static_cast<size_t>(row) * kWidth;
  for (int x = 0; x < kWidth; ++x) p[x] = static_cast<uint8_t>((p[x] + 1 + x / 8) % 16);
  *first = row, *end = row + 1;
}

// The reference: the game's side copies its changed rows into a shared frame under a
// bare mutex; the other thread takes the changed rows out under it every millisecond.
Figures Reference(double seconds) {
  std::mutex mutex;
  std::vector<uint8_t> shared(kWidth * kHeight), shown(kWidth * kHeight);
  int dirty_first = 0, dirty_end = 0;
  std::atomic<bool> done{false};
  Figures f;
  std::thread other([&] {
    while (!done.load()) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        const size_t from = static_cast<size_t>(dirty_first) * kWidth;
        std::memcpy(shown.data() + from, shared.data() + from,
                    static_cast<size_t>(dirty_end - dirty_first) * kWidth);
        dirty_first = dirty_end = 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<uint8_t> frame(kWidth * kHeight);
  const uint64_t end_at = host::MonotonicNanos() + static_cast<uint64_t>(seconds * 1e9);
  for (int step = 0; host::MonotonicNanos() < end_at; ++step) {
    int first, end;
    Step(frame, step, &first, &end);
    const uint64_t start = host::MonotonicNanos();
    {
      std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
      if (!lock.owns_lock()) {
        ++f.contended;
        lock.lock();
      }
      const size_t from = static_cast<size_t>(first) * kWidth;
      std::memcpy(shared.data() + from, frame.data() + from,
                  static_cast<size_t>(end - first) * kWidth);
      dirty_first = dirty_end == 0 ? first : std::min(dirty_first, first);
      dirty_end = std::max(dirty_end, end);
    }
    f.waits_ns.push_back(host::MonotonicNanos() - start);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  done.store(true);
  other.join();
  return f;
}

// Resizes the game's window and toggles full screen until told to stop.
void Drive(const std::atomic<bool>& done, int* resizes, int* toggles) {
  const char* sizes[] = {"1000 750", "1500 900", "700 500", "1913 1077", "1280 960", "3000 2000"};
  int i = 0;
  auto next_toggle = std::chrono::steady_clock::now();
  while (!done.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string resize = "xdotool search --name '^Quorvane$' windowsize %@ ";
    resize += sizes[i++ % 6];
    resize += " >/dev/null 2>&1";
    if (std::system(resize.c_str()) == 0) ++*resizes;
    if (std::chrono::steady_clock::now() >= next_toggle) {
      next_toggle += std::chrono::milliseconds(700);
      if (std::system("xdotool search --name '^Quorvane$' windowfocus %1 key alt+Return "
                      ">/dev/null 2>&1") == 0) {
        ++*toggles;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  const Figures reference = Reference(seconds);

  Figures game;
  host::PresentLockStats stats;
  host::SdlOptions options;
  options.present_lock_stats = &stats;
  int resizes = 0, toggles = 0;
  const int status = host::RunWithSdl(
      [&](host::Host& h) {
        std::vector<uint8_t> frame(kWidth * kHeight);
        h.Present(frame.data(), kWidth, kHeight, 0, kHeight);
        // The window first settles on the screen.
        h.WaitUntil(h.MonotonicNanos() + 500'000'000, false);
        std::atomic<bool> done{false};
        std::thread driver(Drive, std::cref(done), &resizes, &toggles);
        const uint64_t end_at = h.MonotonicNanos() + static_cast<uint64_t>(seconds * 1e9);
        for (int step = 1; h.MonotonicNanos() < end_at; ++step) {
          int first, end;
          Step(frame, step, &first, &end);
          const uint64_t start = h.MonotonicNanos();
          h.Present(frame.data(), kWidth, kHeight, first, end);
          game.waits_ns.push_back(h.MonotonicNanos() - start);
          h.WaitUntil(h.MonotonicNanos() + 1'000'000, false);
        }
        done.store(true);
        driver.join();
      },
      options);
  if (status != 0) return status;
  game.contended = stats.contended;
  game.contended_while_composing = stats.contended_while_composing;
  std::printf(
      "| In %.0f s | calls | median µs | p99 µs | p99.9 µs | max µs | lock found held | "
      "of those, while composing |\n|---|---|---|---|---|---|---|---|\n",
      seconds);
  Print("Present, SDL host", game, true);
  Print("Reference: a bare mutex hand-off", reference, false);
  std::printf("(%d resizes, %d full-screen toggles; %llu frames taken)\n", resizes, toggles,
              static_cast<unsigned long long>(stats.takes));
  return 0;
}
