#include "host/pc_keyboard.h"

#include <array>

namespace quorvane::host {
namespace {

// A BIOS keyboard word: the key code in the high byte, the character in the low byte.
// 0 means the combination gives nothing.
using Word = uint16_t;

constexpr Word W(int code, int character) {
  return static_cast<Word>((code << 8) | character);
}

enum Flags : uint8_t {
  kNone = 0,
  kLetter = 1,  // Caps Lock swaps its case
  kKeypad = 2,  // Num Lock (or Shift) turns the cursor function into the digit
};

// What one physical key gives, alone and with each modifier. For keypad keys, `plain`
// is the cursor function and `shifted` the digit.
struct Row {
  Word plain = 0;
  Word shifted = 0;
  Word ctrl = 0;
  Word alt = 0;
  uint8_t flags = kNone;
};

constexpr Row Letter(int scan, char lower) {
  return {W(scan, lower), W(scan, lower - 'a' + 'A'), W(scan, lower - 'a' + 1), W(scan, 0),
          kLetter};
}

constexpr Row Keypad(int scan, char digit, int ctrl_code) {
  // Alt with a keypad digit is the PC's Alt+number entry, which is not modelled: nothing.
  return {W(scan, 0), W(scan, digit), W(ctrl_code, 0), 0, kKeypad};
}

constexpr Row Function(int plain, int shifted, int ctrl, int alt) {
  return {W(plain, 0), W(shifted, 0), W(ctrl, 0), W(alt, 0), kNone};
}

// The keys of a US keyboard without the 0xE0 prefix, by set-1 scan code.
constexpr std::array<Row, 0x59> MakeMainRows() {
  std::array<Row, 0x59> rows{};
  rows[0x01] = {W(0x01, 27), W(0x01, 27), W(0x01, 27), W(0x01, 0)};
  const char digits[] = "1234567890";
  const char shifted_digits[] = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i) {
    int scan = 0x02 + i;
    rows[scan] = {W(scan, digits[i]), W(scan, shifted_digits[i]), 0, W(120 + i, 0)};
  }
  rows[0x03].ctrl = W(3, 0);      // Ctrl+2: the NUL character, as code 3
  rows[0x07].ctrl = W(0x07, 30);  // Ctrl+6
  rows[0x0C] = {W(0x0C, '-'), W(0x0C, '_'), W(0x0C, 31), W(130, 0)};
  rows[0x0D] = {W(0x0D, '='), W(0x0D, '+'), 0, W(131, 0)};
  rows[0x0E] = {W(0x0E, 8), W(0x0E, 8), W(0x0E, 127), W(0x0E, 0)};
  rows[0x0F] = {W(0x0F, 9), W(0x0F, 0), W(148, 0), W(165, 0)};
  const char top[] = "qwertyuiop";
  for (int i = 0; i < 10; ++i) rows[0x10 + i] = Letter(0x10 + i, top[i]);
  rows[0x1A] = {W(0x1A, '['), W(0x1A, '{'), W(0x1A, 27), W(0x1A, 0)};
  rows[0x1B] = {W(0x1B, ']'), W(0x1B, '}'), W(0x1B, 29), W(0x1B, 0)};
  rows[0x1C] = {W(0x1C, 13), W(0x1C, 13), W(0x1C, 10), W(0x1C, 0)};
  const char home[] = "asdfghjkl";
  for (int i = 0; i < 9; ++i) rows[0x1E + i] = Letter(0x1E + i, home[i]);
  rows[0x27] = {W(0x27, ';'), W(0x27, ':'), 0, W(0x27, 0)};
  rows[0x28] = {W(0x28, '\''), W(0x28, '"'), 0, W(0x28, 0)};
  rows[0x29] = {W(0x29, '`'), W(0x29, '~'), 0, W(0x29, 0)};
  rows[0x2B] = {W(0x2B, '\\'), W(0x2B, '|'), W(0x2B, 28), W(0x2B, 0)};
  const char bottom[] = "zxcvbnm";
  for (int i = 0; i < 7; ++i) rows[0x2C + i] = Letter(0x2C + i, bottom[i]);
  rows[0x33] = {W(0x33, ','), W(0x33, '<'), 0, W(0x33, 0)};
  rows[0x34] = {W(0x34, '.'), W(0x34, '>'), 0, W(0x34, 0)};
  rows[0x35] = {W(0x35, '/'), W(0x35, '?'), 0, W(0x35, 0)};
  rows[0x37] = {W(0x37, '*'), W(0x37, '*'), W(150, 0), W(0x37, 0)};
  rows[0x39] = {W(0x39, ' '), W(0x39, ' '), W(0x39, ' '), W(0x39, ' ')};
  for (int i = 0; i < 10; ++i) rows[0x3B + i] = Function(59 + i, 84 + i, 94 + i, 104 + i);
  rows[0x47] = Keypad(0x47, '7', 119);
  rows[0x48] = Keypad(0x48, '8', 141);
  rows[0x49] = Keypad(0x49, '9', 132);
  rows[0x4A] = {W(0x4A, '-'), W(0x4A, '-'), W(142, 0), W(0x4A, 0)};
  rows[0x4B] = Keypad(0x4B, '4', 115);
  rows[0x4C] = Keypad(0x4C, '5', 143);
  rows[0x4D] = Keypad(0x4D, '6', 116);
  rows[0x4E] = {W(0x4E, '+'), W(0x4E, '+'), W(144, 0), W(0x4E, 0)};
  rows[0x4F] = Keypad(0x4F, '1', 117);
  rows[0x50] = Keypad(0x50, '2', 145);
  rows[0x51] = Keypad(0x51, '3', 118);
  rows[0x52] = Keypad(0x52, '0', 146);
  rows[0x53] = Keypad(0x53, '.', 147);
  rows[0x56] = {W(0x56, '\\'), W(0x56, '|'), 0, 0};  // the extra key of 102-key boards
  rows[0x57] = Function(133, 135, 137, 139);
  rows[0x58] = Function(134, 136, 138, 140);
  return rows;
}
constexpr std::array<Row, 0x59> kMainRows = MakeMainRows();

// The keys behind the 0xE0 prefix. The separate cursor block gives the same codes as the
// keypad with Num Lock off, whatever Num Lock says.
struct ExtendedRow {
  uint8_t scan;
  Row row;
};
constexpr ExtendedRow kExtendedRows[] = {
    {0x1C, {W(0x1C, 13), W(0x1C, 13), W(0x1C, 10), W(166, 0)}},  // keypad Enter
    {0x35, {W(0x35, '/'), W(0x35, '/'), W(149, 0), W(164, 0)}},  // keypad /
    {0x37, {0, 0, W(114, 0), 0}},                                // Print Screen
    {0x47, Function(0x47, 0x47, 119, 151)},                      // Home
    {0x48, Function(0x48, 0x48, 141, 152)},                      // Up
    {0x49, Function(0x49, 0x49, 132, 153)},                      // Page Up
    {0x4B, Function(0x4B, 0x4B, 115, 155)},                      // Left
    {0x4D, Function(0x4D, 0x4D, 116, 157)},                      // Right
    {0x4F, Function(0x4F, 0x4F, 117, 159)},                      // End
    {0x50, Function(0x50, 0x50, 145, 160)},                      // Down
    {0x51, Function(0x51, 0x51, 118, 161)},                      // Page Down
    {0x52, Function(0x52, 0x52, 146, 162)},                      // Insert
    {0x53, Function(0x53, 0x53, 147, 163)},                      // Delete
};

constexpr Row kNothing{};

const Row& RowOf(uint8_t scan, bool extended) {
  if (!extended) return scan < kMainRows.size() ? kMainRows[scan] : kNothing;
  for (const ExtendedRow& e : kExtendedRows) {
    if (e.scan == scan) return e.row;
  }
  return kNothing;
}

// The US scan code of the key printed with a letter or digit, or 0.
uint8_t ScanOfLetter(char c) {
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(0x02 + (c - '1'));
  if (c == '0') return 0x0B;
  if (c < 'a' || c > 'z') return 0;
  for (uint8_t scan = 0x10; scan <= 0x32; ++scan) {
    if ((kMainRows[scan].flags & kLetter) && (kMainRows[scan].plain & 0xFF) == c) return scan;
  }
  return 0;
}

PcKey::Kind KindOf(const PhysicalKey& key) {
  const bool ctrl = key.mods.ctrl;
  if (key.extended) {
    switch (key.scan) {
      case 0x1D:  // right Ctrl
      case 0x38:  // right Alt / AltGr
        return PcKey::Kind::kModifier;
      case 0x45:  // Pause/Break
        return ctrl ? PcKey::Kind::kBreak : PcKey::Kind::kPause;
      case 0x46:  // Ctrl+Break as some keyboards send it
        return PcKey::Kind::kBreak;
      default:
        return PcKey::Kind::kOrdinary;
    }
  }
  switch (key.scan) {
    case 0x1D:  // left Ctrl
    case 0x2A:  // left Shift
    case 0x36:  // right Shift
    case 0x38:  // left Alt
    case 0x3A:  // Caps Lock
      return PcKey::Kind::kModifier;
    case 0x45:  // Num Lock; with Ctrl the PC's pause key
      return ctrl ? PcKey::Kind::kPause : PcKey::Kind::kModifier;
    case 0x46:  // Scroll Lock; with Ctrl the break key of boards without Pause
      return ctrl ? PcKey::Kind::kBreak : PcKey::Kind::kModifier;
    default:
      return PcKey::Kind::kOrdinary;
  }
}

enum class Rule { kText, kPlain, kCtrl, kAlt };

// Under Ctrl alone or Alt alone the BIOS codes count, whatever the layout typed (X11 types
// "a" for Alt+A). AltGr, and Ctrl+Alt as some systems send AltGr, let the layout's text win.
Rule RuleOf(const PhysicalKey& key) {
  const PcModifiers& m = key.mods;
  const bool alt_alone = m.alt && !m.ctrl;
  const bool ctrl_alone = m.ctrl && !m.alt && !m.altgr;
  if (key.typed != kTypedNone && !alt_alone && !ctrl_alone) return Rule::kText;
  if (m.alt || m.altgr) return Rule::kAlt;
  if (m.ctrl) return Rule::kCtrl;
  return Rule::kPlain;
}

Word PlainWord(const Row& row, const PcModifiers& m) {
  bool upper = m.shift;
  if (row.flags & kLetter) upper = upper != m.caps_lock;
  if (row.flags & kKeypad) upper = upper != m.num_lock;
  return upper ? row.shifted : row.plain;
}

PcKey Nothing(const PhysicalKey& key) {
  PcKey out;
  out.kind = PcKey::Kind::kOrdinary;
  out.down = true;
  out.extended = key.extended;
  out.scan = key.scan;
  return out;
}

}  // namespace

