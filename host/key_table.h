// The physical keys of the PC keyboard, once for every host: each key's set-1 scan code,
// its USB HID usage (keyboard page; SDL's scancodes are these numbers) and its name as
// the browser's KeyboardEvent.code gives it. And the keys a host has seen go down, so
// that losing the focus releases exactly those.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "host/pc_keyboard.h"

namespace quorvane::host {

// A PC key: its set-1 make code and whether it comes behind the 0xE0 prefix.
struct PcScan {
  uint8_t scan = 0;  // 0: the PC keyboard has no such key
  bool extended = false;
  bool operator==(const PcScan&) const = default;
};

struct KeyRow {
  PcScan pc;
  uint16_t hid_usage;     // USB HID keyboard page usage
  std::string_view code;  // KeyboardEvent.code; empty where the browser names none of its own
};

// One row per physical key. The keypad's usages and codes are the keypad's whatever Num
// Lock says, so its 8, 4, 6 and 2 stay apart from the cursor block.
std::span<const KeyRow> KeyTable();

// The PC key of a HID usage (an SDL scancode), or of a KeyboardEvent.code; none when
// the PC keyboard has no such key.
PcScan PcScanOfHidUsage(int usage);
PcScan PcScanOfCode(std::string_view code);

// The keys seen going down and not yet up, on the thread of a host's keyboard.
class HeldKeys {
 public:
  void Press(PcScan key) { down_.set(Index(key)); }
  // Whether the key was held; a release of a key not seen going down (held before the
  // window had the focus, or taken by the host) is nobody's.
  bool Release(PcScan key);
  // Every key held goes up, through emit, and is forgotten.
  void ReleaseAll(const std::function<void(const PhysicalKey&)>& emit);

 private:
  static int Index(PcScan key) { return key.scan | (key.extended ? 0x100 : 0); }
  std::bitset<0x200> down_;
};

}  // namespace quorvane::host
