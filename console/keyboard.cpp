/*
 * Delivers input from two sources: redirected bytes, read in chunks into a shared buffer, and
 * typed keys, popped from the key queue in the console core. KeyPoll takes one key or byte without
 * blocking, while WaitForKey and Pause sleep in HostWait and leave the input where it is. Both
 * sleepers compare the key_downs counter with a value saved on entry, so they notice a press
 * without consuming it.
 */
#include "console/keyboard.h"

#include <cmath>

#include "console/run_control.h"
#include "console/state.h"
#include "pc/key_codes.h"

namespace quorvane::console {
namespace {

// The key codes of keys without a character that KeyPoll hands on; others are dropped.
struct KnownCodes {
  bool known[256] = {};
  constexpr KnownCodes() {
    using namespace pc::code;
    auto range = [this](int from, int to) {
      for (int code = from; code <= to; ++code) known[code] = true;
    };
    range(kF1, kF10);
    range(kShiftF1, kAltF10);  // the same with Shift, Ctrl and Alt
    range(kF11, kAltF12);      // F11 and F12, alone and with Shift, Ctrl and Alt
    range(kAltQ, kAltP);
    range(kAltA, kAltL);
    range(kAltZ, kAltM);
    range(kAlt1, kAltEquals);
    for (int code : {kHome, kUp, kPageUp, kLeft, kRight, kEnd, kDown, kPageDown, kInsert, kDelete})
      known[code] = true;
    for (int code : {kCtrlLeft, kCtrlRight, kCtrlEnd, kCtrlPageDown, kCtrlHome, kCtrlPageUp})
      known[code] = true;
    known[kShiftTab] = true;
    known[kCtrl2] = true;
  }
};
constexpr KnownCodes kKnownCodes;

// PC timer: 1193182 / 65536 ticks a second.
uint64_t TicksToNanos(int ticks) {
  return static_cast<uint64_t>(static_cast<double>(ticks) * 65536.0 * 1e9 / 1193182.0);
}

}  // namespace

int ReadInputByte() {
  ConsoleCore& c = Core();
  if (c.input_position < c.input_buffer.size()) {
    // The cast keeps bytes above 127 positive; byte 255 could otherwise come out as -1 and pass
    // for "nothing yet".
    return static_cast<uint8_t>(c.input_buffer[c.input_position++]);
  }
  // The end is remembered, so the host is not read again after it; -2 means ended, -1 means no
  // byte yet.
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
  // Stepping back by one works after a refill too, since that leaves the position at 1.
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
  if (key.character == 0 && !kKnownCodes.known[key.keycode]) return {};
  SetAnyKeyWaited(false);  // the key wait, if one waited, has its key
  if (key.character != 0) return Text(1, static_cast<char>(key.character));
  return Text{'\0', static_cast<char>(key.keycode)};
}

void WaitForKey() {
  ConsoleCore& c = Core();
  SetAnyKeyWaited(true);
  // Saved before the queue is looked at, so a key going down in between still ends the loop.
  const uint64_t seen = c.key_downs.load(std::memory_order_acquire);
  for (;;) {
    if (c.input_redirected ? InputReady() : !c.keys.Empty()) return;
    if (detail::g_press_signal.load() || c.key_downs.load(std::memory_order_acquire) != seen)
      return;
    HostWait(host::kNoDeadline, c.input_redirected);
  }
}

int PauseTicks(int seconds) {
  // About 18.2 ticks a second, rounded to the nearest: 3 seconds give 54.6, so 55 ticks.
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
  // Summed in whole hundredths so no fraction builds up: 23:59:59.99 gives 8639999, then 86399.99
  // before rounding to float.
  const long hundredths = ((t.hours * 60L + t.minutes) * 60L + t.seconds) * 100L + t.hundredths;
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

}  // namespace quorvane::console
