// The desktop's standard streams, waits and clocks on Windows.
//
// Standard input is read by a thread of its own: a pipe, a file, the NUL device and a
// console all block in ReadFile alike, and nothing asks a pipe whether it has data
// (PeekNamedPipe fails on a live pipe under Wine, which would read as its end).
#include "host/desktop_io.h"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorvane::host {
namespace {

HANDLE StandardHandle(StandardStream stream) {
  return GetStdHandle(stream == StandardStream::kInput ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
}

bool IsUsable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

std::string SystemMessage(DWORD code) {
  char text[256] = "";
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string out(text, length);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) {
    out.pop_back();
  }
  return out.empty() ? "error " + std::to_string(code) : out;
}

// What the reader thread has read of one standard input handle and not yet handed on.
// The reader stops reading while a good deal is waiting, so a large file is not taken
// into memory whole.
class InputReader {
 public:
  explicit InputReader(HANDLE handle)
      : handle_(handle), ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  // Never destroyed while its thread runs: the thread holds a reference.
  ~InputReader() {
    if (ready_) CloseHandle(ready_);
  }

  HANDLE handle() const { return handle_; }
  // Set while there are bytes to take or the input has ended.
  HANDLE ready() const { return ready_; }

  static bool Start(const std::shared_ptr<InputReader>& reader) {
    if (!reader->ready_) return false;
    auto* held = new std::shared_ptr<InputReader>(reader);
    HANDLE thread = CreateThread(nullptr, 64 * 1024, Main, held, 0, nullptr);
    if (!thread) {
      delete held;
      return false;
    }
    CloseHandle(thread);  // it runs until its input ends, or the process does
    return true;
  }

  long Take(uint8_t* buffer, size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_.empty()) return ended_ ? 0 : -1;
    const size_t count = std::min(n, waiting_.size());
    std::memcpy(buffer, waiting_.data(), count);
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(count));
    if (waiting_.empty() && !ended_) ResetEvent(ready_);
    if (waiting_.size() < kMostWaiting) room_.notify_one();
    return static_cast<long>(count);
  }

 private:
  static constexpr size_t kMostWaiting = 64 * 1024;

  static DWORD WINAPI Main(void* argument) {
    std::unique_ptr<std::shared_ptr<InputReader>> held(
        static_cast<std::shared_ptr<InputReader>*>(argument));
    (*held)->Read();
    return 0;
  }

  void Read() {
    uint8_t chunk[4096];
    for (;;) {
      DWORD got = 0;
      // The end of a file or of a closed pipe, a broken pipe and any error all end it.
      const bool ok = ReadFile(handle_, chunk, sizeof chunk, &got, nullptr) != 0;
      std::unique_lock<std::mutex> lock(mutex_);
      if (!ok || got == 0) {
        // A console's Ctrl+Z line reads as 0 bytes too: it is the end there as well.
        ended_ = true;
        SetEvent(ready_);
        return;
      }
      waiting_.insert(waiting_.end(), chunk, chunk + got);
      SetEvent(ready_);
      room_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
    }
  }

  const HANDLE handle_;
  const HANDLE ready_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::vector<uint8_t> waiting_;
  bool ended_ = false;
};

// The reader of the standard input handle in place now (a test puts others there); null
// when there is no standard input at all, which reads as its end.
std::shared_ptr<InputReader> CurrentInput() {
  static std::mutex mutex;
  static std::shared_ptr<InputReader>* current = new std::shared_ptr<InputReader>;
  const HANDLE handle = StandardHandle(StandardStream::kInput);
  if (!IsUsable(handle)) return nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  if (!*current || (*current)->handle() != handle) {
    auto reader = std::make_shared<InputReader>(handle);
    if (!InputReader::Start(reader)) return nullptr;
    *current = reader;
  }
  return *current;
}

}  // namespace

bool IsRedirected(StandardStream stream) {
  const HANDLE handle = StandardHandle(stream);
  if (!IsUsable(handle)) return false;
  // A disk file or a pipe; the console and NUL are character devices.
  const DWORD type = GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// A wake is a flag under a slim lock with a condition variable: waiting on them goes
// through no kernel object, so under Wine a trail step's sleep costs no round trip to
// the wineserver (an event's wait and reset cost two each). Only a wait that also
// watches standard input waits on events, the reader's and a wake event of our own;
// Wake() sets that one only while such a wait is on.
struct Waiter::Handle {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE woken_up = CONDITION_VARIABLE_INIT;
  bool woken = false;           // under the lock
  bool watching_input = false;  // under the lock: a wait on the events is on
  HANDLE event = nullptr;       // manual reset
  DWORD error = 0;
};

Waiter::Waiter() : handle_(std::make_unique<Handle>()) {
  handle_->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!handle_->event) handle_->error = GetLastError();
}

Waiter::~Waiter() {
  if (handle_->event) CloseHandle(handle_->event);
}

bool Waiter::ok() const {
  return handle_->event != nullptr;
}

std::string Waiter::error() const {
  return "CreateEvent: " + SystemMessage(handle_->error);
}

