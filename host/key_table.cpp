/*
 * Translates the names hosts give a key (HID usage, browser code, kitty number) into PC scan
 * codes, all from one constant table. Usages go through an array derived from that table at
 * compile time; codes and kitty numbers search the rows. UsKeyTyping works the other way, from
 * character to key, by trying keys on MapPcKey, so it follows that mapping without a table of its
 * own. HeldKeys is the one part whose state changes between calls: a bit for each scan code and
 * prefix.
 */
#include "host/key_table.h"

#include <array>

#include "pc/key_codes.h"

namespace quorvane::host {
namespace {

namespace s = pc::scan;
constexpr bool E = true;  // behind 0xE0

// A usage, a nonempty code and a nonzero kitty number must each stay unique here: with duplicates
// the usage array would keep the last row, the searches the first. Scan codes may repeat, as
// Backslash shows.
constexpr KeyRow kRows[] = {
    {{s::kEscape}, 0x29, "Escape", 27},
    {{s::kDigit1}, 0x1E, "Digit1", 49},
    {{0x03}, 0x1F, "Digit2", 50},
    {{0x04}, 0x20, "Digit3", 51},
    {{0x05}, 0x21, "Digit4", 52},
    {{0x06}, 0x22, "Digit5", 53},
    {{0x07}, 0x23, "Digit6", 54},
    {{0x08}, 0x24, "Digit7", 55},
    {{0x09}, 0x25, "Digit8", 56},
    {{0x0A}, 0x26, "Digit9", 57},
    {{s::kDigit0}, 0x27, "Digit0", 48},
    {{s::kMinus}, 0x2D, "Minus", 45},
    {{s::kEquals}, 0x2E, "Equal", 61},
    {{s::kBackspace}, 0x2A, "Backspace", 127},
    {{s::kTab}, 0x2B, "Tab", 9},
    {{s::kQ}, 0x14, "KeyQ", 113},
    {{0x11}, 0x1A, "KeyW", 119},
    {{0x12}, 0x08, "KeyE", 101},
    {{0x13}, 0x15, "KeyR", 114},
    {{0x14}, 0x17, "KeyT", 116},
    {{0x15}, 0x1C, "KeyY", 121},
    {{0x16}, 0x18, "KeyU", 117},
    {{0x17}, 0x0C, "KeyI", 105},
    {{0x18}, 0x12, "KeyO", 111},
    {{0x19}, 0x13, "KeyP", 112},
    {{s::kLeftBracket}, 0x2F, "BracketLeft", 91},
    {{s::kRightBracket}, 0x30, "BracketRight", 93},
    {{s::kEnter}, 0x28, "Enter", 13},
    {{s::kCtrl}, 0xE0, "ControlLeft", 57442},
    {{s::kA}, 0x04, "KeyA", 97},
    {{0x1F}, 0x16, "KeyS", 115},
    {{0x20}, 0x07, "KeyD", 100},
    {{0x21}, 0x09, "KeyF", 102},
    {{0x22}, 0x0A, "KeyG", 103},
    {{0x23}, 0x0B, "KeyH", 104},
    {{0x24}, 0x0D, "KeyJ", 106},
    {{0x25}, 0x0E, "KeyK", 107},
    {{0x26}, 0x0F, "KeyL", 108},
    {{s::kSemicolon}, 0x33, "Semicolon", 59},
    {{s::kQuote}, 0x34, "Quote", 39},
    {{s::kBackquote}, 0x35, "Backquote", 96},
    {{s::kLeftShift}, 0xE1, "ShiftLeft", 57441},
    {{s::kBackslash}, 0x31, "Backslash", 92},
    // ISO boards' # key sits at the US \ code; the browser calls it Backslash too.
    {{s::kBackslash}, 0x32, "", 0},
    {{s::kZ}, 0x1D, "KeyZ", 122},
    {{0x2D}, 0x1B, "KeyX", 120},
    {{0x2E}, 0x06, "KeyC", 99},
    {{0x2F}, 0x19, "KeyV", 118},
    {{0x30}, 0x05, "KeyB", 98},
    {{0x31}, 0x11, "KeyN", 110},
    {{s::kM}, 0x10, "KeyM", 109},
    {{s::kComma}, 0x36, "Comma", 44},
    {{s::kPeriod}, 0x37, "Period", 46},
    {{s::kSlash}, 0x38, "Slash", 47},
    {{s::kRightShift}, 0xE5, "ShiftRight", 57447},
    {{s::kKeypadStar}, 0x55, "NumpadMultiply", 57411},
    {{s::kAlt}, 0xE2, "AltLeft", 57443},
    {{s::kSpace}, 0x2C, "Space", 32},
    {{s::kCapsLock}, 0x39, "CapsLock", 57358},
    {{s::kF1}, 0x3A, "F1", 57364},
    {{0x3C}, 0x3B, "F2", 57365},
    {{0x3D}, 0x3C, "F3", 57366},
    {{0x3E}, 0x3D, "F4", 57367},
    {{0x3F}, 0x3E, "F5", 57368},
    {{0x40}, 0x3F, "F6", 57369},
    {{0x41}, 0x40, "F7", 57370},
    {{0x42}, 0x41, "F8", 57371},
    {{0x43}, 0x42, "F9", 57372},
    {{0x44}, 0x43, "F10", 57373},
    {{s::kNumLock}, 0x53, "NumLock", 57360},
    {{s::kScrollLock}, 0x47, "ScrollLock", 57359},
    {{s::kKeypad7}, 0x5F, "Numpad7", 57406},
    {{s::kKeypad8}, 0x60, "Numpad8", 57407},
    {{s::kKeypad9}, 0x61, "Numpad9", 57408},
    {{s::kKeypadMinus}, 0x56, "NumpadSubtract", 57412},
    {{s::kKeypad4}, 0x5C, "Numpad4", 57403},
    {{s::kKeypad5}, 0x5D, "Numpad5", 57404},
    {{s::kKeypad6}, 0x5E, "Numpad6", 57405},
    {{s::kKeypadPlus}, 0x57, "NumpadAdd", 57413},
    {{s::kKeypad1}, 0x59, "Numpad1", 57400},
    {{s::kKeypad2}, 0x5A, "Numpad2", 57401},
    {{s::kKeypad3}, 0x5B, "Numpad3", 57402},
    {{s::kKeypad0}, 0x62, "Numpad0", 57399},
    {{s::kKeypadPeriod}, 0x63, "NumpadDecimal", 57409},
    {{s::kExtraBackslash}, 0x64, "IntlBackslash", 0},
    {{s::kF11}, 0x44, "F11", 57374},
    {{s::kF12}, 0x45, "F12", 57375},
    {{s::kEnter, E}, 0x58, "NumpadEnter", 57414},
    {{s::kCtrl, E}, 0xE4, "ControlRight", 57448},
    {{s::kSlash, E}, 0x54, "NumpadDivide", 57410},
    {{s::kKeypadStar, E}, 0x46, "PrintScreen", 57361},
    {{s::kAlt, E}, 0xE6, "AltRight", 57449},
    // The PC sends E1 1D 45; the 0xE0 flag tells it from Num Lock.
    {{s::kNumLock, E}, 0x48, "Pause", 57362},
    {{s::kKeypad7, E}, 0x4A, "Home", 57356},
    {{s::kKeypad8, E}, 0x52, "ArrowUp", 57352},
    {{s::kKeypad9, E}, 0x4B, "PageUp", 57354},
    {{s::kKeypad4, E}, 0x50, "ArrowLeft", 57350},
    {{s::kKeypad6, E}, 0x4F, "ArrowRight", 57351},
    {{s::kKeypad1, E}, 0x4D, "End", 57357},
    {{s::kKeypad2, E}, 0x51, "ArrowDown", 57353},
    {{s::kKeypad3, E}, 0x4E, "PageDown", 57355},
    {{s::kKeypad0, E}, 0x49, "Insert", 57348},
    {{s::kKeypadPeriod, E}, 0x4C, "Delete", 57349},
    {{0x5B, E}, 0xE3, "MetaLeft", 57444},
    {{0x5C, E}, 0xE7, "MetaRight", 57450},
    {{0x5D, E}, 0x65, "ContextMenu", 57363},
};

// The keyboard page's usages end at 0xE7 (the right GUI key).
constexpr int kUsages = 0x100;

// Slots no row fills keep scan 0, which means no such key. Since kByUsage is constexpr, a row with
// a usage of 0x100 or more stops the build instead of writing past the array.
struct UsageLookup {
  std::array<PcScan, kUsages> by_usage{};
  constexpr UsageLookup() {
    for (const KeyRow& row : kRows) by_usage[row.hid_usage] = row.pc;
  }
};
constexpr UsageLookup kByUsage;

}  // namespace

std::span<const KeyRow> KeyTable() {
  return kRows;
}

PcScan PcScanOfHidUsage(int usage) {
  // Checked as an int before indexing, so negative or larger host numbers give no key.
  if (usage < 0 || usage >= kUsages) return {};
  return kByUsage.by_usage[usage];
}

PcScan PcScanOfKittyKey(uint32_t number) {
  // 0 marks rows without a kitty number; searching for it would return the first of those.
  if (number == 0) return {};
  for (const KeyRow& row : kRows) {
    if (row.kitty == number) return row.pc;
  }
  return {};
}

PcScan PcScanOfCode(std::string_view code) {
  // An empty code would match the ISO row and come back as Backslash.
  if (code.empty()) return {};
  for (const KeyRow& row : kRows) {
    if (row.code == code) return row.pc;
  }
  return {};
}

// Plain and shifted keys are tried before Ctrl, lowest scan code first: 27 gives Escape, not
// Ctrl+[. 'S' (83) gives scan 0x1F with Shift, and 19 the same scan with Ctrl.
PhysicalKey UsKeyTyping(uint8_t character) {
  PhysicalKey key;
  for (const bool ctrl : {false, true}) {
    key.mods.ctrl = ctrl;
    // Character 0 skips the search, because MapPcKey also reports 0 for keys that type nothing,
    // such as F1.
    for (int scan = 1; scan < 0x80 && character != 0; ++scan) {
      key.scan = static_cast<uint8_t>(scan);
      for (const bool shift : {false, true}) {
        // MapPcKey ignores Shift under Ctrl alone, so the Ctrl pass tries Ctrl by itself.
        key.mods.shift = shift && !ctrl;
        const PcKey typed = MapPcKey(key);
        if (typed.kind == PcKey::Kind::kOrdinary && typed.character == character) return key;
      }
    }
  }
  // A fresh key is needed: after the loops the old one still has Ctrl set, and under Ctrl alone
  // MapPcKey disregards typed.
  PhysicalKey layout_only;  // a character only another layout types
  layout_only.typed = character;
  return layout_only;
}

bool HeldKeys::Release(PcScan key) {
  // Scan 0 is the lookups' answer for no key, so it never counts as held.
  if (key.scan == 0 || !down_.test(Index(key))) return false;
  down_.reset(Index(key));
  return true;
}

// Keys go up in index order, not the order pressed: unprefixed ones first, then those behind 0xE0.
// Each bit number is split back the way Index built it: 0x15B becomes scan 0x5B, extended. The
// modifiers in the emitted events are all left false.
void HeldKeys::ReleaseAll(const std::function<void(const PhysicalKey&)>& emit) {
  for (int i = 0; i < static_cast<int>(down_.size()); ++i) {
    if (!down_.test(i)) continue;
    PhysicalKey key;
    key.scan = static_cast<uint8_t>(i & 0xFF);
    key.extended = (i & 0x100) != 0;
    key.down = false;
    emit(key);
  }
  down_.reset();
}

}  // namespace quorvane::host
