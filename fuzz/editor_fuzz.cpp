// The entry editor driven by arbitrary key sequences on the headless host, held against
// a simple model of the screen and of its key table, the table written from what each
// key means (the keyboard map gives the codes), not from the editor.
//
// Input: three setup bytes, then keys.
// - byte 0: line ends printed before the prompt (0 to 39, so the prompt may sit low
//   and the entry scroll the screen);
// - byte 1: length of a filler text printed before the prompt (0 to 80);
// - byte 2: bits 0-2 pick the prompt, bit 3 asks for a number entry in place of a text;
// - then one byte per key: 0-95 the characters 32-127; 96-127 the control characters
//   0-31, where 0 (no character) takes the next byte as a raw PC key code; 128-191 keys
//   without a character from a table of editing, refused and ignored keys; 192-254 the
//   even characters 128-252; 255 takes the next byte as a raw character.
// Enter is always typed last. Alt+- and Alt+=, which the key table does not place, are
// left out.
//
// One key is delivered at each wait of the console, so at every wait the model knows
// exactly which keys the editor has seen. At each wait it checks: the whole text grid
// matches the model (prompt, entry, blank cells after the entry's end, all rows), the
// entry stays within 255 characters, the console cursor stays inside the grid, a beep
// came exactly for a refused key, and the entry cursor shows in its cell (whole cell in
// overwrite mode, lower half in insert mode). At the end: the value returned matches the
// model's entry read by the reference rules, the line end after Enter, and the pixels of
// the whole screen with no cursor left behind. Ctrl+C must end the run through
// ProgramEnded with "*Break*" after the entry and the key-wait message below it.
//
// QUORVANE_FUZZ_TRACE=1 in the environment prints the entry and the low rows at each
// wait, to follow a finding key by key.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "fuzz/reference_rules.h"
#include "host/headless/headless_host.h"
#include "host/pc_keyboard.h"
#include "pc/font.h"
#include "pc/key_codes.h"

namespace {

namespace console = quorvane::console;
namespace host = quorvane::host;
namespace fuzz = quorvane::fuzz;
namespace pc = quorvane::pc;

constexpr int kColumns = 80;
constexpr int kRows = 30;
constexpr int kLastScrollRow = 29;
constexpr int kCellHeight = 16;
constexpr size_t kMaxEntry = 255;
constexpr size_t kMaxKeys = 3000;
constexpr int kColour = 15;  // a fresh PlayMode draws in white

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "editor: %s\n", what);
  std::abort();
}

// ---------------------------------------------------------------------------
// The screen as text: one byte per cell, rows 1 to 30.

struct ScreenModel {
  std::vector<std::string> rows = std::vector<std::string>(kRows, std::string(kColumns, ' '));
  int row = 1, column = 1;

  void Scroll() {
    for (int r = 0; r + 1 < kLastScrollRow; ++r) rows[r] = rows[r + 1];
    rows[kLastScrollRow - 1] = std::string(kColumns, ' ');
  }
  void EndLine() {
    column = 1;
    if (row >= kLastScrollRow) {
      row = kLastScrollRow;
      Scroll();
    } else {
      ++row;
    }
  }
  void Draw(char c) {
    if (column > kColumns) EndLine();
    rows[row - 1][column - 1] = c;
    ++column;
  }
  void Print(const std::string& text) {
    for (const char c : text) Draw(c);
  }
  // A linear cell number, 0 at row 1 column 1; a cursor past the right edge stands
  // for the first cell of the next row.
  int Linear() const { return (row - 1) * kColumns + (column - 1); }
  char& Cell(int linear) { return rows[linear / kColumns][linear % kColumns]; }
};

// ---------------------------------------------------------------------------
// The key table.

struct Key {
  uint8_t character;
  uint8_t code;
};

enum class Act {
  kType,
  kEnter,
  kBackspace,
  kDelete,
  kErase,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kWordLeft,
  kWordRight,
  kEraseToEnd,
  kInsert,
  kTab,
  kCtrlJ,
  kNothing,
  kRefuse,
  kBreak,
};