void Waiter::Wake() {
  Handle& h = *handle_;
  AcquireSRWLockExclusive(&h.lock);
  h.woken = true;
  const bool watching = h.watching_input;
  ReleaseSRWLockExclusive(&h.lock);
  WakeConditionVariable(&h.woken_up);
  if (watching && h.event) SetEvent(h.event);
}

void Waiter::WaitUntil(uint64_t deadline_ns, bool watch_input) {
  Handle& h = *handle_;
  std::shared_ptr<InputReader> input;
  if (watch_input) {
    input = CurrentInput();
    if (!input) {
      // No standard input: its end is there at once. The wakes are used up.
      AcquireSRWLockExclusive(&h.lock);
      h.woken = false;
      ReleaseSRWLockExclusive(&h.lock);
      return;
    }
  }
  DWORD timeout = INFINITE;
  if (deadline_ns != kNoDeadline) {
    const uint64_t now = MonotonicNanos();
    const uint64_t left = deadline_ns > now ? deadline_ns - now : 0;
    // Whole milliseconds rounded up, so the wait never ends before its deadline.
    const uint64_t ms = (left + 999999) / 1000000;
    timeout = ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
  }
  AcquireSRWLockExclusive(&h.lock);
  if (!input) {
    // Sleeps once: a wake, the deadline, or a spurious return all end it.
    if (!h.woken) SleepConditionVariableSRW(&h.woken_up, &h.lock, timeout, 0);
    h.woken = false;
    ReleaseSRWLockExclusive(&h.lock);
    return;
  }
  const bool already = h.woken;
  h.watching_input = true;
  ReleaseSRWLockExclusive(&h.lock);
  if (!already) {
    // `input` keeps its reader's event open through the wait.
    const HANDLE handles[2] = {h.event, input->ready()};
    WaitForMultipleObjects(2, handles, FALSE, timeout);
  }
  AcquireSRWLockExclusive(&h.lock);
  h.watching_input = false;
  h.woken = false;
  ReleaseSRWLockExclusive(&h.lock);
  ResetEvent(h.event);
}

long ReadInput(uint8_t* buffer, size_t n) {
  if (n == 0) return -1;
  const std::shared_ptr<InputReader> input = CurrentInput();
  if (!input) return 0;
  return input->Take(buffer, n);
}

void OutputWriter::Write(std::string_view bytes) {
  if (failed_ || bytes.empty()) return;
  const HANDLE handle = StandardHandle(StandardStream::kOutput);
  if (!IsUsable(handle)) {
    failed_ = true;  // no standard output at all: nothing of the run goes anywhere
    return;
  }
  DWORD mode = 0;
  if (GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode)) {
    // A console takes text as UTF-16 whatever its code page.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                        length);
    DWORD put = 0;
    if (length > 0 &&
        !WriteConsoleW(handle, wide.data(), static_cast<DWORD>(length), &put, nullptr)) {
      failed_ = true;
    }
    return;
  }
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD put = 0;
    if (!WriteFile(handle, p, chunk, &put, nullptr) || put == 0) {
      failed_ = true;  // the reader closed the pipe, the disk is full...: no more writes
      return;
    }
    p += put;
    left -= put;
  }
}

void PrepareStandardStreams() {
  // Nothing to do: a missing standard handle stays missing (no later handle takes its
  // place, as a POSIX descriptor number would), and a closed pipe makes a write fail
  // without ending the process.
}

namespace {

// The lines said with no standard error to say them on: the C runtime's stream has no
// descriptor then and drops them, so they are kept here, under a small lock.
std::mutex g_error_mutex;
std::string g_error_lines;
bool g_error_box_armed = false;

void ShowErrorBox() {
  const std::string text = ErrorBoxText();
  if (text.empty()) return;
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  MessageBoxW(nullptr, wide.c_str(), L"Quorvane", MB_OK | MB_ICONERROR);
}

}  // namespace

void ReportError(const char* format, ...) {
  char buffer[1024];
  std::va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::string line(buffer, length < 0 ? 0 : std::min<size_t>(length, sizeof buffer - 1));
  line += '\n';
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (IsUsable(error)) {
    DWORD written = 0;
    WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  std::lock_guard<std::mutex> lock(g_error_mutex);
  g_error_lines += line;
  if (!g_error_box_armed) {
    g_error_box_armed = true;
    std::atexit(ShowErrorBox);
  }
}

std::string ErrorBoxText() {
  std::lock_guard<std::mutex> lock(g_error_mutex);
  std::string text = g_error_lines;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

uint64_t MonotonicNanos() {
  static const uint64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<uint64_t>(f.QuadPart);
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  const uint64_t ticks = static_cast<uint64_t>(counter.QuadPart);
  return ticks / frequency * 1000000000u + ticks % frequency * 1000000000u / frequency;
}

TimeOfDay LocalTimeOfDay() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  TimeOfDay out;
  out.hours = local.wHour;
  out.minutes = local.wMinute;
  out.seconds = local.wSecond > 59 ? 59 : local.wSecond;
  out.hundredths = local.wMilliseconds / 10;
  return out;
}

}  // namespace quorvane::host
