// The physical keys of the PC keyboard, once for every host: each key's set-1 scan code,
// its USB HID usage (keyboard page; SDL's scancodes are these numbers), its name as
// the browser's KeyboardEvent.code gives it and its number in the kitty keyboard
// protocol of terminals. And the keys a host has seen go down, so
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
  // The kitty keyboard protocol's key number: the unshifted character of a US keyboard
  // for a key that types one, the protocol's own number (57344 on) for the others; the
  // keypad's digit numbers (its Num Lock forms). 0 where the protocol names none.
  uint32_t kitty = 0;
};

// One row per physical key. The keypad's usages and codes are the keypad's whatever Num
// Lock says, so its 8, 4, 6 and 2 stay apart from the cursor block.
std::span<const KeyRow> KeyTable();

// The PC key of a HID usage (an SDL scancode), or of a KeyboardEvent.code; none when
// the PC keyboard has no such key.
PcScan PcScanOfHidUsage(int usage);
PcScan PcScanOfCode(std::string_view code);
// The PC key of a kitty keyboard protocol key number; none when the PC keyboard lacks it.
PcScan PcScanOfKittyKey(uint32_t number);

// The key of a US keyboard that types a code page 437 character, alone or with Shift
// (else with Ctrl), with those modifiers; for a character no such key types, a key of
// scan code 0 that types it (typed set).
PhysicalKey UsKeyTyping(uint8_t character);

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