// The key table row by row, as the player reads it: each row names keys of the PC
// keyboard, and the keyboard map says what character or key code each one gives. No
// number of the editor's own is repeated here, so a wrong entry on either side shows.
struct Press {
  uint8_t scan;
  bool extended = false;
  bool shift = false, ctrl = false, alt = false;
};

Press Ctrl(uint8_t scan, bool extended = false) {
  return {scan, extended, false, true, false};
}

// The US keyboard's place of a letter.
uint8_t ScanOfLetter(char letter) {
  namespace scan = pc::scan;
  const struct {
    const char* letters;
    uint8_t first;
  } rows[] = {{"qwertyuiop", scan::kQ}, {"asdfghjkl", scan::kA}, {"zxcvbnm", scan::kZ}};
  for (const auto& row : rows) {
    if (const char* at = std::strchr(row.letters, letter))
      return static_cast<uint8_t>(row.first + (at - row.letters));
  }
  Fail("not a letter");
}

Press CtrlLetter(char letter) {
  return Ctrl(ScanOfLetter(letter));
}

struct KeyTable {
  static constexpr int kUnplaced = -1;
  int by_character[32];  // an Act, or kUnplaced
  Act by_code[256];      // keys without a character; any other does nothing

  void Place(Act act, Press press) {
    host::PhysicalKey key;
    key.scan = press.scan;
    key.extended = press.extended;
    key.mods.shift = press.shift;
    key.mods.ctrl = press.ctrl;
    key.mods.alt = press.alt;
    const host::PcKey pc = host::MapPcKey(key);
    if (pc.character >= 32) Fail("a key of the table types a character");
    if (pc.character != 0) {
      int& slot = by_character[pc.character];
      if (slot != kUnplaced && slot != static_cast<int>(act)) Fail("two rows give one character");
      slot = static_cast<int>(act);
    } else {
      if (pc.keycode == 0) Fail("a key of the table gives nothing");
      by_code[pc.keycode] = act;
    }
  }

  KeyTable() {
    namespace scan = pc::scan;
    for (int& slot : by_character) slot = kUnplaced;
    for (Act& act : by_code) act = Act::kNothing;
    const bool kExtended = true;
    for (const char letter : std::string("adopqsvwxyz")) Place(Act::kType, CtrlLetter(letter));
    Place(Act::kEnter, {scan::kEnter});
    Place(Act::kEnter, CtrlLetter('m'));
    Place(Act::kBackspace, {scan::kBackspace});
    Place(Act::kBackspace, CtrlLetter('h'));
    Place(Act::kDelete, {scan::kKeypadPeriod, kExtended});
    Place(Act::kErase, {scan::kEscape});
    Place(Act::kErase, CtrlLetter('u'));
    Place(Act::kLeft, {scan::kKeypad4, kExtended});
    Place(Act::kLeft, Ctrl(scan::kRightBracket));
    Place(Act::kRight, {scan::kKeypad6, kExtended});
    Place(Act::kRight, Ctrl(scan::kBackslash));
    Place(Act::kHome, {scan::kKeypad7, kExtended});
    Place(Act::kHome, CtrlLetter('k'));
    Place(Act::kEnd, {scan::kKeypad1, kExtended});
    Place(Act::kEnd, CtrlLetter('n'));
    Place(Act::kWordLeft, Ctrl(scan::kKeypad4, kExtended));
    Place(Act::kWordLeft, CtrlLetter('b'));
    Place(Act::kWordRight, Ctrl(scan::kKeypad6, kExtended));
    Place(Act::kWordRight, CtrlLetter('f'));
    Place(Act::kEraseToEnd, Ctrl(scan::kKeypad1, kExtended));
    Place(Act::kEraseToEnd, CtrlLetter('e'));
    Place(Act::kInsert, {scan::kKeypad0, kExtended});
    Place(Act::kInsert, CtrlLetter('r'));
    Place(Act::kTab, {scan::kTab});
    Place(Act::kTab, CtrlLetter('i'));
    Place(Act::kCtrlJ, CtrlLetter('j'));
    Place(Act::kBreak, CtrlLetter('c'));
    Place(Act::kNothing, CtrlLetter('t'));  // the function-key line is not offered
    std::vector<uint8_t> function_keys = {scan::kF11, scan::kF12};
    for (int i = 0; i < 10; ++i) function_keys.push_back(static_cast<uint8_t>(scan::kF1 + i));
    for (const uint8_t f : function_keys) {
      Place(Act::kNothing, {f});
      Place(Act::kRefuse, {f, false, true});
      Place(Act::kRefuse, Ctrl(f));
      Place(Act::kRefuse, {f, false, false, false, true});
    }
    for (const uint8_t refused : {scan::kKeypad8, scan::kKeypad2, scan::kKeypad9, scan::kKeypad3})
      Place(Act::kRefuse, {refused, kExtended});  // Up, Down, Page Up, Page Down
    for (const uint8_t refused : {scan::kKeypad7, scan::kKeypad9, scan::kKeypad3})
      Place(Act::kRefuse, Ctrl(refused, kExtended));  // Ctrl with Home, Page Up, Page Down
    Place(Act::kRefuse, {scan::kTab, false, true});   // Shift+Tab
    for (char letter = 'a'; letter <= 'z'; ++letter)
      Place(Act::kRefuse, {ScanOfLetter(letter), false, false, false, true});
    for (int digit = 0; digit < 10; ++digit)
      Place(Act::kRefuse, {static_cast<uint8_t>(scan::kDigit1 + digit), false, false, false, true});
    Place(Act::kRefuse, CtrlLetter('g'));
    Place(Act::kRefuse, CtrlLetter('l'));
    Place(Act::kRefuse, Ctrl(scan::kDigit2));
    Place(Act::kRefuse, Ctrl(scan::kDigit6));
    Place(Act::kRefuse, Ctrl(scan::kMinus));
  }
};

