// A headless host on the real clock whose keyboard side runs on a thread of its own,
// as the SDL host's does: for tests of the paths between the two threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"

namespace quorvane::host {

class ThreadedHost final : public Host {
 public:
  struct ScriptedKey {
    uint64_t after_ns;  // after the previous key (or the start of the script)
    PcKey key;
  };

  ThreadedHost() = default;
  ~ThreadedHost() override;

  // Plays the keys on the keyboard thread, in real time, starting now.
  void PlayKeys(std::vector<ScriptedKey> keys);
  // Waits for the keyboard thread to finish its script.
  void JoinKeys();
  // Ends the run from the keyboard thread's side, as a closed window does.
  void Quit();

  void SetOutputRedirected(bool on) { output_redirected_ = on; }
  std::string output();
  int beeps() const { return beeps_.load(); }
  bool released() const { return released_.load(); }

  void Attach(KeyboardSink* sink) override { sink_.store(sink); }
  void Present(const uint8_t* pixels, int width, int height, int first_row, int end_row) override;
  void ReleaseDisplay() override { released_.store(true); }
  uint64_t MonotonicNanos() override;
  TimeOfDay LocalTime() override;
  void WaitUntil(uint64_t deadline_ns, bool watch_input) override;
  void Wake() override;
  void Beep() override { beeps_.fetch_add(1); }
  bool InputRedirected() override { return false; }
  bool OutputRedirected() override { return output_redirected_; }
  long ReadInput(uint8_t*, size_t) override { return 0; }
  void WriteOutput(std::string_view utf8) override;
  void TranscriptLine(std::string_view, bool) override {}
  void LineEntryActive(bool, bool) override {}

 private:
  std::atomic<KeyboardSink*> sink_{nullptr};
  std::thread keyboard_;
  std::mutex mutex_;
  std::condition_variable woken_cv_;
  bool woken_ = false;  // guarded by mutex_
  std::string output_;  // guarded by mutex_
  bool output_redirected_ = false;
  std::atomic<int> beeps_{0};
  std::atomic<bool> released_{false};
};

}  // namespace quorvane::host
