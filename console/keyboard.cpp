#include "console/keyboard.h"

#include <cmath>
#include <memory>

#include "console/console.h"
#include "console/run_control.h"
#include "console/state.h"

namespace quorvane::console {
namespace {

std::unique_ptr<ConsoleCore> g_core;

// The scan codes of the keypad's 8, 4, 6 and 2, in key-number order 11 to 14.
constexpr uint8_t kArrowScans[4] = {0x48, 0x4B, 0x4D, 0x50};
constexpr uint8_t kInsertScan = 0x52;

int ArrowSlotOf(const host::PcKey& key) {
  if (key.extended) return -1;  // the separate cursor block is an ordinary key
  for (int i = 0; i < 4; ++i) {
    if (key.scan == kArrowScans[i]) return i;
  }
  return -1;
}

// The key codes of keys without a character that KeyPoll hands on; others are dropped.
struct KnownCodes {
  bool known[256] = {};
  constexpr KnownCodes() {
    auto range = [this](int from, int to) {
      for (int code = from; code <= to; ++code) known[code] = true;
    };
    range(59, 68);    // F1 to F10
    range(84, 113);   // the same with Shift, Ctrl and Alt
    range(133, 140);  // F11 and F12, alone and with Shift, Ctrl and Alt
    range(16, 25);    // Alt with Q to P
    range(30, 38);    // Alt with A to L
    range(44, 50);    // Alt with Z to M
    range(120, 131);  // Alt with 1 to 0, - and =
    for (int code : {71, 72, 73, 75, 77, 79, 80, 81, 82, 83})
      known[code] = true;  // Home, Up, Page Up, Left, Right, End, Down, Page Down, Insert, Delete
    for (int code : {115, 116, 117, 118, 119, 132})
      known[code] = true;  // Ctrl with Left, Right, End, Page Down, Home, Page Up
    known[15] = true;      // Shift+Tab
    known[3] = true;       // Ctrl+2
  }
};
constexpr KnownCodes kKnownCodes;

// PC timer: 1193182 / 65536 ticks a second.
uint64_t TicksToNanos(int ticks) {
  return static_cast<uint64_t>(static_cast<double>(ticks) * 65536.0 * 1e9 / 1193182.0);
}

}  // namespace

ConsoleCore& Core() {
  return *g_core;
}

void StartConsole(host::Host& host) {
  g_core = std::make_unique<ConsoleCore>();
  ConsoleCore& c = *g_core;
  c.host = &host;
  c.input_redirected = host.InputRedirected();
  c.output_redirected = host.OutputRedirected();
  detail::g_press_signal.store(false);
  detail::g_dispatch_count = 0;
  host.Attach(&c);
}

bool KeyRing::Push(TypedKey key) {
  const uint32_t tail = tail_.load(std::memory_order_relaxed);
  if (tail - head_.load(std::memory_order_acquire) >= kKeyBufferSize) return false;
  slots_[tail & (kKeyBufferSize - 1)] = key;
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

bool KeyRing::Pop(TypedKey& key) {
  const uint32_t head = head_.load(std::memory_order_relaxed);
  if (head == tail_.load(std::memory_order_acquire)) return false;
  key = slots_[head & (kKeyBufferSize - 1)];
  head_.store(head + 1, std::memory_order_release);
  return true;
}

bool KeyRing::Empty() const {
  return head_.load(std::memory_order_relaxed) == tail_.load(std::memory_order_acquire);
}

void KeyRing::Clear() {
  TypedKey key;
  while (Pop(key)) {
  }
}

void ConsoleCore::OnKey(const host::PcKey& key) {
  using Kind = host::PcKey::Kind;
  const int arrow = ArrowSlotOf(key);
  const bool enabled_arrow = arrow >= 0 && slots[arrow].enabled.load(std::memory_order_acquire);
  const bool paused_now = paused_shared.load(std::memory_order_acquire);
  auto record = [](std::atomic<bool>& flag) {
    flag.store(true);
    detail::g_press_signal.store(true);
  };

  if (!key.down) {
    // While paused, an enabled arrow's release counts as a press.
    if (enabled_arrow && paused_now) {
      record(slots[arrow].press_waiting);
      host->Wake();
    }
    return;
  }

  key_downs.fetch_add(1, std::memory_order_release);
  switch (key.kind) {
    case Kind::kBreak:
      record(paused_now ? pause_request : break_request);
      break;
    case Kind::kPause:
      record(pause_request);
      break;
    case Kind::kModifier:
      break;
    case Kind::kOrdinary:
      if (enabled_arrow) {
        record(slots[arrow].press_waiting);
      } else if (paused_now && !(key.character == 0 && key.scan == kInsertScan)) {
        record(pause_request);  // the key that ends the pause is swallowed
      } else if (key.character != 0 || key.keycode != 0) {
        if (!keys.Push({key.character, key.keycode})) host->Beep();
      }
      break;
  }
  host->Wake();
}

void ConsoleCore::OnQuit() {
  quit.store(true);
  detail::g_press_signal.store(true);
  host->Wake();
}

uint64_t Now() {
  return Core().host->MonotonicNanos();
}

void PresentIfDirty() {
  ConsoleCore& c = Core();
  if (c.end_changed <= c.first_changed || c.mode == ScreenMode::kNone) return;
  c.host->Present(c.pixels.data(), c.width, c.height, c.first_changed, c.end_changed);
  c.first_changed = c.end_changed = 0;
}

void HostWait(uint64_t deadline_ns, bool watch_input) {
  ConsoleCore& c = Core();
  PresentIfDirty();
  if (c.quit.load()) EndForQuit();
  c.host->WaitUntil(deadline_ns, watch_input);
  if (c.quit.load()) EndForQuit();
}

int ReadInputByte() {
  ConsoleCore& c = Core();
  if (c.input_position < c.input_buffer.size()) {
    return static_cast<uint8_t>(c.input_buffer[c.input_position++]);
  }
  if (c.input_ended) return -2;
  uint8_t chunk[4096];
  const long n = c.host->ReadInput(chunk, sizeof chunk);
  if (n == 0) {
    c.input_ended = true;
    return -2;
  }
  if (n < 0) return -1;
  c.input_buffer.assign(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
  c.input_position = 1;
  return chunk[0];
}

// Whether redirected input has a byte or has ended, without taking anything.
static bool InputReady() {
  ConsoleCore& c = Core();
  const int b = ReadInputByte();
  if (b >= 0) --c.input_position;
  return b != -1;
}

Text KeyPoll() {
  ConsoleCore& c = Core();
  if (c.input_redirected) {
    const int b = ReadInputByte();
    if (b == -2) EndProgram();
    if (b < 0) return {};
    return Text(1, static_cast<char>(b));
  }
  TypedKey key;
  if (!c.keys.Pop(key)) return {};
  if (key.character != 0) return Text(1, static_cast<char>(key.character));
  if (!kKnownCodes.known[key.keycode]) return {};
  return Text{'\0', static_cast<char>(key.keycode)};
}

void WaitForKey() {
  ConsoleCore& c = Core();
  const uint64_t seen = c.key_downs.load(std::memory_order_acquire);
  for (;;) {
    if (c.input_redirected ? InputReady() : !c.keys.Empty()) return;
    if (detail::g_press_signal.load() || c.key_downs.load(std::memory_order_acquire) != seen)
      return;
    HostWait(host::kNoDeadline, c.input_redirected);
  }
}

int PauseTicks(int seconds) {
  return static_cast<int>(std::lround(18.0 * seconds + seconds / 5.0));
}

void Pause(int seconds) {
  ConsoleCore& c = Core();
  const uint64_t seen = c.key_downs.load(std::memory_order_acquire);
  const uint64_t deadline = Now() + TicksToNanos(PauseTicks(seconds));
  for (;;) {
    if (c.key_downs.load(std::memory_order_acquire) != seen) return;
    if (Now() >= deadline) return;
    HostWait(deadline, false);
  }
}

float ClockSeconds() {
  const host::TimeOfDay t = Core().host->LocalTime();
  const long hundredths = ((t.hours * 60L + t.minutes) * 60L + t.seconds) * 100L + t.hundredths;
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

}  // namespace quorvane::console