Act ActOf(Key k) {
  static const KeyTable table;
  if (k.character >= 32) return Act::kType;
  if (k.character == 0) return table.by_code[k.code];
  const int act = table.by_character[k.character];
  if (act == KeyTable::kUnplaced) Fail("a control character the key table does not place");
  return static_cast<Act>(act);
}

bool SwitchesInsertOff(Act a) {
  switch (a) {
    case Act::kEnter:
    case Act::kErase:
    case Act::kLeft:
    case Act::kRight:
    case Act::kHome:
    case Act::kEnd:
    case Act::kWordLeft:
    case Act::kWordRight:
    case Act::kEraseToEnd:
    case Act::kCtrlJ:
      return true;
    default:
      return false;
  }
}

bool IsWordCharacter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

// One entry being edited.
struct EntryModel {
  std::string text;
  size_t cursor = 0;
  bool insert = false;
  size_t drawn = 0;  // how far cells have ever been drawn, to know what must be blank

  // Types one character; false (a beep) when the entry is full.
  bool Type(char c) {
    if (insert || cursor == text.size()) {
      if (text.size() >= kMaxEntry) return false;
      text.insert(cursor, 1, c);
    } else {
      text[cursor] = c;
    }
    ++cursor;
    return true;
  }

  // Applies a key other than Enter and Ctrl+C; returns whether it beeps.
  bool Apply(Act a, char c) {
    if (SwitchesInsertOff(a)) insert = false;
    switch (a) {
      case Act::kType:
        return !Type(c);
      case Act::kBackspace:
        if (cursor > 0) {
          text.erase(--cursor, 1);
        } else if (!text.empty()) {
          text.erase(0, 1);
        }
        return false;
      case Act::kDelete:
        if (cursor < text.size()) text.erase(cursor, 1);
        return false;
      case Act::kErase:
        text.clear();
        cursor = 0;
        return false;
      case Act::kLeft:
        if (cursor > 0) --cursor;
        return false;
      case Act::kRight:
        if (cursor < text.size()) {
          ++cursor;
          return false;
        }
        return !Type(' ');
      case Act::kHome:
        cursor = 0;
        return false;
      case Act::kEnd:
        cursor = text.size();
        return false;
      case Act::kWordLeft: {
        // Back over what is not a word, then to the first letter of the word.
        size_t p = cursor;
        while (p > 0 && !IsWordCharacter(text[p - 1])) --p;
        while (p > 0 && IsWordCharacter(text[p - 1])) --p;
        cursor = p;
        return false;
      }
      case Act::kWordRight: {
        size_t p = cursor;
        while (p < text.size() && IsWordCharacter(text[p])) ++p;
        while (p < text.size() && !IsWordCharacter(text[p])) ++p;
        cursor = p;
        return false;
      }
      case Act::kEraseToEnd:
        text.erase(cursor);
        return false;
      case Act::kInsert:
        insert = !insert;
        return false;
      case Act::kTab: {
        // Up to the next multiple of 8; a full entry refuses the rest with one beep.
        const size_t target = (cursor / 8 + 1) * 8;
        while (cursor < target) {
          if (!Type(' ')) return true;
        }
        return false;
      }
      case Act::kRefuse:
        return true;
      case Act::kCtrlJ:
      case Act::kNothing:
        return false;
      case Act::kEnter:
      case Act::kBreak:
        return false;  // the run handles these two
    }
    return false;
  }
};

