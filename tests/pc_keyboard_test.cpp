/*
 * Checks how a key press on the host becomes the character and code a PC program would read, and
 * the lookups and bookkeeping around that step. Most cases are table rows: a row's flag word is
 * unpacked into a physical key, mapped, and the result compared field by field. The keypad is
 * swept separately over Shift, Num Lock and what the layout reports, because those three interact.
 * The later tests hold the key table to one row per physical key, reachable by usage number and by
 * browser name, and then check that a key is released once and only after it was pressed.
 */
#include "host/pc_keyboard.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/key_table.h"

namespace quorvane::host {
namespace {

using Kind = PcKey::Kind;

// One bit each, so a row can combine them with |: EXT | C is 66, the prefix and Ctrl. EXT and UP
// are not modifiers but travel in the same word, and ToKey sorts them out. A row with 0 is a plain
// press without the prefix.
enum Mod : unsigned {
  S = 1,      // Shift
  C = 2,      // Ctrl
  A = 4,      // Alt
  G = 8,      // AltGr
  NUM = 16,   // Num Lock lit
  CAPS = 32,  // Caps Lock lit
  EXT = 64,   // behind the 0xE0 prefix
  UP = 128,   // a release
};

// The fields up to layout_letter are the input, the last three the expected result. Rows fill them
// by position, so a new or moved field means changing every row, and the Case built in the
// TypesText test too.
struct Case {
  const char* name;
  uint8_t scan;
  unsigned mods;
  int typed;           // kTypedNone, kTypedLost or a code page 437 byte
  char layout_letter;  // 0: the US place counts
  Kind kind;
  uint8_t character;
  // With a character this is a scan code, normally that of the key pressed. A Ctrl letter takes
  // the letter's US place instead: AZERTY Ctrl+A is pressed at 0x10 but expects 0x1E. With
  // character 0 it is the code that identifies the key, such as 59 for F1, and 0 in both fields
  // means the key gives nothing.
  uint8_t keycode;
};

// N leaves the result to the scan code, the modifiers and the layout letter. L says the layout
// produced something that cannot be passed on, and the US guess must not step in: the dead key at
// 0x1A expects 0, 0 and not '['.
constexpr int N = kTypedNone;
constexpr int L = kTypedLost;
constexpr Kind O = Kind::kOrdinary;

// Row order does not matter, since each row is mapped on its own. Function key codes run in blocks
// of ten: F1 to F10 are 59 to 68, with Shift 84 to 93, with Ctrl 94 to 103, with Alt 104 to 113.
// F11 and F12 stand outside these blocks, from 133 to 140, so they cannot be derived by the same
// offset. The modifier, break and pause rows carry their meaning in kind and expect 0 for both
// codes.
const std::vector<Case> kCases = {
    // Ordinary keys give their character and scan code.
    {"a", 0x1E, 0, N, 0, O, 'a', 0x1E},
    {"Shift+a", 0x1E, S, N, 0, O, 'A', 0x1E},
    {"Caps a", 0x1E, CAPS, N, 0, O, 'A', 0x1E},
    {"Caps Shift+a", 0x1E, CAPS | S, N, 0, O, 'a', 0x1E},
    {"Caps 1 stays a digit", 0x02, CAPS, N, 0, O, '1', 0x02},
    {"Shift+1", 0x02, S, N, 0, O, '!', 0x02},
    {"Shift+/", 0x35, S, N, 0, O, '?', 0x35},
    {"space", 0x39, 0, N, 0, O, ' ', 0x39},
    {"Enter", 0x1C, 0, N, 0, O, 13, 0x1C},
    {"Ctrl+Enter", 0x1C, C, N, 0, O, 10, 0x1C},
    {"Backspace", 0x0E, 0, N, 0, O, 8, 0x0E},
    {"Ctrl+Backspace", 0x0E, C, N, 0, O, 127, 0x0E},
    {"Tab", 0x0F, 0, N, 0, O, 9, 0x0F},
    {"Shift+Tab", 0x0F, S, N, 0, O, 0, 15},
    {"Esc", 0x01, 0, N, 0, O, 27, 0x01},
    // Function keys.
    {"F1", 0x3B, 0, N, 0, O, 0, 59},
    {"F10", 0x44, 0, N, 0, O, 0, 68},
    {"Shift+F1", 0x3B, S, N, 0, O, 0, 84},
    {"Shift+F10", 0x44, S, N, 0, O, 0, 93},
    {"Ctrl+F1", 0x3B, C, N, 0, O, 0, 94},
    {"Ctrl+F10", 0x44, C, N, 0, O, 0, 103},
    {"Alt+F1", 0x3B, A, N, 0, O, 0, 104},
    {"Alt+F10", 0x44, A, N, 0, O, 0, 113},
    {"F11", 0x57, 0, N, 0, O, 0, 133},
    {"F12", 0x58, 0, N, 0, O, 0, 134},
    {"Shift+F11", 0x57, S, N, 0, O, 0, 135},
    {"Shift+F12", 0x58, S, N, 0, O, 0, 136},
    {"Ctrl+F11", 0x57, C, N, 0, O, 0, 137},
    {"Ctrl+F12", 0x58, C, N, 0, O, 0, 138},
    {"Alt+F11", 0x57, A, N, 0, O, 0, 139},
    {"Alt+F12", 0x58, A, N, 0, O, 0, 140},
    {"AltGr+F1 counts as Alt", 0x3B, G, N, 0, O, 0, 104},
    // Alt with letters, digits and the rest.
    {"Alt+Q", 0x10, A, N, 0, O, 0, 16},
    {"Alt+P", 0x19, A, N, 0, O, 0, 25},
    {"Alt+A", 0x1E, A, N, 0, O, 0, 30},
    {"Alt+L", 0x26, A, N, 0, O, 0, 38},
    {"Alt+Z", 0x2C, A, N, 0, O, 0, 44},
    {"Alt+M", 0x32, A, N, 0, O, 0, 50},
    {"Alt+Shift+M", 0x32, A | S, N, 0, O, 0, 50},
    {"Alt+1", 0x02, A, N, 0, O, 0, 120},
    {"Alt+0", 0x0B, A, N, 0, O, 0, 129},
    {"Alt+-", 0x0C, A, N, 0, O, 0, 130},
    {"Alt+=", 0x0D, A, N, 0, O, 0, 131},
    {"Alt+Esc", 0x01, A, N, 0, O, 0, 1},
    {"Alt+Backspace", 0x0E, A, N, 0, O, 0, 14},
    {"Alt+Enter", 0x1C, A, N, 0, O, 0, 28},
    {"Alt+a ignores the typed a", 0x1E, A, 'a', 0, O, 0, 30},
    // Ctrl with letters and punctuation.
    {"Ctrl+A", 0x1E, C, N, 0, O, 1, 0x1E},
    {"Ctrl+Z", 0x2C, C, N, 0, O, 26, 0x2C},
    {"Ctrl+Shift+C", 0x2E, C | S, N, 0, O, 3, 0x2E},
    {"Ctrl+2", 0x03, C, N, 0, O, 0, 3},
    {"Ctrl+6", 0x07, C, N, 0, O, 30, 0x07},
    {"Ctrl+[", 0x1A, C, N, 0, O, 27, 0x1A},
    {"Ctrl+\\", 0x2B, C, N, 0, O, 28, 0x2B},
    {"Ctrl+]", 0x1B, C, N, 0, O, 29, 0x1B},
    {"Ctrl+-", 0x0C, C, N, 0, O, 31, 0x0C},
    {"Ctrl+1 gives nothing", 0x02, C, N, 0, O, 0, 0},
    // The layout's letters make Ctrl and Alt combinations (AZERTY: A sits where US has Q).
    {"AZERTY Ctrl+A", 0x10, C, N, 'a', O, 1, 0x1E},
    {"AZERTY Alt+A", 0x10, A, N, 'a', O, 0, 30},
    {"AZERTY Alt+M", 0x27, A, N, 'm', O, 0, 50},
    {"AZERTY Ctrl+2 keeps its place", 0x03, C, N, 0, O, 0, 3},
    {"AZERTY a untyped", 0x10, 0, N, 'a', O, 'a', 0x10},
    {"QWERTZ Ctrl+Z", 0x15, C, N, 'z', O, 26, 0x2C},
    // The cursor block (extended) and the keypad with Num Lock off or with Shift.
    {"Up", 0x48, EXT, N, 0, O, 0, 72},
    {"Down", 0x50, EXT, N, 0, O, 0, 80},
    {"Left", 0x4B, EXT, N, 0, O, 0, 75},
    {"Right", 0x4D, EXT, N, 0, O, 0, 77},
    {"Home", 0x47, EXT, N, 0, O, 0, 71},
    {"End", 0x4F, EXT, N, 0, O, 0, 79},
    {"PgUp", 0x49, EXT, N, 0, O, 0, 73},
    {"PgDn", 0x51, EXT, N, 0, O, 0, 81},
    {"Insert", 0x52, EXT, N, 0, O, 0, 82},
    {"Delete", 0x53, EXT, N, 0, O, 0, 83},
    {"Up with Num Lock", 0x48, EXT | NUM, N, 0, O, 0, 72},
    {"Shift+Up", 0x48, EXT | S, N, 0, O, 0, 72},
    {"keypad 8, Num Lock off", 0x48, 0, N, 0, O, 0, 72},
    {"keypad 7, Num Lock off", 0x47, 0, N, 0, O, 0, 71},
    {"keypad ., Num Lock off", 0x53, 0, N, 0, O, 0, 83},
    {"Shift+keypad 4, Num Lock on", 0x4B, S | NUM, N, 0, O, 0, 75},
    {"Ctrl+Left", 0x4B, EXT | C, N, 0, O, 0, 115},
    {"Ctrl+Right", 0x4D, EXT | C, N, 0, O, 0, 116},
    {"Ctrl+End", 0x4F, EXT | C, N, 0, O, 0, 117},
    {"Ctrl+PgDn", 0x51, EXT | C, N, 0, O, 0, 118},
    {"Ctrl+Home", 0x47, EXT | C, N, 0, O, 0, 119},
    {"Ctrl+PgUp", 0x49, EXT | C, N, 0, O, 0, 132},
    {"Ctrl+keypad 4", 0x4B, C | NUM, N, 0, O, 0, 115},
    // The keypad with Num Lock on.
    {"keypad 8, Num Lock on", 0x48, NUM, N, 0, O, '8', 0x48},
    {"keypad 0, Num Lock on", 0x52, NUM, N, 0, O, '0', 0x52},
    {"keypad ., Num Lock on", 0x53, NUM, N, 0, O, '.', 0x53},
    {"Shift+keypad 2, Num Lock off", 0x50, S, N, 0, O, '2', 0x50},
    {"keypad Enter", 0x1C, EXT, N, 0, O, 13, 0x1C},
    {"keypad /", 0x35, EXT, N, 0, O, '/', 0x35},
    {"keypad *", 0x37, 0, N, 0, O, '*', 0x37},
    {"keypad -", 0x4A, 0, N, 0, O, '-', 0x4A},
    {"keypad +", 0x4E, NUM, N, 0, O, '+', 0x4E},
    {"Alt+keypad 7 enters nothing", 0x47, A | NUM, N, 0, O, 0, 0},
    // Modifiers and locks alone still report their scan code.
    {"left Shift", 0x2A, S, N, 0, Kind::kModifier, 0, 0},
    {"right Shift", 0x36, S, N, 0, Kind::kModifier, 0, 0},
    {"left Ctrl", 0x1D, C, N, 0, Kind::kModifier, 0, 0},
    {"right Ctrl", 0x1D, EXT | C, N, 0, Kind::kModifier, 0, 0},
    {"left Alt", 0x38, A, N, 0, Kind::kModifier, 0, 0},
    {"AltGr", 0x38, EXT | G, N, 0, Kind::kModifier, 0, 0},
    {"Caps Lock", 0x3A, 0, N, 0, Kind::kModifier, 0, 0},
    {"Num Lock", 0x45, NUM, N, 0, Kind::kModifier, 0, 0},
    {"Scroll Lock", 0x46, 0, N, 0, Kind::kModifier, 0, 0},
    // Break and pause.
    {"Ctrl+Pause is break", 0x45, EXT | C, N, 0, Kind::kBreak, 0, 0},
    {"Ctrl+Scroll Lock is break", 0x46, C, N, 0, Kind::kBreak, 0, 0},
    {"Pause alone", 0x45, EXT, N, 0, Kind::kPause, 0, 0},
    {"Ctrl+Num Lock is pause", 0x45, C, N, 0, Kind::kPause, 0, 0},
    // The layout's typed character wins over the US guess.
    {"typed e acute", 0x03, 0, 0x82, 0, O, 0x82, 0x03},
    {"typed u umlaut", 0x1A, 0, 0x81, 0, O, 0x81, 0x1A},
    {"typed pound", 0x04, S, 0x9C, 0, O, 0x9C, 0x04},
    {"typed y on the US z place", 0x2C, 0, 'y', 'y', O, 'y', 0x2C},
    {"AltGr typed @", 0x10, G, '@', 0, O, '@', 0x10},
    {"Ctrl+Alt with typed @ counts as AltGr", 0x0B, C | A, '@', 0, O, '@', 0x0B},
    {"Ctrl+a ignores the typed a", 0x1E, C, 'a', 0, O, 1, 0x1E},
    {"typed outside code page 437", 0x12, G, L, 0, O, 0, 0},
    {"dead key", 0x1A, 0, L, 0, O, 0, 0},
    // Releases: same key, no character.
    {"release a", 0x1E, UP, N, 0, O, 0, 0},
    {"release Up", 0x48, UP | EXT, N, 0, O, 0, 0},
    {"release Shift", 0x2A, UP, N, 0, Kind::kModifier, 0, 0},
    {"release typed", 0x03, UP, 0x82, 0, O, 0, 0},
};

PhysicalKey ToKey(const Case& c) {
  PhysicalKey key;
  key.scan = c.scan;
  // A mask test yields the bit's own value, 64 here, and relies on the conversion to bool to
  // become true.
  key.extended = c.mods & EXT;
  // UP is inverted, so a row that says nothing about it is a press.
  key.down = !(c.mods & UP);
  key.mods.shift = c.mods & S;
  key.mods.ctrl = c.mods & C;
  key.mods.alt = c.mods & A;
  key.mods.altgr = c.mods & G;
  key.mods.num_lock = c.mods & NUM;
  key.mods.caps_lock = c.mods & CAPS;
  key.typed = c.typed;
  key.layout_letter = c.layout_letter;
  return key;
}

// The expectations do not stop the loop, so one run reports every failing row, each under its
// name.
TEST(PcKeyboardTest, MapsTheTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PhysicalKey in = ToKey(c);
    PcKey out = MapPcKey(in);
    EXPECT_EQ(static_cast<int>(out.kind), static_cast<int>(c.kind));
    // The direction, the prefix and the scan code must come through unchanged even where the key
    // gives no character, as with releases and dead keys. The scan code stays that of the physical
    // key also when keycode moves to a letter's US place.
    EXPECT_EQ(out.down, in.down);
    EXPECT_EQ(out.extended, in.extended);
    EXPECT_EQ(out.scan, c.scan);
    EXPECT_EQ(out.character, c.character);
    EXPECT_EQ(out.keycode, c.keycode);
  }
}

// The keypad arrows and the cursor-block arrows share scan codes; only the prefix tells.
TEST(PcKeyboardTest, KeypadArrowsStayApartFromTheCursorBlock) {
  for (uint8_t scan : {0x48, 0x4B, 0x4D, 0x50}) {
    for (bool num_lock : {false, true}) {
      // The direction is never set here, so the test relies on a default PhysicalKey being a
      // press; a release would give no character and fail the last check.
      PhysicalKey keypad;
      keypad.scan = scan;
      keypad.mods.num_lock = num_lock;
      // A copy, so the two keys differ in the prefix and nothing else.
      PhysicalKey block = keypad;
      block.extended = true;
      EXPECT_FALSE(MapPcKey(keypad).extended);
      EXPECT_TRUE(MapPcKey(block).extended);
      EXPECT_EQ(MapPcKey(block).character, 0);
      // Compares two truths: the keypad key gives a character exactly when Num Lock is lit, while
      // the block key above gives none either way.
      EXPECT_EQ(MapPcKey(keypad).character != 0, num_lock);
    }
  }
}

// The keypad's digit keys as the PC gives them: the digit when exactly one of Shift and
// Num Lock is on, the cursor function otherwise, the Ctrl code whatever the locks say,
// nothing with Alt; whatever the host's layout typed or failed to type for them (X11 types
// nothing for Shift+keypad 8 without Num Lock; a browser names the digit "8" and the
// cursor function "ArrowUp").
TEST(PcKeyboardTest, TheKeypadDigitsFollowShiftAndNumLockWhateverTheLayoutTyped) {
  struct KeypadKey {
    uint8_t scan;
    char digit;
    uint8_t cursor;  // the cursor function's code (keypad 5's is one KeyPoll drops)
    uint8_t ctrl;
  };
  // In each row the cursor code equals the scan code (0x47 is 71), but the Ctrl codes follow no
  // such rule and have to be listed. The scan codes skip 0x4A and 0x4E, which are the keypad's
  // minus and plus.
  const KeypadKey keys[] = {
      {0x47, '7', 71, 119}, {0x48, '8', 72, 141}, {0x49, '9', 73, 132}, {0x4B, '4', 75, 115},
      {0x4C, '5', 76, 143}, {0x4D, '6', 77, 116}, {0x4F, '1', 79, 117}, {0x50, '2', 80, 145},
      {0x51, '3', 81, 118}, {0x52, '0', 82, 146}, {0x53, '.', 83, 147},
  };
  // What the host managed to report: kNamedKey leaves the typed text at its default, kNothing
  // marks it lost, and kOwnText supplies the digit itself.
  enum class Layout { kNamedKey, kNothing, kOwnText };
  // Each key gets ten combinations: kNamedKey and kNothing under all four settings of Shift and
  // Num Lock, and kOwnText under the two that give a digit. Eleven keys make 110, each mapped
  // plain, with Ctrl and with Alt.
  for (const KeypadKey& k : keys) {
    for (bool num_lock : {false, true}) {
      for (bool shift : {false, true}) {
        // Shift reverses Num Lock, so both together cancel out: Shift+keypad 4 with Num Lock lit
        // is Left, code 75.
        const bool digit = shift != num_lock;
        for (Layout layout : {Layout::kNamedKey, Layout::kNothing, Layout::kOwnText}) {
          PhysicalKey key;
          key.scan = k.scan;
          key.mods.shift = shift;
          key.mods.num_lock = num_lock;
          if (layout == Layout::kNothing) key.typed = kTypedLost;
          if (layout == Layout::kOwnText) {
            if (!digit) continue;  // a layout types the digit only where the PC does
            key.typed = k.digit;
            // This also puts a layout letter into the Ctrl and Alt copies below, which must still
            // give the keypad's own codes and not those of the digit row.
            if (k.digit != '.') key.layout_letter = k.digit;
          }
          SCOPED_TRACE(::testing::Message()
                       << "keypad " << k.digit << " Num Lock " << num_lock << " Shift " << shift
                       << " layout " << static_cast<int>(layout));
          const PcKey out = MapPcKey(key);
          EXPECT_EQ(static_cast<int>(out.kind), static_cast<int>(Kind::kOrdinary));
          EXPECT_FALSE(out.extended);
          EXPECT_EQ(out.character, digit ? k.digit : 0);
          // Both branches are the same number for these keys, 0x48 and 72 for keypad 8, so it is
          // the character checked above that tells the digit from the cursor function.
          EXPECT_EQ(out.keycode, digit ? k.scan : k.cursor);
          // TypesText has to agree with the mapping even when the layout's text was lost.
          EXPECT_EQ(TypesText(key), digit);

          // The copies keep Shift, Num Lock and any typed digit, so keypad 7 must give 119 with
          // Ctrl in every combination, and a typed digit must not leak through with Ctrl or Alt.
          PhysicalKey ctrl = key;
          ctrl.mods.ctrl = true;
          EXPECT_EQ(MapPcKey(ctrl).character, 0);
          EXPECT_EQ(MapPcKey(ctrl).keycode, k.ctrl) << "with Ctrl";
          PhysicalKey alt = key;
          alt.mods.alt = true;
          EXPECT_EQ(MapPcKey(alt).character, 0) << "with Alt";
          EXPECT_EQ(MapPcKey(alt).keycode, 0) << "with Alt";
        }
      }
    }
  }
}

TEST(PcKeyboardTest, TypesTextOnlyForCharacterKeysWithoutCtrlOrAlt) {
  struct TextCase {
    const char* name;
    uint8_t scan;
    unsigned mods;
    char layout_letter;
    bool types;
  };
  // AltGr does not stop a key from typing, although Alt does. The key at 0x73 counts through its
  // layout letter alone.
  const TextCase cases[] = {
      {"a", 0x1E, 0, 0, true},
      {"Shift+1", 0x02, S, 0, true},
      {"space", 0x39, 0, 0, true},
      {"AltGr+q", 0x10, G, 0, true},
      {"keypad 5, Num Lock on", 0x4C, NUM, 0, true},
      {"keypad /", 0x35, EXT, 0, true},
      {"layout letter on an unknown key", 0x73, 0, 'q', true},
      {"keypad 5, Num Lock off", 0x4C, 0, 0, false},
      {"Enter", 0x1C, 0, 0, false},
      {"Tab", 0x0F, 0, 0, false},
      {"Esc", 0x01, 0, 0, false},
      {"Backspace", 0x0E, 0, 0, false},
      {"F1", 0x3B, 0, 0, false},
      {"Up", 0x48, EXT, 0, false},
      {"Ctrl+a", 0x1E, C, 0, false},
      {"Alt+a", 0x1E, A, 0, false},
      {"Shift", 0x2A, S, 0, false},
      {"release a", 0x1E, UP, 0, false},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // typed is N in every row, so the answer must come from the key, the modifiers and the layout
    // letter. ToKey ignores the last three values, which are there to fill the struct.
    Case as_case{c.name, c.scan, c.mods, N, c.layout_letter, O, 0, 0};
    EXPECT_EQ(TypesText(ToKey(as_case)), c.types);
  }
}

TEST(PcKeyboardTest, DecodesUtf8) {
  struct Utf8Case {
    std::string text;
    char32_t code_point;
    size_t length;
  };
  // Malformed input gives 0xFFFD and a length of 1, so a caller can step over one byte and go on.
  // In the second row the x ends the escape and shows that decoding stops after one code point; a
  // hex digit in its place would be read as part of \xA9.
  const Utf8Case cases[] = {
      {"a", U'a', 1},
      {"\xC3\xA9x", 0xE9, 2},            // é
      {"\xE2\x82\xAC", 0x20AC, 3},       // €
      {"\xF0\x9F\x98\x80", 0x1F600, 4},  // an emoji
      {"\xC3", 0xFFFD, 1},               // cut short
      {"\xC0\xAF", 0xFFFD, 1},           // overlong
      {"\xED\xA0\x80", 0xFFFD, 1},       // a surrogate
      {"\x80", 0xFFFD, 1},               // a stray continuation byte
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects 0, so a call that leaves cp unwritten fails.
    char32_t cp = 0;
    EXPECT_EQ(DecodeUtf8(c.text, &cp), c.length);
    EXPECT_EQ(cp, c.code_point);
  }
  char32_t cp = U'z';
  // Empty text has length 0, so a loop that advances by the result must stop at the end of the
  // text itself.
  EXPECT_EQ(DecodeUtf8("", &cp), 0u);
}

// Each physical key once: one usage, one browser name and one PC key a row; only the
// ISO board's # key shares its PC key with the US backslash key, as the PC has no code of its own.
TEST(KeyTable, OneRowPerPhysicalKeyFoundByUsageAndByName) {
  std::set<int> usages;
  // Holds views and not copies, so the names in the table must outlive the loop.
  std::set<std::string_view> codes;
  std::map<int, int> pc_keys;
  for (const KeyRow& row : KeyTable()) {
    SCOPED_TRACE(row.hid_usage);
    // Scan code 0 is what the lookups give for an unknown key, as the {} rows of the next test
    // show, so no real row may use it.
    EXPECT_NE(row.pc.scan, 0);
    EXPECT_TRUE(usages.insert(row.hid_usage).second) << "usage twice";
    EXPECT_EQ(PcScanOfHidUsage(row.hid_usage), row.pc);
    if (!row.code.empty()) {
      EXPECT_TRUE(codes.insert(row.code).second) << row.code << " twice";
      EXPECT_EQ(PcScanOfCode(row.code), row.pc) << row.code;
    }
    // The prefix becomes bit 8 above the scan code, which keeps keypad 8 (0x48) and Up (0x148)
    // apart.
    ++pc_keys[row.pc.scan | (row.pc.extended ? 0x100 : 0)];
  }
  // Adding a row means raising this count, and the next one too if the row has a browser name. One
  // row has none, hence 106 and 105.
  EXPECT_EQ(KeyTable().size(), 106u);
  EXPECT_EQ(codes.size(), 105u);
  for (const auto& [pc_key, rows] : pc_keys) {
    EXPECT_EQ(rows, pc_key == 0x2B ? 2 : 1) << "PC key " << pc_key;
  }
}

TEST(KeyTable, TheKeypadStaysApartFromTheCursorBlockAndPauseFromNumLock) {
  struct Case {
    int usage;
    std::string_view code;
    PcScan pc;
  };
  // Usages and scan codes overlap as numbers but not in meaning: 0x48 is Pause as a usage and
  // keypad 8 as a scan code. The {} rows expect no key, for F13 and Lang1, for usages outside the
  // table such as -1 and 0x100, and for "keya", since names match by case.
  const Case cases[] = {
      {0x04, "KeyA", {0x1E, false}},
      {0x60, "Numpad8", {0x48, false}},
      {0x52, "ArrowUp", {0x48, true}},
      {0x5C, "Numpad4", {0x4B, false}},
      {0x50, "ArrowLeft", {0x4B, true}},
      {0x58, "NumpadEnter", {0x1C, true}},
      {0x48, "Pause", {0x45, true}},
      {0x53, "NumLock", {0x45, false}},
      {0x64, "IntlBackslash", {0x56, false}},
      {0xE6, "AltRight", {0x38, true}},
      {0x68, "F13", {}},
      {0x90, "Lang1", {}},
      {-1, "", {}},
      {0x100, "keya", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PcScanOfHidUsage(c.usage), c.pc) << c.usage;
    EXPECT_EQ(PcScanOfCode(c.code), c.pc) << c.code;
  }
}

TEST(HeldKeys, ReleasesOnlyKeysSeenGoingDownAndAllOfThemAtOnce) {
  HeldKeys held;
  held.Press({0x48, true});  // the cursor block's Up
  held.Press({0x1E, false});
  held.Press({0x48, false});  // the keypad's 8
  EXPECT_FALSE(held.Release({0x2C, false}));
  EXPECT_FALSE(held.Release({}));
  EXPECT_TRUE(held.Release({0x1E, false}));
  EXPECT_FALSE(held.Release({0x1E, false}));
  // Pressed again after its release, so three keys are down when ReleaseAll runs.
  held.Press({0x1E, false});
  std::vector<std::string> released;
  held.ReleaseAll([&released](const PhysicalKey& key) {
    EXPECT_FALSE(key.down);
    released.push_back(std::to_string(key.scan) + (key.extended ? "e" : ""));
  });
  // The order is by scan code, then the plain key before the prefixed one, not the order of
  // pressing: 0x1E is 30 and 0x48 is 72, though Up went down first.
  EXPECT_EQ(released, (std::vector<std::string>{"30", "72", "72e"}));
  held.ReleaseAll([](const PhysicalKey&) { ADD_FAILURE() << "a key was still held"; });
  // A release that arrives after ReleaseAll is refused, so the same key is not reported up twice.
  EXPECT_FALSE(held.Release({0x48, true}));
}

}  // namespace
}  // namespace quorvane::host
