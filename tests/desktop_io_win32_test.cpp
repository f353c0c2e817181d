// The Windows desktop streams: what counts as redirected, standard input from pipes, files
// and NUL read by its own thread, the waits, and output that drops failed writes.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/desktop_io.h"

namespace quorvane::host {
namespace {

// Puts a handle in place of a standard handle for one test, and back afterwards.
class StdSwap {
 public:
  // The old handle is read in the initializer list, before the body replaces it. The new handle is
  // not owned: whoever opened it closes it, and must do so after this object has gone, or the
  // standard handle would name a closed one for a while.
  StdSwap(DWORD which, HANDLE handle) : which_(which), saved_(GetStdHandle(which)) {
    SetStdHandle(which, handle);
  }
  ~StdSwap() { SetStdHandle(which_, saved_); }

 private:
  DWORD which_;
  HANDLE saved_;
};

// Owns both ends. Closing sets the handle to null, so a test can close one end early to act out a
// peer going away and the destructor will not close it twice.
struct Pipe {
  HANDLE read = nullptr, write = nullptr;
  Pipe() { EXPECT_TRUE(CreatePipe(&read, &write, nullptr, 0)); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (read) CloseHandle(read);
    read = nullptr;
  }
  void CloseWrite() {
    if (write) CloseHandle(write);
    write = nullptr;
  }
};

// With 0 as its number GetTempFileNameA also creates the file, which reserves the name. The tests
// therefore open it with CREATE_ALWAYS and have to see to its deletion.
std::string TempPath() {
  char dir[MAX_PATH], path[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  GetTempFileNameA(dir, "qio", 0, path);
  return path;
}

HANDLE OpenNul(DWORD access) {
  return CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

// Reads until `want` bytes came or the end, waiting on the Waiter between tries.
std::string ReadAll(size_t want, bool* ended) {
  Waiter waiter;
  std::string got;
  *ended = false;
  // Ten seconds is the limit for input that never comes, so that a fault fails the test and does
  // not hang it.
  const uint64_t give_up = MonotonicNanos() + 10'000'000'000u;
  while (got.size() < want && MonotonicNanos() < give_up) {
    uint8_t buffer[64];
    // Zero is the end of the input, a negative number means nothing has arrived yet, and a
    // positive one is the count of bytes read.
    const long n = ReadInput(buffer, sizeof buffer);
    if (n == 0) {
      *ended = true;
      break;
    }
    if (n > 0) {
      // The whole read is kept, so the result can be longer than `want` by part of one buffer.
      got.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    } else {
      waiter.WaitUntil(give_up, true);
    }
  }
  return got;
}

TEST(WindowsIo, WhatCountsAsRedirected) {
  Pipe pipe;
  const std::string path = TempPath();
  // Delete-on-close removes the file with the CloseHandle at the end of the test, so no
  // DeleteFileA is needed here.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const HANDLE nul = OpenNul(GENERIC_READ);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  struct Case {
    HANDLE handle;
    bool redirected;
  } cases[] = {{pipe.read, true},
               {file, true},
               {nul, false},
               {nullptr, false},
               {INVALID_HANDLE_VALUE, false}};
  for (const Case& c : cases) {
    StdSwap in(STD_INPUT_HANDLE, c.handle);
    // The read end of a pipe cannot serve as output, so the pipe case puts its write end there;
    // the other cases use one handle for both streams.
    StdSwap out(STD_OUTPUT_HANDLE, c.handle == pipe.read ? pipe.write : c.handle);
    EXPECT_EQ(IsRedirected(StandardStream::kInput), c.redirected) << c.handle;
    EXPECT_EQ(IsRedirected(StandardStream::kOutput), c.redirected) << c.handle;
  }
  CloseHandle(nul);
  CloseHandle(file);
}

TEST(WindowsIo, LivePipeIsNothingYetUntilWrittenThenEndsWhenClosed) {
  Pipe pipe;
  // Declared after the pipe and so destroyed before it: the standard handle is put back while the
  // pipe is still open.
  StdSwap in(STD_INPUT_HANDLE, pipe.read);
  uint8_t buffer[16];
  EXPECT_EQ(ReadInput(buffer, sizeof buffer), -1);  // the writer is open, nothing sent
  // A wait on input with nothing written ends at its deadline, not before.
  Waiter waiter;
  const uint64_t start = MonotonicNanos();
  waiter.WaitUntil(start + 50'000'000, true);
  EXPECT_GE(MonotonicNanos() - start, 50'000'000u);
  EXPECT_EQ(ReadInput(buffer, sizeof buffer), -1);

  DWORD put = 0;
  ASSERT_TRUE(WriteFile(pipe.write, "ab\n", 3, &put, nullptr));
  bool ended = false;
  // Asking for exactly the three bytes written stops the loop before another read, which is why
  // the end is not reported.
  EXPECT_EQ(ReadAll(3, &ended), "ab\n");
  EXPECT_FALSE(ended);
  EXPECT_EQ(ReadInput(buffer, sizeof buffer), -1);
  pipe.CloseWrite();
  // One byte is asked for but none can come, so only the end of the input gets this call out
  // before its ten seconds are over.
  EXPECT_EQ(ReadAll(1, &ended), "");
  EXPECT_TRUE(ended);
  EXPECT_EQ(ReadInput(buffer, sizeof buffer), 0);  // and stays at its end
}

TEST(WindowsIo, FileIsReadWholeThenEnds) {
  const std::string path = TempPath();
  std::string text;
  for (int i = 0; i < 20000; ++i) text += static_cast<char>('a' + i % 26);  // past one read
  {
    // The handle shares nothing, so it has to be closed before the file can be opened again for
    // reading below.
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &put, nullptr));
    CloseHandle(file);
  }
  const HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  {
    StdSwap in(STD_INPUT_HANDLE, file);
    bool ended = false;
    // One byte more than the file holds keeps the loop reading past the last byte until the end is
    // reported. The 20000 bytes arrive in pieces of at most 64.
    EXPECT_EQ(ReadAll(text.size() + 1, &ended), text);
    EXPECT_TRUE(ended);
  }
  CloseHandle(file);
  DeleteFileA(path.c_str());
}

TEST(WindowsIo, NulAndNoHandleReadAsTheEnd) {
  const HANDLE nul = OpenNul(GENERIC_READ);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  // The cast gives both list elements the same type; a bare nullptr would leave the type of the
  // list undeducible.
  for (HANDLE handle : {nul, static_cast<HANDLE>(nullptr)}) {
    StdSwap in(STD_INPUT_HANDLE, handle);
    bool ended = false;
    EXPECT_EQ(ReadAll(1, &ended), "");
    EXPECT_TRUE(ended) << handle;
  }
  CloseHandle(nul);
}

TEST(WindowsIo, WakeFromAnotherThreadEndsTheWaitAndIsUsedUp) {
  Waiter waiter;
  ASSERT_TRUE(waiter.ok());
  const uint64_t start = MonotonicNanos();
  std::thread waker([&waiter] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    waiter.Wake();
  });
  // With no deadline and no watch on input, only the other thread's Wake can end this wait.
  waiter.WaitUntil(kNoDeadline, false);
  waker.join();
  // The limit is 10 ms under the thread's sleep, which leaves room for coarse timers and for the
  // thread starting before the wait does.
  EXPECT_GE(MonotonicNanos() - start, 20'000'000u);
  // A wake made before the call ends it at once; it is then used up.
  waiter.Wake();
  // Two wakes in a row count as one: the first wait below returns at once, and the second must
  // last its full 40 ms because no wake is left over.
  waiter.Wake();
  const uint64_t before = MonotonicNanos();
  waiter.WaitUntil(before + 5'000'000'000u, false);
  EXPECT_LT(MonotonicNanos() - before, 2'000'000'000u);
  const uint64_t again = MonotonicNanos();
  waiter.WaitUntil(again + 40'000'000, false);
  EXPECT_GE(MonotonicNanos() - again, 40'000'000u);
}

TEST(WindowsIo, WritesReachThePipeAndAFailedWriteDropsTheRest) {
  Pipe pipe;
  StdSwap out(STD_OUTPUT_HANDLE, pipe.write);
  OutputWriter writer;
  writer.Write("hello\n");
  EXPECT_FALSE(writer.failed());
  char got[16] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(pipe.read, got, sizeof got, &read, nullptr));
  EXPECT_EQ(std::string(got, read), "hello\n");
  // With its only reader closed, the next write to the pipe fails, and the writer stays failed
  // from then on.
  pipe.CloseRead();  // the reader went away
  writer.Write("lost\n");
  EXPECT_TRUE(writer.failed());
  writer.Write("also lost\n");  // no further try, no error
  EXPECT_TRUE(writer.failed());
}

TEST(WindowsIo, NoOutputHandleDropsEverything) {
  StdSwap out(STD_OUTPUT_HANDLE, nullptr);
  OutputWriter writer;
  writer.Write("nowhere\n");
  EXPECT_TRUE(writer.failed());
}

TEST(WindowsIo, ClocksMoveForwardAndTellTheTimeOfDay) {
  const uint64_t a = MonotonicNanos();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const uint64_t b = MonotonicNanos();
  EXPECT_GE(b - a, 15'000'000u);
  SYSTEMTIME now;
  GetLocalTime(&now);
  const TimeOfDay t = LocalTimeOfDay();
  EXPECT_LT(t.hours, 24);
  EXPECT_LT(t.minutes, 60);
  EXPECT_LT(t.seconds, 60);
  EXPECT_LT(t.hundredths, 100);
  // Within a minute of the system's own reading (a minute may turn between the two).
  const int system_minutes = now.wHour * 60 + now.wMinute;
  const int ours = t.hours * 60 + t.minutes;
  // Adding 1440 before the remainder handles midnight: 23:59 from the system and 0:00 from ours
  // give (0 - 1439 + 1440) % 1440 = 1. The system is read first, so ours may be a minute later but
  // not earlier.
  EXPECT_LE((ours - system_minutes + 1440) % 1440, 1);
}

}  // namespace
}  // namespace quorvane::host
