// For the tests that drive the real program: its standard output read from a pipe as it
// comes, until it holds a text.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace quorvane::testing {

// Appends what comes on fd to *lines until they hold text, for up to the seconds given.
// False, with the reason in *why, when the time is up or the output ends first.
inline bool ReadOutputUntil(int fd, std::string* lines, const std::string& text, int seconds,
                            std::string* why) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (lines->find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      *why = "no \"" + text + "\" in the game's output";
      return false;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      *why = "the game's output ended before \"" + text + "\"";
      return false;
    }
    lines->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// Points standard output at a pipe that the test reads the game's output from, and
// stdout, the test's own messages, at the real standard output. The pipe's read end, or
// -1.
inline int CaptureGameOutput() {
  int pipe_fds[2];
  const int saved_stdout = dup(1);
  if (pipe(pipe_fds) != 0 || saved_stdout < 0 || dup2(pipe_fds[1], 1) < 0) return -1;
  close(pipe_fds[1]);
  FILE* report = fdopen(saved_stdout, "w");
  if (!report) return -1;
  setvbuf(report, nullptr, _IOLBF, 0);
  stdout = report;
  return pipe_fds[0];
}

}  // namespace quorvane::testing
