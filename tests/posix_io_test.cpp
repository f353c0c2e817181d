#include "host/desktop_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace quorvane::host {
namespace {

// Puts a descriptor in place of standard input for one test, and back afterwards.
class StdinSwap {
 public:
  explicit StdinSwap(int fd) : saved_(dup(0)) { dup2(fd, 0); }
  ~StdinSwap() {
    dup2(saved_, 0);
    close(saved_);
  }

 private:
  int saved_;
};

// Whether fd counts as redirected when it is standard input; -1 for a closed one.
bool RedirectedAsInput(int fd) {
  const int saved = dup(0);
  if (fd >= 0) {
    dup2(fd, 0);
  } else {
    close(0);
  }
  const bool redirected = IsRedirected(StandardStream::kInput);
  dup2(saved, 0);
  close(saved);
  return redirected;
}

TEST(PosixIo, WhatCountsAsRedirected) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  char path[] = "/tmp/quorvane-io-XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  const int null_device = open("/dev/null", O_RDONLY);

  EXPECT_TRUE(RedirectedAsInput(pipe_fds[0]));
  EXPECT_TRUE(RedirectedAsInput(pipe_fds[1]));
  EXPECT_TRUE(RedirectedAsInput(sockets[0]));
  EXPECT_TRUE(RedirectedAsInput(file));
  EXPECT_FALSE(RedirectedAsInput(null_device));  // a desktop launcher's standard input
  EXPECT_FALSE(RedirectedAsInput(-1));           // closed
  // Standard output is looked at on its own.
  fflush(stdout);
  const int saved_output = dup(1);
  dup2(pipe_fds[1], 1);
  const bool output_redirected = IsRedirected(StandardStream::kOutput);
  dup2(null_device, 1);
  const bool output_on_null = IsRedirected(StandardStream::kOutput);
  dup2(saved_output, 1);
  close(saved_output);
  EXPECT_TRUE(output_redirected);
  EXPECT_FALSE(output_on_null);

  for (int fd : {pipe_fds[0], pipe_fds[1], sockets[0], sockets[1], file, null_device}) close(fd);
  unlink(path);
}

TEST(PosixIo, ClosedStandardInputBecomesTheConsoleBeforeAnythingTakesItsNumber) {
  const int saved = dup(0);
  close(0);
  PrepareStandardStreams();
  const bool open_now = fcntl(0, F_GETFD) != -1;
  const bool redirected = IsRedirected(StandardStream::kInput);
  // A socket opened now must not land on descriptor 0.
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  dup2(saved, 0);
  close(saved);
  EXPECT_TRUE(open_now);
  EXPECT_FALSE(redirected);
  EXPECT_NE(sockets[0], 0);
  EXPECT_NE(sockets[1], 0);
  close(sockets[0]);
  close(sockets[1]);
}

TEST(PosixIo, ReadInputTellsNothingYetFromTheEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  StdinSwap swap(fds[0]);
  close(fds[0]);
  uint8_t buffer[16];
  EXPECT_EQ(ReadInput(buffer, sizeof buffer), -1);  // the writer is open, nothing sent
  ASSERT_EQ(write(fds[1], "ab\n", 3), 3);
  ASSERT_EQ(ReadInput(buffer, sizeof buffer), 3);
  EXPECT_EQ(buffer[0], 'a');
  close(fds[1]);
  EXPECT_EQ(ReadInput(buffer, sizeof buffer), 0);
}

TEST(PosixIo, WaitEndsOnWakeFromAnotherThreadAndOnInput) {
  Waiter waiter;
  // A wake made before the wait ends it at once.
  waiter.Wake();
  const auto start = std::chrono::steady_clock::now();
  waiter.WaitUntil(kNoDeadline, false);
  std::thread waker([&waiter] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    waiter.Wake();
  });
  waiter.WaitUntil(kNoDeadline, false);
  waker.join();

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  StdinSwap swap(fds[0]);
  close(fds[0]);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  waiter.WaitUntil(kNoDeadline, true);  // returns: input is there
  close(fds[1]);
  // A deadline in the past returns at once too.
  waiter.WaitUntil(MonotonicNanos(), false);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Wakes never block, however many come before a wait (the pipe behind them fills up),
// and one wait uses them all up: the next sleeps to its deadline.
TEST(PosixIo, ManyWakesNeverBlockAndOneWaitUsesThemUp) {
  Waiter waiter;
  for (int i = 0; i < 200000; ++i) waiter.Wake();
  waiter.WaitUntil(kNoDeadline, false);  // returns at once: woken
  const uint64_t deadline = MonotonicNanos() + 2'000'000;
  waiter.WaitUntil(deadline, false);
  EXPECT_GE(MonotonicNanos(), deadline) << "a wake was left over";
}

// Out of descriptors, the waiter says so instead of ending the process, so the host
// can print its one line and exit 1.
TEST(PosixIo, AWaiterWithoutADescriptorSaysWhy) {
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Every descriptor from here on is taken: the limit is the lowest free one.
  const int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  struct rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  {
    Waiter waiter;
    const bool ok = waiter.ok();
    const std::string error = waiter.error();
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("pipe"), std::string::npos) << error;
    waiter.Wake();  // does nothing, and does not fail
  }
  Waiter waiter;
  EXPECT_TRUE(waiter.ok());
}

TEST(PosixIo, OutputStopsQuietlyAfterAFailedWrite) {
  PrepareStandardStreams();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);  // a reader that went away, as `| head -c 1` does
  const int saved = dup(1);
  fflush(stdout);
  dup2(fds[1], 1);
  OutputWriter writer;
  writer.Write("lost\n");
  const bool failed_after_closed_pipe = writer.failed();
  writer.Write("and this too\n");
  dup2(saved, 1);
  close(saved);
  close(fds[1]);
  EXPECT_TRUE(failed_after_closed_pipe);

  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  fflush(stdout);
  const int saved2 = dup(1);
  dup2(full, 1);
  OutputWriter to_full;
  to_full.Write("no room\n");
  dup2(saved2, 1);
  close(saved2);
  close(full);
  EXPECT_TRUE(to_full.failed());
}

}  // namespace
}  // namespace quorvane::host