// ---------------------------------------------------------------------------
// The input as keys.

constexpr uint8_t kCodeTable[64] = {
    71, 72, 73, 75, 77,  79,  80,  81,  82, 83, 115, 116, 117, 118, 119, 132,
    15, 3,  59, 68, 133, 134, 16,  30,  44, 50, 120, 129, 84,  113, 135, 140,
    76, 1,  28, 74, 71,  75,  77,  79,  82, 83, 115, 116, 117, 75,  77,  75,
    77, 82, 83, 83, 71,  79,  115, 116, 75, 77, 82,  83,  117, 71,  79,  60,
};

bool Placed(Key k) {
  if (k.character == 0) return k.code != 0 && k.code != 130 && k.code != 131;
  return true;
}

std::vector<Key> DecodeKeys(const uint8_t* data, size_t size) {
  std::vector<Key> keys;
  for (size_t i = 0; i < size && keys.size() < kMaxKeys; ++i) {
    const uint8_t b = data[i];
    Key k{0, 0};
    if (b < 96) {
      k.character = static_cast<uint8_t>(b + 32);
    } else if (b < 128) {
      k.character = static_cast<uint8_t>(b - 96);
      if (k.character == 0) {
        if (++i >= size) break;
        k.code = data[i];
      }
    } else if (b < 192) {
      k.code = kCodeTable[b - 128];
    } else if (b < 255) {
      k.character = static_cast<uint8_t>(128 + (b - 192) * 2);
    } else {
      if (++i >= size) break;
      k.character = data[i];
      if (k.character == 0) continue;
    }
    if (Placed(k)) keys.push_back(k);
  }
  keys.push_back({13, 0x1C});
  return keys;
}

host::PcKey PcKeyOf(Key k) {
  host::PcKey key;
  key.down = true;
  key.character = k.character;
  key.keycode = k.character != 0 ? 0 : k.code;
  key.scan = k.code;
  key.extended = k.character == 0;
  return key;
}

// ---------------------------------------------------------------------------
// Comparing with what the console shows.

void CheckGrid(const ScreenModel& model, const char* when) {
  bool same = true;
  for (int r = 1; r <= kRows; ++r) same = same && console::ScreenRow(r) == model.rows[r - 1];
  if (same) return;
  std::fprintf(stderr, "screen %s (shown | expected):\n", when);
  for (int r = 1; r <= kRows; ++r) {
    const std::string shown = console::ScreenRow(r);
    std::fprintf(stderr, "%c%2d [%s] [%s]\n", shown == model.rows[r - 1] ? ' ' : '*', r,
                 shown.c_str(), model.rows[r - 1].c_str());
  }
  Fail("the screen differs from the model");
}

void CheckCursorInGrid() {
  const console::ScreenView v = console::ViewScreen();
  if (v.cursor_row < 1 || v.cursor_row > kLastScrollRow || v.cursor_column < 1 ||
      v.cursor_column > kColumns + 1) {
    std::fprintf(stderr, "cursor at row %d column %d\n", v.cursor_row, v.cursor_column);
    Fail("the console cursor left the text area");
  }
}

