#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/events.h"
#include "console/keyboard.h"
#include "harness.h"

namespace quorvane::testing {
namespace {

using console::LineInput;
using console::LineInputNumber;
using console::PrintText;
using console::ViewScreen;

using Keys = std::vector<host::PcKey>;

Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Typed characters, one key each.
Keys T(std::string_view text) {
  Keys keys;
  for (char ch : text) keys.push_back(Char(static_cast<uint8_t>(ch)));
  return keys;
}

// A key of the cursor block or a function key: no character, only the key code.
Keys K(uint8_t code) {
  return {Code(code, true)};
}

// Ctrl with a letter or one of @ [ \ ] ^ _: the control character on the letter's key.
Keys Ctrl(char key) {
  host::PcKey k = Char(static_cast<uint8_t>(key));
  k.character = static_cast<uint8_t>(key & 0x1F);
  return {k};
}

const Keys kHome = K(71), kUp = K(72), kLeft = K(75), kRight = K(77), kEnd = K(79), kInsert = K(82),
           kDelete = K(83), kCtrlLeft = K(115), kCtrlRight = K(116), kCtrlEnd = K(117);
const Keys kBackspace = T("\b"), kTab = T("\t"), kEsc = T("\x1b"), kEnter = T("\r");

// A text entry at an empty prompt in PlayMode: the keys wait in the buffer before it
// starts, Enter follows them. The entry stands on row 1 from column 3, after "? ".
struct Entry {
  ConsoleRun run;
  std::string value;

