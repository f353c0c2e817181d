// Requests to quit from outside the game, for every desktop host: SIGINT, SIGTERM and
// SIGHUP on a POSIX system (and, for a host in a terminal, SIGWINCH: the terminal's size
// changed), the console's Ctrl+C and close on Windows. Each reaches the watcher's own
// thread only, so nothing polls for them. quit_signals_posix.cpp implements it for POSIX
// systems with POSIX calls alone; sdl/sdl_platform_win32.cpp for Windows.
#pragma once

#include <functional>
#include <memory>

namespace quorvane::host {

class QuitRequests {
 public:
  // Before any other thread starts, so that every thread leaves the requests alone.
  // With watch_resize, the terminal's size changes are taken as well (POSIX only).
  explicit QuitRequests(bool watch_resize = false);
  // Stops watching and puts back how the process took them before.
  ~QuitRequests();
  QuitRequests(const QuitRequests&) = delete;
  QuitRequests& operator=(const QuitRequests&) = delete;

  // Starts watching: on_quit runs on the watcher's thread for each request, on_resize
  // (when watched) for each change of the terminal's size. False when that thread
  // cannot be started.
  bool Start(std::function<void()> on_quit, std::function<void()> on_resize = {});
  void Stop();

 private:
  struct Watcher;
  std::unique_ptr<Watcher> watcher_;
};

}  // namespace quorvane::host
