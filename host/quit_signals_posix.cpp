// Quit requests on a POSIX system: the signals are blocked in every thread and taken by
// one thread that sleeps in sigwait. POSIX calls only.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "host/quit_signals.h"

namespace quorvane::host {
namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t WatchedSignals(bool watch_resize) {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kQuitSignals) sigaddset(&set, signal_number);
  if (watch_resize) sigaddset(&set, SIGWINCH);
  return set;
}

// Only while the mask is being put back at the end: a quit signal still pending then
// is simply dropped, as the run is over.
extern "C" void IgnoreLateSignal(int) {}

}  // namespace

struct QuitRequests::Watcher {
  bool watch_resize = false;
  sigset_t old_mask;
  std::function<void()> on_quit;
  std::function<void()> on_resize;
  std::atomic<bool> stopping{false};
  std::thread thread;
};

QuitRequests::QuitRequests(bool watch_resize) : watcher_(std::make_unique<Watcher>()) {
  watcher_->watch_resize = watch_resize;
  // Blocked in the calling thread, and so in every thread it starts later.
  const sigset_t set = WatchedSignals(watch_resize);
  pthread_sigmask(SIG_BLOCK, &set, &watcher_->old_mask);
}

QuitRequests::~QuitRequests() {
  Stop();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = IgnoreLateSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kQuitSignals) sigaction(signal_number, &action, nullptr);
  pthread_sigmask(SIG_SETMASK, &watcher_->old_mask, nullptr);
}

bool QuitRequests::Start(std::function<void()> on_quit, std::function<void()> on_resize) {
  Watcher& w = *watcher_;
  w.on_quit = std::move(on_quit);
  w.on_resize = std::move(on_resize);
  try {
    w.thread = std::thread([&w] {
      const sigset_t set = WatchedSignals(w.watch_resize);
      for (;;) {
        int signal_number = 0;
        if (sigwait(&set, &signal_number) != 0) continue;
        if (w.stopping.load()) return;
        if (signal_number == SIGWINCH) {
          if (w.on_resize) w.on_resize();
        } else {
          w.on_quit();
        }
      }
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void QuitRequests::Stop() {
  Watcher& w = *watcher_;
  if (!w.thread.joinable()) return;
  w.stopping.store(true);
  pthread_kill(w.thread.native_handle(), SIGTERM);
  w.thread.join();
}

}  // namespace quorvane::host
