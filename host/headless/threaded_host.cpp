/*
 * Plays scripted keys into the attached sink from a second thread while the game thread sleeps on
 * a condition variable against the steady clock. The two sides meet in the atomic sink pointer and
 * in woken_, which the mutex guards along with the output text.
 */
#include "host/headless/threaded_host.h"

#include <chrono>

#include "host/headless/headless_host.h"

namespace quorvane::host {

ThreadedHost::~ThreadedHost() {
  JoinKeys();
}

void ThreadedHost::PlayKeys(std::vector<ScriptedKey> keys) {
  JoinKeys();
  // The old thread must be joined first, since assigning over a joinable std::thread terminates
  // the process. Delays add up: two keys of 5 ms each arrive no sooner than 5 and 10 ms.
  keyboard_ = std::thread([this, keys = std::move(keys)] {
    for (const ScriptedKey& k : keys) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(k.after_ns));
      if (KeyboardSink* sink = sink_.load()) sink->OnKey(k.key);
    }
  });
}

void ThreadedHost::JoinKeys() {
  if (keyboard_.joinable()) keyboard_.join();
}

void ThreadedHost::Quit() {
  if (KeyboardSink* sink = sink_.load()) sink->OnQuit();
}

std::string ThreadedHost::output() {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

void ThreadedHost::Present(const uint8_t*, int, int, int, int) {
  released_.store(false);  // a frame after ReleaseDisplay takes the display again
}

uint64_t ThreadedHost::MonotonicNanos() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

TimeOfDay ThreadedHost::LocalTime() {
  return TimeOfDayFromHundredths(MonotonicNanos() / 10'000'000ULL);
}

void ThreadedHost::WaitUntil(uint64_t deadline_ns, bool) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (deadline_ns == kNoDeadline) {
    woken_cv_.wait(lock, [this] { return woken_; });
  } else {
    const auto now = MonotonicNanos();
    if (deadline_ns > now) {
      woken_cv_.wait_for(lock, std::chrono::nanoseconds(deadline_ns - now),
                         [this] { return woken_; });
    }
  }
  // Cleared on timeout too, so one Wake ends one wait.
  woken_ = false;
}

void ThreadedHost::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so it cannot slip between the waiter's check and its sleep.
    woken_ = true;
  }
  woken_cv_.notify_one();
}

void ThreadedHost::WriteOutput(std::string_view utf8) {
  std::lock_guard<std::mutex> lock(mutex_);
  output_.append(utf8);
}

}  // namespace quorvane::host