// The pixels of one cell: the glyph of the model's character, white on black, with the
// entry cursor combined in from glyph line `cursor_from_line` down. The pixel checks are
// left out of the coverage feedback, which is for the console's code.
__attribute__((no_sanitize("coverage"))) bool CellPixelsMatch(const ScreenModel& model, int linear,
                                                              int cursor_from_line) {
  const console::ScreenView v = console::ViewScreen();
  const int row = linear / kColumns, column = linear % kColumns;
  const uint8_t ch = static_cast<uint8_t>(model.rows[row][column]);
  for (int y = 0; y < kCellHeight; ++y) {
    const uint8_t bits = pc::kFont8x16[ch][y];
    uint8_t want[8];
    for (int x = 0; x < 8; ++x) {
      want[x] = (bits & (0x80 >> x)) ? kColour : 0;
      if (y >= cursor_from_line) want[x] ^= kColour;
    }
    const uint8_t* line = v.pixels + static_cast<size_t>(row * kCellHeight + y) * v.width +
                          static_cast<size_t>(column) * 8;
    if (std::memcmp(line, want, sizeof want) != 0) return false;
  }
  return true;
}

// Every cell but `skip` (the entry cursor's, or -1): the whole frame drawn from the
// model, compared a pixel line at a time.
__attribute__((no_sanitize("coverage"))) void CheckAllPixels(const ScreenModel& model, int skip,
                                                             const char* when) {
  const console::ScreenView v = console::ViewScreen();
  static std::vector<uint8_t> frame;
  frame.assign(static_cast<size_t>(v.width) * v.height, 0);
  bool blank_space = true;
  for (const uint8_t bits : pc::kFont8x16[static_cast<uint8_t>(' ')])
    blank_space = blank_space && bits == 0;
  for (int cell = 0; cell < kRows * kColumns; ++cell) {
    const int row = cell / kColumns, column = cell % kColumns;
    const uint8_t ch = static_cast<uint8_t>(model.rows[row][column]);
    if (ch == ' ' && cell != skip && blank_space) continue;  // already black
    for (int y = 0; y < kCellHeight; ++y) {
      const uint8_t bits = pc::kFont8x16[ch][y];
      const size_t at = static_cast<size_t>(row * kCellHeight + y) * v.width + column * 8;
      if (cell == skip) {
        std::memcpy(&frame[at], v.pixels + at, 8);  // left to the cursor check
        continue;
      }
      for (int x = 0; x < 8; ++x) frame[at + x] = (bits & (0x80 >> x)) ? kColour : 0;
    }
  }
  for (int y = 0; y < v.height; ++y) {
    const size_t at = static_cast<size_t>(y) * v.width;
    if (std::memcmp(&frame[at], v.pixels + at, static_cast<size_t>(v.width)) == 0) continue;
    int x = 0;
    while (frame[at + x] == v.pixels[at + x]) ++x;
    std::fprintf(stderr, "cell row %d column %d %s\n", y / kCellHeight + 1, x / 8 + 1, when);
    Fail("pixels differ from the text shown (or a cursor was left behind)");
  }
}

// ---------------------------------------------------------------------------
// The run.

// The game's two prompts, then prompts whose ends fall on telling columns: with "? "
// the entry starts in the first, 79th, 81st (next row) and 80th column, or after a
// prompt that wraps.
const int kPromptLengths[8] = {-1, -2, 0, 1, 76, 78, 79, 100};

std::string PromptOf(int choice) {
  const int length = kPromptLengths[choice];
  if (length == -1) return "What is your name";
  if (length == -2) return "What does ?=";
  std::string p;
  for (int i = 0; i < length; ++i) p.push_back("Prompt"[i % 6]);
  return p;
}

enum class Phase { kEditing, kReturnExpected, kBreakShown, kBreakChecked, kGivenUp };

struct Run {
  host::HeadlessHost host;
  ScreenModel screen;
  std::string prompt;
  bool number = false;
  std::vector<Key> keys;
  size_t next = 0;

  Phase phase = Phase::kEditing;
  EntryModel entry;
  int start = 0;          // linear cell of entry position 0
  bool fresh = true;      // the next wait is the first of an entry
  bool beep_due = false;  // the last key should have beeped
  int beeps_before = 0;
  fuzz::RefText text_value;
  fuzz::RefNumber number_value;
  bool trace = std::getenv("QUORVANE_FUZZ_TRACE") != nullptr;

