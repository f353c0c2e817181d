// POSIX pieces every desktop host shares: redirection, waiting, standard input and
// output, and the clocks. No SDL in here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"

namespace quorvane::host {

// True when fd is a pipe, a socket or a regular file. A terminal, another character
// device such as /dev/null, or a closed descriptor counts as the console.
bool IsRedirected(int fd);

// The game thread's sleep: until a deadline, a Wake() from any thread, or (optionally)
// standard input becoming readable or ending.
class Waiter {
 public:
  Waiter();
  ~Waiter();
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  // False when the descriptor could not be made (too many open files...): no wait
  // could be woken, so the game cannot run. error() says why.
  bool ok() const { return event_fd_ >= 0; }
  std::string error() const;

  // Any thread; only writes to an eventfd, so it never blocks.
  void Wake();
  // Sleeps once (no retry loop: a hung-up standard input, which polls ready forever,
  // makes it return at once rather than spin inside). A Wake() made before the call
  // makes it return at once; every pending wake is used up on return.
  void WaitUntil(uint64_t deadline_ns, bool watch_stdin);

 private:
  int event_fd_ = -1;
  int errno_ = 0;
};

// Reads up to n bytes of standard input without blocking and without making the shared
// descriptor non-blocking: the count, 0 at the end of input (or on a read error), -1
// when nothing is there yet.
long ReadInput(uint8_t* buffer, size_t n);

// Writes to standard output. After a failed write (closed pipe, full disk) it drops
// everything for the rest of the run. SIGPIPE must be ignored by the process.
class OutputWriter {
 public:
  void Write(std::string_view bytes);
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
};

// Puts /dev/null in place of a closed standard input, output or error, so that they
// count as the console and no connection the program opens later (the display's)
// takes their numbers and is taken for redirection.
void FillClosedStandardDescriptors();

// Ignores SIGPIPE, so a closed output pipe shows up as a failed write.
void IgnoreSigpipe();

// CLOCK_MONOTONIC in nanoseconds.
uint64_t MonotonicNanos();

// The local time of day; the hundredths come from the real-time clock.
TimeOfDay LocalTimeOfDay();

}  // namespace quorvane::host
