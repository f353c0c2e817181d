/*
 * Translates USB HID usages and browser key code names into PC set-1 scan codes, and tracks which
 * keys are down so that they can be released later. One constant table feeds both translations:
 * usages go through an array built from it at compile time, names through a linear search. Both
 * answer an unknown key with an empty PcScan. The held-key set works on the scan codes alone,
 * whichever way they were found.
 */
#include "host/key_table.h"

#include <array>

#include "pc/key_codes.h"

namespace quorvane::host {
namespace {

namespace s = pc::scan;
constexpr bool E = true;  // behind 0xE0

// Each row joins a scan code, its HID usage and its browser name. The same scan code can stand for
// two keys that only the prefix flag separates: kEnter alone is Enter, and with E it is
// NumpadEnter. A usage may stand in one row only, because the lookup built below keeps the last
// one it meets.
constexpr KeyRow kRows[] = {
    {{s::kEscape}, 0x29, "Escape"},
    {{s::kDigit1}, 0x1E, "Digit1"},
    {{0x03}, 0x1F, "Digit2"},
    {{0x04}, 0x20, "Digit3"},
    {{0x05}, 0x21, "Digit4"},
    {{0x06}, 0x22, "Digit5"},
    {{0x07}, 0x23, "Digit6"},
    {{0x08}, 0x24, "Digit7"},
    {{0x09}, 0x25, "Digit8"},
    {{0x0A}, 0x26, "Digit9"},
    {{s::kDigit0}, 0x27, "Digit0"},
    {{s::kMinus}, 0x2D, "Minus"},
    {{s::kEquals}, 0x2E, "Equal"},
    {{s::kBackspace}, 0x2A, "Backspace"},
    {{s::kTab}, 0x2B, "Tab"},
    {{s::kQ}, 0x14, "KeyQ"},
    {{0x11}, 0x1A, "KeyW"},
    {{0x12}, 0x08, "KeyE"},
    {{0x13}, 0x15, "KeyR"},
    {{0x14}, 0x17, "KeyT"},
    {{0x15}, 0x1C, "KeyY"},
    {{0x16}, 0x18, "KeyU"},
    {{0x17}, 0x0C, "KeyI"},
    {{0x18}, 0x12, "KeyO"},
    {{0x19}, 0x13, "KeyP"},
    {{s::kLeftBracket}, 0x2F, "BracketLeft"},
    {{s::kRightBracket}, 0x30, "BracketRight"},
    {{s::kEnter}, 0x28, "Enter"},
    {{s::kCtrl}, 0xE0, "ControlLeft"},
    {{s::kA}, 0x04, "KeyA"},
    {{0x1F}, 0x16, "KeyS"},
    {{0x20}, 0x07, "KeyD"},
    {{0x21}, 0x09, "KeyF"},
    {{0x22}, 0x0A, "KeyG"},
    {{0x23}, 0x0B, "KeyH"},
    {{0x24}, 0x0D, "KeyJ"},
    {{0x25}, 0x0E, "KeyK"},
    {{0x26}, 0x0F, "KeyL"},
    {{s::kSemicolon}, 0x33, "Semicolon"},
    {{s::kQuote}, 0x34, "Quote"},
    {{s::kBackquote}, 0x35, "Backquote"},
    {{s::kLeftShift}, 0xE1, "ShiftLeft"},
    {{s::kBackslash}, 0x31, "Backslash"},
    // ISO boards' # key sits at the US \ code; the browser calls it Backslash too.
    {{s::kBackslash}, 0x32, ""},
    {{s::kZ}, 0x1D, "KeyZ"},
    {{0x2D}, 0x1B, "KeyX"},
    {{0x2E}, 0x06, "KeyC"},
    {{0x2F}, 0x19, "KeyV"},
    {{0x30}, 0x05, "KeyB"},
    {{0x31}, 0x11, "KeyN"},
    {{s::kM}, 0x10, "KeyM"},
    {{s::kComma}, 0x36, "Comma"},
    {{s::kPeriod}, 0x37, "Period"},
    {{s::kSlash}, 0x38, "Slash"},
    {{s::kRightShift}, 0xE5, "ShiftRight"},
    {{s::kKeypadStar}, 0x55, "NumpadMultiply"},
    {{s::kAlt}, 0xE2, "AltLeft"},
    {{s::kSpace}, 0x2C, "Space"},
    {{s::kCapsLock}, 0x39, "CapsLock"},
    {{s::kF1}, 0x3A, "F1"},
    {{0x3C}, 0x3B, "F2"},
    {{0x3D}, 0x3C, "F3"},
    {{0x3E}, 0x3D, "F4"},
    {{0x3F}, 0x3E, "F5"},
    {{0x40}, 0x3F, "F6"},
    {{0x41}, 0x40, "F7"},
    {{0x42}, 0x41, "F8"},
    {{0x43}, 0x42, "F9"},
    {{0x44}, 0x43, "F10"},
    {{s::kNumLock}, 0x53, "NumLock"},
    {{s::kScrollLock}, 0x47, "ScrollLock"},
    {{s::kKeypad7}, 0x5F, "Numpad7"},
    {{s::kKeypad8}, 0x60, "Numpad8"},
    {{s::kKeypad9}, 0x61, "Numpad9"},
    {{s::kKeypadMinus}, 0x56, "NumpadSubtract"},
    {{s::kKeypad4}, 0x5C, "Numpad4"},
    {{s::kKeypad5}, 0x5D, "Numpad5"},
    {{s::kKeypad6}, 0x5E, "Numpad6"},
    {{s::kKeypadPlus}, 0x57, "NumpadAdd"},
    {{s::kKeypad1}, 0x59, "Numpad1"},
    {{s::kKeypad2}, 0x5A, "Numpad2"},
    {{s::kKeypad3}, 0x5B, "Numpad3"},
    {{s::kKeypad0}, 0x62, "Numpad0"},
    {{s::kKeypadPeriod}, 0x63, "NumpadDecimal"},
    {{s::kExtraBackslash}, 0x64, "IntlBackslash"},
    {{s::kF11}, 0x44, "F11"},
    {{s::kF12}, 0x45, "F12"},
    {{s::kEnter, E}, 0x58, "NumpadEnter"},
    {{s::kCtrl, E}, 0xE4, "ControlRight"},
    {{s::kSlash, E}, 0x54, "NumpadDivide"},
    {{s::kKeypadStar, E}, 0x46, "PrintScreen"},
    {{s::kAlt, E}, 0xE6, "AltRight"},
    // The PC sends E1 1D 45; the 0xE0 flag tells it from Num Lock.
    {{s::kNumLock, E}, 0x48, "Pause"},
    {{s::kKeypad7, E}, 0x4A, "Home"},
    {{s::kKeypad8, E}, 0x52, "ArrowUp"},
    {{s::kKeypad9, E}, 0x4B, "PageUp"},
    {{s::kKeypad4, E}, 0x50, "ArrowLeft"},
    {{s::kKeypad6, E}, 0x4F, "ArrowRight"},
    {{s::kKeypad1, E}, 0x4D, "End"},
    {{s::kKeypad2, E}, 0x51, "ArrowDown"},
    {{s::kKeypad3, E}, 0x4E, "PageDown"},
    {{s::kKeypad0, E}, 0x49, "Insert"},
    {{s::kKeypadPeriod, E}, 0x4C, "Delete"},
    {{0x5B, E}, 0xE3, "MetaLeft"},
    {{0x5C, E}, 0xE7, "MetaRight"},
    {{0x5D, E}, 0x65, "ContextMenu"},
};

// The keyboard page's usages end at 0xE7 (the right GUI key).
constexpr int kUsages = 0x100;

// Turns the rows around into an array indexed by usage, so a lookup costs one read. Slots no row
// names keep the empty PcScan. Since kByUsage is constexpr, the array is filled at compile time
// and no static initialisation order matters.
struct UsageLookup {
  std::array<PcScan, kUsages> by_usage{};
  constexpr UsageLookup() {
    for (const KeyRow& row : kRows) by_usage[row.hid_usage] = row.pc;
  }
};
constexpr UsageLookup kByUsage;

}  // namespace

// The span views static storage, so it stays valid for the whole run.
std::span<const KeyRow> KeyTable() {
  return kRows;
}

PcScan PcScanOfHidUsage(int usage) {
  // Tested on the int before indexing, so negative values and those from 0x100 up get the empty
  // result.
  if (usage < 0 || usage >= kUsages) return {};
  return kByUsage.by_usage[usage];
}

PcScan PcScanOfCode(std::string_view code) {
  // A row without a browser name holds an empty string, which an empty code would otherwise match.
  if (code.empty()) return {};
  for (const KeyRow& row : kRows) {
    if (row.code == code) return row.pc;
  }
  return {};
}

// True only when the key was held, so a repeated release, or one whose press was never recorded,
// gives false and changes nothing.
bool HeldKeys::Release(PcScan key) {
  if (key.scan == 0 || !down_.test(Index(key))) return false;
  down_.reset(Index(key));
  return true;
}

void HeldKeys::ReleaseAll(const std::function<void(const PhysicalKey&)>& emit) {
  for (int i = 0; i < static_cast<int>(down_.size()); ++i) {
    if (!down_.test(i)) continue;
    PhysicalKey key;
    // The index carries the scan code in its low eight bits and the prefix flag in bit 0x100:
    // 0x11D becomes scan 0x1D with extended set.
    key.scan = static_cast<uint8_t>(i & 0xFF);
    key.extended = (i & 0x100) != 0;
    key.down = false;
    emit(key);
  }
  // Cleared only after the loop, so every key still counts as held while emit runs.
  down_.reset();
}

}  // namespace quorvane::host