  explicit Entry(const Keys& keys) {
    for (const host::PcKey& key : keys + kEnter) run.host.Deliver(key);
    run.Run([this] {
      console::SetScreenMode(console::kPlayMode);
      value = LineInput("");
    });
  }
  // What row 1 shows after the prompt, trailing blanks removed.
  static std::string Shown() {
    const std::string row = ConsoleRun::Row(1);
    return row.size() < 2 ? "" : row.substr(2);
  }
};

// Each case ends with an X typed where the entry cursor stood, in the mode it was in.
TEST(EntryEditor, EditingKeys) {
  struct Case {
    const char* name;
    Keys keys;
    std::string shown;
  };
  // "ab cde f" with the entry cursor before the e.
  const Keys setup = T("ab cde f") + kLeft + kLeft + kLeft;
  const Case cases[] = {
      {"bytes above 126", T("\x7F\xE1\xFF"), "\x7F\xE1\xFF"},
      {"overwrite", T("abc") + kHome + T("X"), "Xbc"},
      {"insert", T("abc") + kHome + kInsert + T("X"), "Xabc"},
      {"insert twice is overwrite", T("abc") + kHome + kInsert + kInsert + T("X"), "Xbc"},
      {"Backspace", setup + kBackspace + T("X"), "ab cX f"},
      {"Backspace at the start", T("abc") + kHome + kBackspace + T("X"), "Xc"},
      {"Backspace on an empty entry", kBackspace + T("X"), "X"},
      {"Delete", setup + kDelete + T("X"), "ab cdXf"},
      {"Delete at the end", T("ab") + kDelete + T("X"), "abX"},
      {"Esc", setup + kEsc + T("X"), "X"},
      {"Left", setup + kLeft + T("X"), "ab cXe f"},
      {"Left at the start", T("ab") + kHome + kLeft + T("X"), "Xb"},
      {"Right", setup + kRight + T("X"), "ab cdeXf"},
      {"Right at the end types a space", T("ab") + kRight + T("X"), "ab X"},
      {"Home", setup + kHome + T("X"), "Xb cde f"},
      {"End", setup + kEnd + T("X"), "ab cde fX"},
      {"Ctrl+Left", setup + kCtrlLeft + T("X"), "ab Xde f"},
      {"Ctrl+Left twice", setup + kCtrlLeft + kCtrlLeft + T("X"), "Xb cde f"},
      {"Ctrl+Left over non-letters", T("ab.,cd") + kCtrlLeft + kCtrlLeft + T("X"), "Xb.,cd"},
      {"Ctrl+Left at a word start", T("ab cd") + kCtrlLeft + kCtrlLeft + T("X"), "Xb cd"},
      {"Ctrl+Right", setup + kCtrlRight + T("X"), "ab cde X"},
      {"Ctrl+Right to the end", setup + kCtrlRight + kCtrlRight + T("X"), "ab cde fX"},
      {"Ctrl+Right over digits", T("a1b2 c") + kHome + kCtrlRight + T("X"), "a1b2 X"},
      {"Ctrl+End", setup + kCtrlEnd + T("X"), "ab cdX"},
      {"Tab from 0", kTab + T("X"), "        X"},
      {"Tab from 2", T("ab") + kTab + T("X"), "ab      X"},
      {"Tab from 8", T("abcdefgh") + kTab + T("X"), "abcdefgh        X"},
      {"Tab overwrites", setup + kTab + T("X"), "ab cd   X"},
      {"Tab in insert mode", T("abc") + kHome + kInsert + kTab + T("X"), "        Xabc"},
  };
  // The cursor arrows edit the entry whatever the player chose for the bonus game.
  for (const bool steer : {false, true}) {
    SCOPED_TRACE(steer ? "cursor arrows steer" : "only the keypad steers");
    const CursorArrowsChoice choice(steer);
    for (const Case& c : cases) {
      Entry e(c.keys);
      EXPECT_EQ(Entry::Shown(), c.shown) << c.name;
      EXPECT_EQ(e.run.host.beeps(), 0) << c.name;
      EXPECT_EQ(e.run.host.cursor_arrows_ignored(), 0) << c.name;
    }
  }
}

// The control-character twins of the editing keys do what their keys do.
TEST(EntryEditor, ControlCharacterTwins) {
  struct Case {
    const char* name;
    Keys key, twin;
  };
  host::PcKey ctrl_h = Char(8);
  ctrl_h.scan = 0x23;  // Ctrl+H, not the Backspace key
  const Case cases[] = {
      {"Backspace, Ctrl+H", kBackspace, {ctrl_h}},
      {"Esc, Ctrl+U", kEsc, Ctrl('u')},
      {"Left, Ctrl+]", kLeft, Ctrl(']')},
      {"Right, Ctrl+\\", kRight, Ctrl('\\')},
      {"Home, Ctrl+K", kHome, Ctrl('k')},
      {"End, Ctrl+N", kEnd, Ctrl('n')},
      {"Ctrl+Left, Ctrl+B", kCtrlLeft, Ctrl('b')},
      {"Ctrl+Right, Ctrl+F", kCtrlRight, Ctrl('f')},
      {"Ctrl+End, Ctrl+E", kCtrlEnd, Ctrl('e')},
      {"Insert, Ctrl+R", kInsert, Ctrl('r')},
      {"Tab, Ctrl+I", kTab, Ctrl('i')},
  };
  const Keys setup = T("ab cde f") + kLeft + kLeft + kLeft;
  const Keys at_end = T("ab");
  for (const Case& c : cases) {
    for (const Keys& before : {setup, at_end}) {
      Entry key(before + c.key + T("X"));
      const std::string by_key = Entry::Shown();
      Entry twin(before + c.twin + T("X"));
      EXPECT_EQ(Entry::Shown(), by_key) << c.name;
      EXPECT_EQ(twin.run.host.beeps(), 0) << c.name;
    }
  }
}

TEST(EntryEditor, CtrlEnterIsEnter) {
  Entry e(T("ab") + Ctrl('m') + T("cd"));
  EXPECT_EQ(e.value, "ab");
}

// Ctrl+A, D, O, P, Q, S, V, W, X, Y, Z are stored as their control characters and
// shown as the PC's glyphs for them.
TEST(EntryEditor, StoredControlCharactersShowAsPcGlyphs) {
  for (char letter : std::string("adopqsvwxyz")) {
    const uint8_t stored = static_cast<uint8_t>(letter - 'a' + 1);
    Entry e(T("a") + Ctrl(letter) + T("b"));
    const std::string expected = {'a', static_cast<char>(stored), 'b'};
    EXPECT_EQ(e.value, expected) << letter;
    EXPECT_EQ(console::ScreenRow(1).substr(2, 3), e.value) << letter;
    EXPECT_EQ(CellPixels(1, 4), GlyphPixels(stored, 15)) << letter;
    EXPECT_EQ(e.run.host.beeps(), 0) << letter;
  }
}

TEST(EntryEditor, StoredControlCharacterPrintsLaterAsItsGlyph) {
  Entry e(Ctrl('a'));
  ASSERT_EQ(e.value, "\x01");
  e.run.Run([&] { PrintText(e.value, true); });
  EXPECT_EQ(console::ScreenRow(2).substr(0, 1), "\x01");
  EXPECT_EQ(CellPixels(2, 1), GlyphPixels(1, 15));
}

// Refused keys beep and change nothing: not the entry, not its cursor, not insert mode.
// The keys that do nothing do not beep either; of them only Ctrl+J switches insert off.
TEST(EntryEditor, RefusedKeysBeepAndNothingKeysDoNothing) {
  struct Case {
    const char* name;
    Keys key;
    int beeps;
    std::string shown;
  };
  const std::string unchanged = "abXc";  // X inserted before the c
  const Case cases[] = {
      {"Up", kUp, 1, unchanged},
      {"Down", K(80), 1, unchanged},
      {"Page Up", K(73), 1, unchanged},
      {"Page Down", K(81), 1, unchanged},
      {"Ctrl+Home", K(119), 1, unchanged},
      {"Ctrl+Page Up", K(132), 1, unchanged},
      {"Ctrl+Page Down", K(118), 1, unchanged},
      {"Shift+Tab", {Code(15)}, 1, unchanged},
      {"Alt+A", {Code(30)}, 1, unchanged},
      {"Alt+M", {Code(50)}, 1, unchanged},
      {"Alt+1", {Code(120)}, 1, unchanged},
      {"Shift+F1", {Code(84)}, 1, unchanged},
      {"Ctrl+F10", {Code(103)}, 1, unchanged},
      {"Alt+F12", {Code(140)}, 1, unchanged},
      {"Ctrl+G", Ctrl('g'), 1, unchanged},
      {"Ctrl+L", Ctrl('l'), 1, unchanged},
      {"Ctrl+2", {Code(3)}, 1, unchanged},
      {"Ctrl+6", Ctrl('^'), 1, unchanged},
      {"Ctrl+-", Ctrl('_'), 1, unchanged},
      {"F1", {Code(59)}, 0, unchanged},
      {"F10", {Code(68)}, 0, unchanged},
      {"F12", {Code(134)}, 0, unchanged},
      {"Alt+Enter", {Code(28)}, 0, unchanged},
      {"Alt+Esc", {Code(1)}, 0, unchanged},
      {"Ctrl+J", Ctrl('j'), 0, "abX"},
  };
  for (const Case& c : cases) {
    Entry e(T("abc") + kLeft + kInsert + c.key + T("X"));
    EXPECT_EQ(Entry::Shown(), c.shown) << c.name;
    EXPECT_EQ(e.run.host.beeps(), c.beeps) << c.name;
  }
}

// Which keys leave insert mode: the next character overwrites instead of inserting.
TEST(EntryEditor, KeysThatSwitchInsertOff) {
  struct Case {
    const char* name;
    Keys key;
    std::string shown;
  };
  // "ab cd ef" with the cursor before the b, insert on; then the key, then X. At the
  // end of the entry both modes append, so End and Ctrl+End show in the cursor test.
  const Case cases[] = {
      {"Left", kLeft, "Xb cd ef"},
      {"Right", kRight, "abXcd ef"},
      {"Home", kHome, "Xb cd ef"},
      {"Ctrl+Left", kCtrlLeft, "Xb cd ef"},
      {"Ctrl+Right", kCtrlRight, "ab Xd ef"},
      {"Ctrl+J", Ctrl('j'), "aX cd ef"},
      {"Backspace keeps insert", kBackspace, "Xb cd ef"},
      {"Delete keeps insert", kDelete, "aX cd ef"},
      {"Tab keeps insert", kTab, "a       Xb cd ef"},
      {"F1 keeps insert", {Code(59)}, "aXb cd ef"},
      {"Up keeps insert", kUp, "aXb cd ef"},
  };
  for (const Case& c : cases) {
    Entry e(T("ab cd ef") + kHome + kRight + kInsert + c.key + T("X"));
    EXPECT_EQ(Entry::Shown(), c.shown) << c.name;
  }
}

// Esc and Ctrl+End also switch insert off; their effect shows in the cursor's shape.
TEST(EntryEditor, InsertCursorIsTheLowerHalfOverwriteTheWholeCell) {
  struct Case {
    const char* name;
    Keys keys;
    int cursor_column;
    bool lower_half;
  };
  const Case cases[] = {
      {"overwrite at the end", T("ab"), 5, false},
      {"insert on the b", T("ab") + kLeft + kInsert, 4, true},
      {"overwrite on the b", T("ab") + kLeft, 4, false},
      {"Esc ends insert", T("ab") + kInsert + kEsc, 3, false},
      {"Ctrl+End ends insert", T("ab") + kLeft + kInsert + kCtrlEnd, 4, false},
      {"End ends insert", T("ab") + kLeft + kInsert + kEnd, 5, false},
      {"Ctrl+Right ends insert", T("ab") + kHome + kInsert + kCtrlRight, 5, false},
      {"Delete keeps insert", T("ab") + kHome + kInsert + kDelete, 3, true},
      {"a typed character keeps insert", T("ab") + kInsert + T("c"), 6, true},
  };
  for (const Case& c : cases) {
    ConsoleRun run;
    for (const host::PcKey& key : c.keys) run.host.Deliver(key);
    std::vector<uint8_t> at_wait;
    run.host.on_wait = [&] {
      if (!at_wait.empty()) return;
      at_wait = CellPixels(1, c.cursor_column);
      run.host.Deliver(Char('\r'));
    };
    run.Run([] {
      console::SetScreenMode(console::kPlayMode);
      console::SetColour(13);
      LineInput("");
    });
    const std::vector<uint8_t> after = CellPixels(1, c.cursor_column);
    const uint8_t ch = static_cast<uint8_t>(console::ScreenRow(1)[c.cursor_column - 1]);
    EXPECT_EQ(after, GlyphPixels(ch, 13)) << c.name << ": the cursor is gone after the entry";
    std::vector<uint8_t> expected = after;
    for (size_t i = c.lower_half ? expected.size() / 2 : 0; i < expected.size(); ++i)
      expected[i] ^= 13;
    EXPECT_EQ(at_wait, expected) << c.name;
  }
}

TEST(EntryEditor, CellsNoLongerCoveredAreBlanked) {
  struct Case {
    const char* name;
    Keys keys;
    std::string shown;
  };
  const Case cases[] = {
      {"Esc", T("abcdef") + kEsc, ""},
      {"Backspace in the middle", T("abcdef") + kLeft + kLeft + kBackspace, "abcef"},
      {"Delete at the start", T("abcdef") + kHome + kDelete + kDelete, "cdef"},
      {"Ctrl+End", T("abcdef") + kHome + kRight + kCtrlEnd, "a"},
  };
  for (const Case& c : cases) {
    Entry e(c.keys);
    EXPECT_EQ(Entry::Shown(), c.shown) << c.name;
    EXPECT_EQ(e.value, c.shown) << c.name;
    for (int column = 3 + static_cast<int>(c.shown.size()); column <= 8; ++column)
      EXPECT_EQ(CellPixels(1, column), GlyphPixels(' ', 0)) << c.name << " column " << column;
  }
}

TEST(EntryEditor, The256thCharacterIsRefusedWithABeep) {
  const std::string full(255, 'a');
  struct Case {
    const char* name;
    Keys keys;
    std::string value;
    int beeps;  // -1: at least one
  };
  // A double quote first keeps the trailing blanks in the value.
  const std::string quoted = "\"" + full.substr(4);
  const Case cases[] = {
      {"typed at the end", T(full) + T("b"), full, 1},
      {"inserted", T(full) + kHome + kInsert + T("b"), full, 1},
      {"Right at the end", T(full) + kRight, full, 1},
      {"overwritten inside", T(full) + kHome + T("b"), "b" + full.substr(1), 0},
      {"Tab near the end", T(quoted) + kTab, full.substr(4) + "   ", -1},
  };
  for (const Case& c : cases) {
    Entry e(c.keys);
    EXPECT_EQ(e.value.size(), c.value.size()) << c.name;
    EXPECT_EQ(e.value, c.value) << c.name;
    if (c.beeps < 0) {
      EXPECT_GE(e.run.host.beeps(), 1) << c.name;
    } else {
      EXPECT_EQ(e.run.host.beeps(), c.beeps) << c.name;
    }
  }
}

// 255 characters from column 3 of row 1 take rows 1 to 4; the line end comes after.
TEST(EntryEditor, LongEntryWrapsOverRows) {
  Entry e(T(std::string(255, 'w')));
  EXPECT_EQ(console::ScreenRow(1), "? " + std::string(78, 'w'));
  EXPECT_EQ(ConsoleRun::Row(2), std::string(80, 'w'));
  EXPECT_EQ(ConsoleRun::Row(3), std::string(80, 'w'));
  EXPECT_EQ(ConsoleRun::Row(4), std::string(17, 'w'));
  EXPECT_EQ(ViewScreen().cursor_row, 5);
  EXPECT_EQ(ViewScreen().cursor_column, 1);
}

// Near the bottom the entry scrolls the screen as it grows; the last row stays as it was.
TEST(EntryEditor, LongEntryNearTheBottomScrolls) {
  ConsoleRun run;
  for (const host::PcKey& key : T(std::string(255, 'w')) + kEnter) run.host.Deliver(key);
  std::vector<uint8_t> last_row;
  std::string value;
  run.Run([&] {
    console::SetScreenMode(console::kPlayMode);
    for (int row = 1; row <= 3; ++row) PrintText("", true);
    PrintText("top", true);  // row 4
    for (int row = 5; row <= 27; ++row) PrintText("", true);
    for (int x = 0; x < 640; x += 3) console::SetPixel(x, 470, 6);
    last_row = CellPixels(30, 1);
    value = LineInput("");  // from row 28
  });
  EXPECT_EQ(value.size(), 255u);
  // Two scrolls for rows 30 and 31 of the entry, one for the line end after it.
  EXPECT_EQ(ConsoleRun::Row(1), "top");
  EXPECT_EQ(console::ScreenRow(25), "? " + std::string(78, 'w'));
  EXPECT_EQ(ConsoleRun::Row(26), std::string(80, 'w'));
  EXPECT_EQ(ConsoleRun::Row(27), std::string(80, 'w'));
  EXPECT_EQ(ConsoleRun::Row(28), std::string(17, 'w'));
  EXPECT_EQ(ConsoleRun::Row(29), "");
  EXPECT_EQ(ConsoleRun::Row(30), "");
  EXPECT_EQ(CellPixels(30, 1), last_row);
  EXPECT_EQ(ConsoleRun::Pixel(3, 470), 6);
  EXPECT_EQ(ViewScreen().cursor_row, 29);
}

// Enter ends the line from the row where the entry cursor stood: the text that follows
// goes over the rest of a longer entry.
TEST(EntryEditor, EnterEndsTheLineFromTheCursorRow) {
  Entry e(T(std::string(100, 'a')) + kHome);
  EXPECT_EQ(e.value, std::string(100, 'a'));
  EXPECT_EQ(ViewScreen().cursor_row, 2);
  e.run.Run([] { PrintText("next", true); });
  EXPECT_EQ(ConsoleRun::Row(2), "next" + std::string(18, 'a'));
}

TEST(EntryEditor, PromptHasNoFitTest) {
  ConsoleRun run;
  run.host.TypeAt(0, "Ann\r");
  run.Run([] {
    console::SetScreenMode(console::kPlayMode);
    PrintText(std::string(69, '.'), false);
    LineInput("What is your name");
  });
  EXPECT_EQ(ConsoleRun::Row(1), std::string(69, '.') + "What is you");
  EXPECT_EQ(ConsoleRun::Row(2), "r name? Ann");
}

TEST(EntryEditor, EntryIsDrawnInTheForegroundColour) {
  ConsoleRun run;
  run.host.TypeAt(0, "7\r");
  float value = 0;
  run.Run([&] {
    console::SetScreenMode(console::kPlayMode);
    console::SetColour(11);
    value = LineInputNumber("What does ?=");
  });
  EXPECT_EQ(value, 7.0f);
  EXPECT_EQ(ConsoleRun::Row(1), "What does ?=? 7");
  EXPECT_EQ(CellPixels(1, 15), GlyphPixels('7', 11));
  EXPECT_EQ(console::CellColour(1, 1), 11);
}

// A bad entry stays on the screen; an empty row, the message if any, "Redo from start",
// and the prompt again follow.
TEST(Reprompt, RowsOfABadNumberEntry) {
  struct Case {
    std::string typed;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"1E39", {"What does ?=? 1E39", "", "Overflow", "Redo from start", "What does ?=? 5", ""}},
      {"5.0%",
       {"What does ?=? 5.0%", "", "Type mismatch", "Redo from start", "What does ?=? 5", ""}},
      {"12abc", {"What does ?=? 12abc", "", "Redo from start", "What does ?=? 5", ""}},
  };
  for (const Case& c : cases) {
    ConsoleRun run;
    run.host.TypeAt(0, c.typed + "\r");
    run.host.TypeAt(1 * kSecond, "5\r");
    float value = 0;
    run.Run([&] {
      console::SetScreenMode(console::kPlayMode);
      value = LineInputNumber("What does ?=");
    });
    EXPECT_EQ(value, 5.0f) << c.typed;
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(ConsoleRun::Row(static_cast<int>(i) + 1), c.rows[i]) << c.typed << " row " << i;
    EXPECT_EQ(ViewScreen().cursor_row, static_cast<int>(c.rows.size())) << c.typed;
  }
}

TEST(Reprompt, BadTextEntryAsksAgainUntilGood) {
  ConsoleRun run;
  run.host.TypeAt(0, "Smith, John\r");
  run.host.TypeAt(1 * kSecond, "\"Smith, John\"\r");
  std::string value;
  run.Run([&] {
    console::SetScreenMode(console::kPlayMode);
    value = LineInput("What is your name");
  });
  EXPECT_EQ(value, "Smith, John");
  EXPECT_EQ(ConsoleRun::Row(1), "What is your name? Smith, John");
  EXPECT_EQ(ConsoleRun::Row(2), "");
  EXPECT_EQ(ConsoleRun::Row(3), "Redo from start");
  EXPECT_EQ(ConsoleRun::Row(4), "What is your name? \"Smith, John\"");
  EXPECT_EQ(ViewScreen().cursor_row, 5);
}

// Each re-prompt starts a fresh entry, in overwrite mode.
TEST(Reprompt, FreshEntryInOverwriteMode) {
  ConsoleRun run;
  for (const host::PcKey& key : T("a,b") + kInsert + kEnter + T("cd") + kHome + T("X") + kEnter)
    run.host.Deliver(key);
  std::string value;
  run.Run([&] {
    console::SetScreenMode(console::kPlayMode);
    value = LineInput("");
  });
  EXPECT_EQ(value, "Xd");
}

TEST(Break, CtrlCShowsTheEntryToItsEndThenBreak) {
  ConsoleRun run;
  for (const host::PcKey& key : T("abc") + kHome + kInsert + T("z")) run.host.Deliver(key);
  run.host.Deliver(Char(3));
  run.host.TypeAt(1 * kSecond, "k");
  bool returned = false;
  run.Run([&] {
    console::SetScreenMode(console::kPlayMode);
    LineInput("What is your name");
    returned = true;
  });
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(run.quit);
  EXPECT_FALSE(returned);
  EXPECT_EQ(ConsoleRun::Row(1), "What is your name? zabc*Break*");
  EXPECT_EQ(ConsoleRun::Row(2), "Hit any key to return to system");
  EXPECT_GE(run.host.now(), 1 * kSecond);  // it waited for the key
  // No cursor is left in the entry: the a's cell, where it stood, shows the plain glyph.
  EXPECT_EQ(CellPixels(1, 21), GlyphPixels('a', 15));
}

// A paused game keeps its screen as it was: the entry's cursor stays lit in the frame
// shown for the whole pause, and the entry goes on after it.
TEST(EntryEditor, ThePauseKeepsTheCursorOnTheScreen) {
  ConsoleRun run;
  run.host.TypeAt(0, "An");
  run.host.PressAt(1 * kSecond, PauseKey());
  run.host.TypeAt(3 * kSecond, "x");  // ends the pause, enters nothing
  run.host.TypeAt(4 * kSecond, "n\r");
  int paused_frames = 0;
  run.host.on_wait = [&] {
    const uint64_t now = run.host.now();
    if (now < 1 * kSecond || now >= 3 * kSecond) return;
    ++paused_frames;
    const std::vector<uint8_t>& frame = run.host.last_frame();
    for (int y = 0; y < 16; ++y) {
      for (int x = 21 * 8; x < 22 * 8; ++x) EXPECT_EQ(frame[y * 640 + x], 15) << x << ", " << y;
    }
  };
  std::string value;
  run.Run([&] {
    console::SetScreenMode(console::kPlayMode);
    value = LineInput("What is your name");
  });
  EXPECT_GT(paused_frames, 0);
  EXPECT_EQ(value, "Ann");
}

// An entry that fills its row exactly leaves no empty row: what follows starts on the
// next row, and at the bottom the screen does not scroll while the entry waits. A break
// stands right after the entry, scrolled or not, at the text cursor.
TEST(EntryEditor, AnEntryThatFillsItsRowExactly) {
  const std::string name61(61, 'n');
  const std::string answer66 = std::string(65, '0') + "5";
  const std::string name = "What is your name? ", answer = "What does ?=? ";
  const std::string name100(100, 'w'), name141(141, 'w');
  struct Case {
    const char* name;
    int start_row;  // where the prompt is printed: 1, or 29 below "top" on row 1
    bool number;
    std::string typed;
    host::PcKey end;                // Enter, then "next" is printed; or Ctrl+C, or the break key
    int cursor_row, cursor_column;  // the entry cursor while it waits
    std::vector<std::pair<int, std::string>> rows;  // after the end
  };
  const host::PcKey enter = Char('\r'), ctrl_c = Char(3), brk = BreakKey();
  const Case cases[] = {
      {"a name on row 1", 1, false, name61, enter, 2, 1, {{1, name + name61}, {2, "next"}}},
      {"a name on the last text row",
       29,
       false,
       name61,
       enter,
       30,
       1,
       {{28, name + name61}, {29, "next"}}},
      {"an answer on row 1", 1, true, answer66, enter, 2, 1, {{1, answer + answer66}, {2, "next"}}},
      {"an answer on the last text row",
       29,
       true,
       answer66,
       enter,
       30,
       1,
       {{28, answer + answer66}, {29, "next"}}},
      {"the break key on row 1",
       1,
       false,
       name61,
       brk,
       2,
       1,
       {{1, name + name61}, {2, "*Break*"}, {3, ""}}},
      {"the break key on the last text row",
       29,
       false,
       name61,
       brk,
       30,
       1,
       {{28, name + name61}, {29, "*Break*"}}},
      {"Ctrl+C on the last text row",
       29,
       false,
       name61,
       ctrl_c,
       30,
       1,
       {{28, name + name61}, {29, "*Break*"}}},
      {"the break key after an entry that scrolled",
       29,
       false,
       name100,
       brk,
       29,
       40,
       {{28, name + name100.substr(0, 61)}, {29, name100.substr(61) + "*Break*"}}},
      {"the break key after a scrolled entry that fills its last row",
       29,
       false,
       name141,
       brk,
       30,
       1,
       {{27, name + name141.substr(0, 61)}, {28, name141.substr(61)}, {29, "*Break*"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun run(ConsoleRun::kConsoleInput);  // output redirected: no key wait after a break
    for (const host::PcKey& key : T(c.typed)) run.host.Deliver(key);
    std::vector<std::string> waiting;
    std::vector<uint8_t> cursor_cell;
    run.host.on_wait = [&] {
      if (!waiting.empty()) return;
      for (int row = 1; row <= 30; ++row) waiting.push_back(ConsoleRun::Row(row));
      cursor_cell = CellPixels(c.cursor_row, c.cursor_column);
      run.host.Deliver(c.end);
    };
    float number = 0;
    run.Run([&] {
      console::SetScreenMode(console::kPlayMode);
      if (c.start_row == 29) {
        PrintText("top", true);
        for (int row = 2; row < 29; ++row) PrintText("", true);
      }
      if (c.number) {
        number = LineInputNumber("What does ?=");
      } else {
        LineInput("What is your name");
      }
      PrintText("next", false);
    });
    ASSERT_EQ(waiting.size(), 30u);
    if (c.start_row == 29 && c.typed.size() < 62) {
      EXPECT_EQ(waiting[0], "top") << "no scroll while the entry waits";
      EXPECT_EQ(waiting[28], (c.number ? answer : name) + c.typed);
    }
    EXPECT_EQ(cursor_cell, std::vector<uint8_t>(8 * 16, 15)) << "the cursor past the entry";
    EXPECT_EQ(run.ended, c.end.kind == host::PcKey::Kind::kBreak || c.end.character == 3);
    if (c.number) {
      EXPECT_EQ(number, 5.0f);
    }
    for (const auto& [row, text] : c.rows) EXPECT_EQ(ConsoleRun::Row(row), text) << row;
  }
}

// The transcript holds what the screen shows: the entry typed so far, then "*Break*".
TEST(Break, TheTranscriptHoldsTheEntryTypedBeforeTheEnd) {
  struct Case {
    const char* name;
    host::PcKey key;  // Shift alone ends nothing: the script runs out, as a closed window
    bool quit;
    std::string output;
  };
  const Case cases[] = {
      {"Ctrl+C", Char(3), false, "What is your name? Ann*Break*\n"},
      {"the break key", BreakKey(), false, "What is your name? Ann*Break*\n"},
      {"the window closed", ShiftKey(), true, "What is your name? Ann\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun run(ConsoleRun::kConsoleInput);
    run.host.TypeAt(1 * kSecond, "Ann");
    run.host.PressAt(2 * kSecond, c.key);
    run.Run([] {
      console::SetScreenMode(console::kPlayMode);
      LineInput("What is your name");
    });
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.quit, c.quit);
    EXPECT_EQ(ConsoleRun::Row(1), "What is your name? Ann" + std::string(c.quit ? "" : "*Break*"));
    EXPECT_EQ(run.host.output(), c.output);
  }
}

TEST(RedirectedInput, LinesAreReadAndShownAsTyped) {
  ConsoleRun run;
  run.host.SetInput("Ann\r\n 12 \n\x01x\n");
  console::StartConsole(run.host);
  std::string name, third;
  float number = 0;
  run.Run([&] {
    console::SetScreenMode(console::kPlayMode);
    name = LineInput("What is your name");
    number = LineInputNumber("What does ?=");
    third = LineInput("");
  });
  EXPECT_FALSE(run.ended);
  EXPECT_EQ(name, "Ann");
  EXPECT_EQ(number, 12.0f);
  EXPECT_EQ(third, "\x01x");
  EXPECT_EQ(ConsoleRun::Row(1), "What is your name? Ann");
  EXPECT_EQ(ConsoleRun::Row(2), "What does ?=?  12");
  EXPECT_EQ(ConsoleRun::Row(3), "? \x01x");
  EXPECT_EQ(ViewScreen().cursor_row, 4);
}

TEST(RedirectedInput, EndOfInputInAnEntryIsFatal) {
  ConsoleRun run;
  run.host.SetInput("Ann\n");
  console::StartConsole(run.host);
  bool returned = false;
  run.Run([&] {
    console::SetScreenMode(console::kPlayMode);
    LineInput("What is your name");
    LineInput("What is your name");
    returned = true;
  });
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(run.quit);
  EXPECT_FALSE(returned);
  EXPECT_EQ(ConsoleRun::Row(1), "What is your name? Ann");
  EXPECT_EQ(ConsoleRun::Row(2), "What is your name?");
  const std::string report = ConsoleRun::Row(3);
  EXPECT_EQ(report.rfind("Input past end of file in No line number in module ", 0), 0u) << report;
  EXPECT_NE(report.find(" at address "), std::string::npos) << report;
  // Input is redirected: no key wait.
  EXPECT_EQ(ConsoleRun::Row(4), "");
  EXPECT_EQ(ConsoleRun::Row(5), "");
  EXPECT_TRUE(run.host.released());
}

TEST(RedirectedOutput, EntriesAndMessagesArriveAsLines) {
  ConsoleRun run;
  run.host.SetInput("1E39\n\x01\n5\n");
  run.host.SetOutputRedirected(true);
  console::StartConsole(run.host);
  run.Run([&] {
    console::SetScreenMode(console::kPlayMode);
    LineInputNumber("What does ?=");
  });
  EXPECT_EQ(run.host.output(),
            "What does ?=? 1E39\n\nOverflow\nRedo from start\nWhat does ?=? \xE2\x98\xBA\n\n"
            "Redo from start\nWhat does ?=? 5\n");
}

}  // namespace
}  // namespace quorvane::testing
