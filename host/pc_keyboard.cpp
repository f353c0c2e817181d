#include "host/pc_keyboard.h"

#include <array>

#include "pc/key_codes.h"

namespace quorvane::host {
namespace {

namespace scan = pc::scan;
namespace code = pc::code;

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
constexpr std::array<Row, scan::kF12 + 1> MakeMainRows() {
  std::array<Row, scan::kF12 + 1> rows{};
  using namespace pc::scan;
  rows[kEscape] = {W(kEscape, 27), W(kEscape, 27), W(kEscape, 27), W(kEscape, 0)};
  const char digits[] = "1234567890";
  const char shifted_digits[] = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i) {
    const int at = kDigit1 + i;
    rows[at] = {W(at, digits[i]), W(at, shifted_digits[i]), 0, W(code::kAlt1 + i, 0)};
  }
  rows[kDigit2].ctrl = W(code::kCtrl2, 0);  // Ctrl+2: the NUL character, as a key code
  rows[kDigit6].ctrl = W(kDigit6, 30);      // Ctrl+6
  rows[kMinus] = {W(kMinus, '-'), W(kMinus, '_'), W(kMinus, 31), W(code::kAltMinus, 0)};
  rows[kEquals] = {W(kEquals, '='), W(kEquals, '+'), 0, W(code::kAltEquals, 0)};
  rows[kBackspace] = {W(kBackspace, 8), W(kBackspace, 8), W(kBackspace, 127), W(kBackspace, 0)};
  rows[kTab] = {W(kTab, 9), W(code::kShiftTab, 0), W(code::kCtrlTab, 0), W(code::kAltTab, 0)};
  const char top[] = "qwertyuiop";
  for (int i = 0; i < 10; ++i) rows[kQ + i] = Letter(kQ + i, top[i]);
  rows[kLeftBracket] = {W(kLeftBracket, '['), W(kLeftBracket, '{'), W(kLeftBracket, 27),
                        W(kLeftBracket, 0)};
  rows[kRightBracket] = {W(kRightBracket, ']'), W(kRightBracket, '}'), W(kRightBracket, 29),
                         W(kRightBracket, 0)};
  rows[kEnter] = {W(kEnter, 13), W(kEnter, 13), W(kEnter, 10), W(kEnter, 0)};
  const char home[] = "asdfghjkl";
  for (int i = 0; i < 9; ++i) rows[kA + i] = Letter(kA + i, home[i]);
  rows[kSemicolon] = {W(kSemicolon, ';'), W(kSemicolon, ':'), 0, W(kSemicolon, 0)};
  rows[kQuote] = {W(kQuote, '\''), W(kQuote, '"'), 0, W(kQuote, 0)};
  rows[kBackquote] = {W(kBackquote, '`'), W(kBackquote, '~'), 0, W(kBackquote, 0)};
  rows[kBackslash] = {W(kBackslash, '\\'), W(kBackslash, '|'), W(kBackslash, 28), W(kBackslash, 0)};
  const char bottom[] = "zxcvbnm";
  for (int i = 0; i < 7; ++i) rows[kZ + i] = Letter(kZ + i, bottom[i]);
  rows[kComma] = {W(kComma, ','), W(kComma, '<'), 0, W(kComma, 0)};
  rows[kPeriod] = {W(kPeriod, '.'), W(kPeriod, '>'), 0, W(kPeriod, 0)};
  rows[kSlash] = {W(kSlash, '/'), W(kSlash, '?'), 0, W(kSlash, 0)};
  rows[kKeypadStar] = {W(kKeypadStar, '*'), W(kKeypadStar, '*'), W(code::kCtrlKeypadStar, 0),
                       W(kKeypadStar, 0)};
  rows[kSpace] = {W(kSpace, ' '), W(kSpace, ' '), W(kSpace, ' '), W(kSpace, ' ')};
  for (int i = 0; i < 10; ++i) {
    rows[kF1 + i] =
        Function(code::kF1 + i, code::kShiftF1 + i, code::kCtrlF1 + i, code::kAltF1 + i);
  }
  rows[kKeypad7] = Keypad(kKeypad7, '7', code::kCtrlHome);
  rows[kKeypad8] = Keypad(kKeypad8, '8', code::kCtrlUp);
  rows[kKeypad9] = Keypad(kKeypad9, '9', code::kCtrlPageUp);
  rows[kKeypadMinus] = {W(kKeypadMinus, '-'), W(kKeypadMinus, '-'), W(code::kCtrlKeypadMinus, 0),
                        W(kKeypadMinus, 0)};
  rows[kKeypad4] = Keypad(kKeypad4, '4', code::kCtrlLeft);
  rows[kKeypad5] = Keypad(kKeypad5, '5', code::kCtrlKeypad5);
  rows[kKeypad6] = Keypad(kKeypad6, '6', code::kCtrlRight);
  rows[kKeypadPlus] = {W(kKeypadPlus, '+'), W(kKeypadPlus, '+'), W(code::kCtrlKeypadPlus, 0),
                       W(kKeypadPlus, 0)};
  rows[kKeypad1] = Keypad(kKeypad1, '1', code::kCtrlEnd);
  rows[kKeypad2] = Keypad(kKeypad2, '2', code::kCtrlDown);
  rows[kKeypad3] = Keypad(kKeypad3, '3', code::kCtrlPageDown);
  rows[kKeypad0] = Keypad(kKeypad0, '0', code::kCtrlInsert);
  rows[kKeypadPeriod] = Keypad(kKeypadPeriod, '.', code::kCtrlDelete);
  rows[kExtraBackslash] = {W(kExtraBackslash, '\\'), W(kExtraBackslash, '|'), 0, 0};
  rows[kF11] = Function(code::kF11, code::kShiftF11, code::kCtrlF11, code::kAltF11);
  rows[kF12] = Function(code::kF12, code::kShiftF11 + 1, code::kCtrlF11 + 1, code::kAltF12);
  return rows;
}
constexpr std::array<Row, scan::kF12 + 1> kMainRows = MakeMainRows();

// The keys behind the 0xE0 prefix. The separate cursor block gives the same codes as the
// keypad with Num Lock off, whatever Num Lock says.
struct ExtendedRow {
  uint8_t scan;
  Row row;
};
constexpr ExtendedRow kExtendedRows[] = {
    {scan::kEnter,
     {W(scan::kEnter, 13), W(scan::kEnter, 13), W(scan::kEnter, 10), W(code::kAltKeypadEnter, 0)}},
    {scan::kSlash,
     {W(scan::kSlash, '/'), W(scan::kSlash, '/'), W(code::kCtrlKeypadSlash, 0),
      W(code::kAltKeypadSlash, 0)}},
    {scan::kKeypadStar, {0, 0, W(code::kCtrlPrintScreen, 0), 0}},  // Print Screen
    {scan::kKeypad7, Function(code::kHome, code::kHome, code::kCtrlHome, code::kAltHome)},
    {scan::kKeypad8, Function(code::kUp, code::kUp, code::kCtrlUp, code::kAltUp)},
    {scan::kKeypad9, Function(code::kPageUp, code::kPageUp, code::kCtrlPageUp, code::kAltPageUp)},
    {scan::kKeypad4, Function(code::kLeft, code::kLeft, code::kCtrlLeft, code::kAltLeft)},
    {scan::kKeypad6, Function(code::kRight, code::kRight, code::kCtrlRight, code::kAltRight)},
    {scan::kKeypad1, Function(code::kEnd, code::kEnd, code::kCtrlEnd, code::kAltEnd)},
    {scan::kKeypad2, Function(code::kDown, code::kDown, code::kCtrlDown, code::kAltDown)},
    {scan::kKeypad3,
     Function(code::kPageDown, code::kPageDown, code::kCtrlPageDown, code::kAltPageDown)},
    {scan::kKeypad0, Function(code::kInsert, code::kInsert, code::kCtrlInsert, code::kAltInsert)},
    {scan::kKeypadPeriod,
     Function(code::kDelete, code::kDelete, code::kCtrlDelete, code::kAltDelete)},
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
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(scan::kDigit1 + (c - '1'));
  if (c == '0') return scan::kDigit0;
  if (c < 'a' || c > 'z') return 0;
  for (uint8_t at = scan::kQ; at <= scan::kM; ++at) {
    if ((kMainRows[at].flags & kLetter) && (kMainRows[at].plain & 0xFF) == c) return at;
  }
  return 0;
}

// The keypad's 0 to 9 and point, whose digit Num Lock and Shift choose.
bool IsKeypadDigit(const PhysicalKey& key) {
  return !key.extended && (RowOf(key.scan, false).flags & kKeypad);
}

PcKey::Kind KindOf(const PhysicalKey& key) {
  const bool ctrl = key.mods.ctrl;
  if (key.extended) {
    switch (key.scan) {
      case scan::kCtrl:  // right Ctrl
      case scan::kAlt:   // right Alt / AltGr
        return PcKey::Kind::kModifier;
      case scan::kNumLock:  // Pause/Break
        return ctrl ? PcKey::Kind::kBreak : PcKey::Kind::kPause;
      case scan::kScrollLock:  // Ctrl+Break as some keyboards send it
        return PcKey::Kind::kBreak;
      default:
        return PcKey::Kind::kOrdinary;
    }
  }
  switch (key.scan) {
    case scan::kCtrl:  // left Ctrl
    case scan::kLeftShift:
    case scan::kRightShift:
    case scan::kAlt:  // left Alt
    case scan::kCapsLock:
      return PcKey::Kind::kModifier;
    case scan::kNumLock:  // with Ctrl the PC's pause key
      return ctrl ? PcKey::Kind::kPause : PcKey::Kind::kModifier;
    case scan::kScrollLock:  // with Ctrl the break key of boards without Pause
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

  Rule rule = RuleOf(key);
  // The keypad's digits and point are the PC's own: Shift turns Num Lock around for them.
  // A layout that types nothing there (X11 gives Shift+keypad 8 no text with Num Lock
  // off) must not lose the digit the PC gives.
  const bool keypad = IsKeypadDigit(key);
  if (rule == Rule::kText && key.typed == kTypedLost && keypad && !key.mods.ctrl && !key.mods.alt &&
      !key.mods.altgr) {
    rule = Rule::kPlain;
  }
  if (rule == Rule::kText) {
    if (key.typed > 0 && key.typed <= 0xFF) {
      out.character = static_cast<uint8_t>(key.typed);
      out.keycode = key.scan;
    }
    return out;
  }

  // A letter or digit the layout prints moves the key to its US place for the codes; the
  // keypad's digits are no layout's and stay where they are (Ctrl+keypad 8 is Ctrl+Up).
  uint8_t letter_scan = key.extended || keypad ? 0 : ScanOfLetter(key.layout_letter);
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
  uint8_t letter_scan = key.extended || IsKeypadDigit(key) ? 0 : ScanOfLetter(key.layout_letter);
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
