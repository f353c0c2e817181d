// What every desktop host needs of the system beside its window: redirection, the game
// thread's waits, standard input and output, and the clocks. No SDL and no system types
// in here; desktop_io_posix.cpp implements it for POSIX systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/host.h"

namespace quorvane::host {

enum class StandardStream { kInput, kOutput };

// True when the stream is a pipe, a socket or a regular file. A terminal, another
// character device such as the null device, or a closed stream counts as the console.
bool IsRedirected(StandardStream stream);

// The game thread's sleep: until a deadline, a Wake() from any thread, or (optionally)
// standard input becoming readable or ending.
class Waiter {
 public:
  Waiter();
  ~Waiter();
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  // False when the waiter's wake-up handle could not be made (too many open files...):
  // no wait could be woken, so the game cannot run. error() says why.
  bool ok() const;
  std::string error() const;

  // Any thread; never blocks.
  void Wake();
  // Sleeps once (no retry loop: a hung-up standard input, which is ready forever,
  // makes it return at once rather than spin inside). A Wake() made before the call
  // makes it return at once; every pending wake is used up on return.
  void WaitUntil(uint64_t deadline_ns, bool watch_input);

 private:
  struct Handle;  // the system's wake-up handle
  std::unique_ptr<Handle> handle_;
};

// Reads up to n bytes of standard input without blocking and without changing how the
// shared stream blocks for others: the count, 0 at the end of input (or on a read
// error), -1 when nothing is there yet.
long ReadInput(uint8_t* buffer, size_t n);

// Writes to standard output. After a failed write (closed pipe, full disk) it drops
// everything for the rest of the run. PrepareStandardStreams must have run.
class OutputWriter {
 public:
  void Write(std::string_view bytes);
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
};

// Before anything else opens a file: puts the null device in place of a closed standard
// input, output or error, so that they count as the console and no connection opened
// later (the display's) takes their place and is taken for redirection; and makes a
// write to a closed pipe fail instead of ending the process.
void PrepareStandardStreams();

// One line for the player on standard error (the newline is added), formatted as printf
// does. Where the program has no standard error (a Windows program started from Explorer
// or a shortcut) the lines are kept and shown in a message box as the program ends. Any
// thread.
void ReportError(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The kept lines a message box shows at the end, or "" when there are none.
std::string ErrorBoxText();

// A monotonic clock in nanoseconds.
uint64_t MonotonicNanos();

// The local time of day; the hundredths come from the real-time clock.
TimeOfDay LocalTimeOfDay();

}  // namespace quorvane::host