  void BeginEntry() {
    screen.Print(prompt);
    screen.Print("? ");
    entry = EntryModel{};
    start = screen.Linear();
    fresh = true;
    ShowEntry();  // the entry cursor shows at once, never scrolling
  }

  // Scrolls the model so the entry up to position `index` lies in the scrolling area.
  void MakeVisible(size_t index) {
    while ((start + static_cast<int>(index)) / kColumns + 1 > kLastScrollRow) {
      screen.Scroll();
      start -= kColumns;
    }
  }

  // The entry as the screen should show it now. Only its characters scroll the screen:
  // a cursor past an entry that fills the last text row stands on the grid's last row.
  void ShowEntry() {
    if (!entry.text.empty()) MakeVisible(entry.text.size() - 1);
    for (size_t i = 0; i < entry.text.size(); ++i)
      screen.Cell(start + static_cast<int>(i)) = entry.text[i];
    for (size_t i = entry.text.size(); i < entry.drawn; ++i)
      screen.Cell(start + static_cast<int>(i)) = ' ';
    if (entry.text.size() > entry.drawn) entry.drawn = entry.text.size();
  }

  void CheckBeep() {
    const bool beeped = host.beeps() != beeps_before;
    if (beeped != beep_due) {
      const Key k = keys[next - 1];
      std::fprintf(stderr, "key %zu (character %d, code %d): %s\n", next - 1, k.character, k.code,
                   beep_due ? "no beep" : "an unexpected beep");
      Fail("beep differs");
    }
  }

  void CheckEditing() {
    if (next > 0) CheckBeep();
    CheckGrid(screen, "while editing");
    CheckCursorInGrid();
    if (entry.text.size() > kMaxEntry) Fail("the model's entry grew past 255");
    const int cursor_cell = start + static_cast<int>(entry.cursor);
    if (!CellPixelsMatch(screen, cursor_cell, entry.insert ? kCellHeight / 2 : 0)) {
      std::fprintf(stderr, "entry cursor at position %zu, %s mode\n", entry.cursor,
                   entry.insert ? "insert" : "overwrite");
      Fail("the entry cursor is not shown in its cell");
    }
    if (fresh) CheckAllPixels(screen, cursor_cell, "at the start of an entry");
  }

  // The text cursor just past the entry's end: past the right edge of the row that an
  // entry filling its row exactly filled.
  void PlaceAtEntryEnd() {
    const int end = start + static_cast<int>(entry.text.size());
    screen.row = end == 0 ? 1 : (end - 1) / kColumns + 1;
    screen.column = end == 0 ? 1 : (end - 1) % kColumns + 2;
  }

  // After Enter: the line end from the cursor's row, then the value or a re-prompt. At
  // the entry's end that is the row of its last character, so a full row leaves no
  // empty row.
  void Submit() {
    if (entry.cursor == entry.text.size()) {
      PlaceAtEntryEnd();
    } else {
      screen.row = (start + static_cast<int>(entry.cursor)) / kColumns + 1;
      screen.column = 1;
    }
    screen.EndLine();
    const char* message = nullptr;
    bool good;
    if (number) {
      number_value = fuzz::RefNumberEntry(entry.text);
      good = number_value.status == fuzz::RefStatus::kGood;
      if (number_value.status == fuzz::RefStatus::kOverflow) message = "Overflow";
      if (number_value.status == fuzz::RefStatus::kTypeMismatch) message = "Type mismatch";
    } else {
      text_value = fuzz::RefTextEntry(entry.text);
      good = text_value.good;
    }
    if (good) {
      phase = Phase::kReturnExpected;
      return;
    }
    if (message != nullptr) {
      screen.EndLine();
      screen.Print(message);
    }
    screen.EndLine();
    screen.Print("Redo from start");
    screen.EndLine();
    BeginEntry();
  }

  void Break() {
    // "*Break*" at the text cursor, just past the entry's end.
    PlaceAtEntryEnd();
    screen.Print("*Break*");
    screen.EndLine();
    screen.Print("Hit any key to return to system");
    phase = Phase::kBreakShown;
  }

