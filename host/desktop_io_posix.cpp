// The desktop's standard streams, waits and clocks on a POSIX system. POSIX calls only,
// so that it builds on macOS and the BSDs as on Linux.
#include "host/desktop_io.h"

#include <fcntl.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorvane::host {

bool IsRedirected(StandardStream stream) {
  struct stat st;
  if (fstat(stream == StandardStream::kInput ? 0 : 1, &st) != 0) return false;
  return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISREG(st.st_mode);
}

// A pipe to itself: Wake() writes a byte, the wait polls the reading end beside
// standard input.
struct Waiter::Handle {
  int read_fd = -1;
  int write_fd = -1;
  int error = 0;
};

namespace {

bool SetNonBlockingAndCloseOnExec(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != -1 &&
         fcntl(fd, F_SETFD, FD_CLOEXEC) != -1;
}

}  // namespace

Waiter::Waiter() : handle_(std::make_unique<Handle>()) {
  int fds[2];
  if (pipe(fds) != 0) {
    handle_->error = errno;
    return;
  }
  if (!SetNonBlockingAndCloseOnExec(fds[0]) || !SetNonBlockingAndCloseOnExec(fds[1])) {
    handle_->error = errno;
    close(fds[0]);
    close(fds[1]);
    return;
  }
  handle_->read_fd = fds[0];
  handle_->write_fd = fds[1];
}

Waiter::~Waiter() {
  if (handle_->read_fd >= 0) close(handle_->read_fd);
  if (handle_->write_fd >= 0) close(handle_->write_fd);
}

bool Waiter::ok() const {
  return handle_->read_fd >= 0;
}

std::string Waiter::error() const {
  return std::string("pipe: ") + std::strerror(handle_->error);
}

void Waiter::Wake() {
  const int write_fd = handle_->write_fd;
  if (write_fd < 0) return;
  const char one = 1;
  // A full pipe (EAGAIN) already means "woken"; nothing else can fail here.
  ssize_t ignored = write(write_fd, &one, 1);
  (void)ignored;
}

void Waiter::WaitUntil(uint64_t deadline_ns, bool watch_input) {
  const int read_fd = handle_->read_fd;
  struct pollfd fds[2] = {{read_fd, POLLIN, 0}, {0, POLLIN, 0}};
  // poll counts whole milliseconds: the timeout is rounded up, so a wait never ends
  // before its deadline only to sleep again for the rest.
  int timeout_ms = -1;
  if (deadline_ns != kNoDeadline) {
    const uint64_t now = MonotonicNanos();
    const uint64_t left = deadline_ns > now ? deadline_ns - now : 0;
    const uint64_t ms = (left + 999999u) / 1000000u;
    timeout_ms = ms > 86400000u ? 86400000 : static_cast<int>(ms);
  }
  // One sleep only: EINTR, readiness, hang-up and the deadline all simply return.
  const int ready = poll(fds, watch_input ? 2 : 1, timeout_ms);
  // The wakes are used up only when there are any: a wait that ends at its deadline
  // costs no read.
  if (ready > 0 && (fds[0].revents & POLLIN)) {
    char drained[64];
    while (read(read_fd, drained, sizeof drained) > 0) {
    }
  }
}

long ReadInput(uint8_t* buffer, size_t n) {
  if (n == 0) return -1;
  struct pollfd fd = {0, POLLIN, 0};
  int ready;
  do {
    ready = poll(&fd, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return -1;
  // Readable, hung up, in error or closed: read() says which without blocking.
  ssize_t got;
  do {
    got = read(0, buffer, n);
  } while (got < 0 && errno == EINTR);
  if (got > 0) return static_cast<long>(got);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return -1;
  return 0;
}

void OutputWriter::Write(std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0 && !failed_) {
    ssize_t put = write(1, p, left);
    if (put > 0) {
      p += put;
      left -= static_cast<size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone else made the descriptor non-blocking: sleep until it drains.
      struct pollfd fd = {1, POLLOUT, 0};
      if (poll(&fd, 1, -1) < 0 && errno != EINTR) failed_ = true;
    } else {
      failed_ = true;  // EPIPE, ENOSPC, EIO...: the rest of the run writes nothing
    }
  }
}

void PrepareStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null_device = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_device >= 0 && null_device != fd) {
      dup2(null_device, fd);
      close(null_device);
    }
  }
  signal(SIGPIPE, SIG_IGN);  // a closed output pipe shows up as a failed write
}

void ReportError(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

std::string ErrorBoxText() {
  return "";  // a POSIX program always has its standard error
}

uint64_t MonotonicNanos() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

TimeOfDay LocalTimeOfDay() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local;
  TimeOfDay out;
  if (localtime_r(&ts.tv_sec, &local) == nullptr) return out;
  out.hours = local.tm_hour;
  out.minutes = local.tm_min;
  // A leap second reads as the last second of the minute.
  out.seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
  out.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return out;
}

}  // namespace quorvane::host