PcKey MapPcKey(const PhysicalKey& key) {
  PcKey out = Nothing(key);
  out.kind = KindOf(key);
  out.down = key.down;
  if (!key.down || out.kind != PcKey::Kind::kOrdinary) return out;

  const Rule rule = RuleOf(key);
  if (rule == Rule::kText) {
    if (key.typed > 0 && key.typed <= 0xFF) {
      out.character = static_cast<uint8_t>(key.typed);
      out.keycode = key.scan;
    }
    return out;
  }

  // A letter or digit the layout prints moves the key to its US place for the codes.
  uint8_t letter_scan = key.extended ? 0 : ScanOfLetter(key.layout_letter);
  const Row& row = RowOf(letter_scan ? letter_scan : key.scan, key.extended);
  Word word = 0;
  switch (rule) {
    case Rule::kCtrl:
      word = row.ctrl;
      break;
    case Rule::kAlt:
      word = row.alt;
      break;
    default:
      word = PlainWord(row, key.mods);
      // Without Ctrl or Alt the key code stays the physical key's, as with typed text.
      if ((word & 0xFF) != 0 && letter_scan) word = W(key.scan, word & 0xFF);
      break;
  }
  out.character = static_cast<uint8_t>(word & 0xFF);
  out.keycode = static_cast<uint8_t>(word >> 8);
  return out;
}

bool TypesText(const PhysicalKey& key) {
  if (!key.down || KindOf(key) != PcKey::Kind::kOrdinary) return false;
  const PcModifiers& m = key.mods;
  if (m.ctrl || m.alt) return false;
  uint8_t letter_scan = key.extended ? 0 : ScanOfLetter(key.layout_letter);
  const Row& row = RowOf(letter_scan ? letter_scan : key.scan, key.extended);
  return (PlainWord(row, m) & 0xFF) >= 0x20;
}

size_t DecodeUtf8(std::string_view text, char32_t* code_point) {
  if (text.empty()) return 0;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  }
  bool ok = length != 0 && text.size() >= length;
  for (size_t i = 1; ok && i < length; ++i) {
    ok = (byte(i) & 0xC0) == 0x80;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if (!ok || value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    *code_point = 0xFFFD;
    return 1;
  }
  *code_point = value;
  return length;
}

}  // namespace quorvane::host