  void Trace() const {
    const console::ScreenView v = console::ViewScreen();
    std::fprintf(stderr,
                 "before key %zu: entry [%s], cursor %zu (%s), at row %d column %d; "
                 "console cursor row %d column %d\n",
                 next, entry.text.c_str(), entry.cursor, entry.insert ? "insert" : "overwrite",
                 start / kColumns + 1, start % kColumns + 1, v.cursor_row, v.cursor_column);
    for (int r = 22; r <= kRows; ++r)
      std::fprintf(stderr, "  %2d [%s]\n", r, console::ScreenRow(r).c_str());
  }

  void OnWait() {
    switch (phase) {
      case Phase::kEditing:
        break;
      case Phase::kReturnExpected:
        Fail("the console waited again after a good entry");
      case Phase::kBreakShown:
        CheckGrid(screen, "after Ctrl+C");
        phase = Phase::kBreakChecked;
        return;
      case Phase::kBreakChecked:
      case Phase::kGivenUp:
        return;  // the run is ending; deliver nothing more
    }
    if (trace) Trace();
    CheckEditing();
    fresh = false;
    if (next == keys.size()) {
      // The last entry was bad: the re-prompt is on the screen and no key will come,
      // so the host ends the run as a closed window would.
      phase = Phase::kGivenUp;
      return;
    }
    const Key k = keys[next++];
    beeps_before = host.beeps();
    beep_due = false;
    const Act a = ActOf(k);
    host.Deliver(PcKeyOf(k));
    if (a == Act::kEnter) {
      entry.insert = false;
      Submit();
      return;
    }
    if (a == Act::kBreak) {
      Break();
      return;
    }
    beep_due = entry.Apply(a, static_cast<char>(k.character));
    ShowEntry();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Run run;
  const int blank_lines = data[0] % 40;
  const int filler_length = data[1] % 81;
  run.prompt = PromptOf(data[2] & 7);
  run.number = (data[2] & 8) != 0;
  run.keys = DecodeKeys(data + 3, size - 3);

  console::StartConsole(run.host);
  run.host.on_wait = [&run] { run.OnWait(); };
  bool ended = false;
  console::Text result;
  float number_result = 0.0f;
  try {
    console::SetScreenMode(console::kPlayMode);
    for (int i = 0; i < blank_lines; ++i) {
      console::PrintText("", true);
      run.screen.EndLine();
    }
    std::string filler;
    for (int i = 0; i < filler_length; ++i) filler.push_back(static_cast<char>('a' + i % 26));
    console::PrintText(filler, false);
    run.screen.Print(filler);
    run.BeginEntry();
    if (run.number) {
      number_result = console::LineInputNumber(run.prompt);
    } else {
      result = console::LineInput(run.prompt);
    }
  } catch (const console::ProgramEnded&) {
    ended = true;
  }
  run.host.on_wait = nullptr;

  switch (run.phase) {
    case Phase::kEditing:
      Fail(ended ? "the run ended in the middle of an entry"
                 : "returned in the middle of an entry");
    case Phase::kBreakShown:
      Fail("Ctrl+C ended the run without waiting for a key");
    case Phase::kBreakChecked:
    case Phase::kGivenUp:
      if (!ended) Fail("returned after Ctrl+C or a bad entry");
      return 0;
    case Phase::kReturnExpected:
      break;
  }
  if (ended) Fail("a good entry ended the run");
  if (run.number) {
    const float want = run.number_value.value;
    if (!(number_result == want) || (want != 0.0f && std::memcmp(&number_result, &want, 4) != 0))
      Fail("the number returned differs from the entry's reading");
  } else if (result != run.text_value.value) {
    Fail("the text returned differs from the entry's reading");
  }
  run.CheckBeep();
  CheckGrid(run.screen, "after the entry");
  const console::ScreenView v = console::ViewScreen();
  if (v.cursor_row != run.screen.row || v.cursor_column != 1)
    Fail("the line end after Enter is not where the entry cursor stood");
  CheckAllPixels(run.screen, -1, "after the entry");
  return 0;
}
