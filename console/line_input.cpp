// The prompted line entry: its editor, its echo and its "Redo from start" re-prompt.
#include <string>
#include <utility>

#include "console/entry_rules.h"
#include "console/keyboard.h"
#include "console/run_control.h"
#include "console/state.h"
#include "pc/key_codes.h"

namespace quorvane::console {
namespace {

constexpr size_t kMaxEntry = 255;

// The PC key codes of the editing keys that come without a character.
using namespace pc::code;

enum class Edit {
  kNothing,
  kInsertOff,  // Ctrl+J: nothing but leaving insert mode
  kRefuse,     // a beep, nothing changes
  kType,       // the key's character goes into the entry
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
  kBreak,
};

// The control characters that edit, with the keys that type them: the twins of the
// editing keys. Any other (Ctrl+A, D, O, P, Q, S, V, W, X, Y, Z) enters as typed.
struct CharacterEdit {
  uint8_t character;
  Edit edit;
};
constexpr CharacterEdit kCharacterEdits[] = {
    {2, Edit::kWordLeft},    // Ctrl+B
    {3, Edit::kBreak},       // Ctrl+C
    {5, Edit::kEraseToEnd},  // Ctrl+E
    {6, Edit::kWordRight},   // Ctrl+F
    {7, Edit::kRefuse},      // Ctrl+G
    {8, Edit::kBackspace},   // Backspace, Ctrl+H
    {9, Edit::kTab},         // Tab, Ctrl+I
    {10, Edit::kInsertOff},  // Ctrl+J
    {11, Edit::kHome},       // Ctrl+K
    {12, Edit::kRefuse},     // Ctrl+L
    {13, Edit::kEnter},      // Enter, Ctrl+M
    {14, Edit::kEnd},        // Ctrl+N
    {18, Edit::kInsert},     // Ctrl+R
    {20, Edit::kNothing},    // Ctrl+T: the function-key line is not offered
    {21, Edit::kErase},      // Ctrl+U
    {27, Edit::kErase},      // Esc, Ctrl+[
    {28, Edit::kRight},      // Ctrl+backslash
    {29, Edit::kLeft},       // Ctrl+]
    {30, Edit::kRefuse},     // Ctrl+6
    {31, Edit::kRefuse},     // Ctrl+-
};

// The keys without a character that edit or are refused.
struct CodeEdit {
  uint8_t keycode;
  Edit edit;
};
constexpr CodeEdit kCodeEdits[] = {
    {kLeft, Edit::kLeft},          {kRight, Edit::kRight},
    {kHome, Edit::kHome},          {kEnd, Edit::kEnd},
    {kCtrlLeft, Edit::kWordLeft},  {kCtrlRight, Edit::kWordRight},
    {kCtrlEnd, Edit::kEraseToEnd}, {kInsert, Edit::kInsert},
    {kDelete, Edit::kDelete},      {kUp, Edit::kRefuse},
    {kDown, Edit::kRefuse},        {kPageUp, Edit::kRefuse},
    {kPageDown, Edit::kRefuse},    {kCtrlHome, Edit::kRefuse},
    {kCtrlPageUp, Edit::kRefuse},  {kCtrlPageDown, Edit::kRefuse},
    {kShiftTab, Edit::kRefuse},    {kCtrl2, Edit::kRefuse},
};

// What a key does in the entry.
Edit EditOf(TypedKey key) {
  const uint8_t ch = key.character;
  if (ch >= 32) return Edit::kType;
  if (ch != 0) {
    for (const CharacterEdit& e : kCharacterEdits) {
      if (e.character == ch) return e.edit;
    }
    return Edit::kType;
  }
  const uint8_t code = key.keycode;
  for (const CodeEdit& e : kCodeEdits) {
    if (e.keycode == code) return e.edit;
  }
  const bool alt_letter = (code >= kAltQ && code <= kAltP) || (code >= kAltA && code <= kAltL) ||
                          (code >= kAltZ && code <= kAltM);
  const bool alt_digit = code >= kAlt1 && code <= kAlt0;
  const bool modified_function_key =
      (code >= kShiftF1 && code <= kAltF10) || (code >= kShiftF11 && code <= kAltF12);
  if (alt_letter || alt_digit || modified_function_key) return Edit::kRefuse;
  return Edit::kNothing;  // F1 to F12 and keys the console does not know
}

bool SwitchesInsertOff(Edit edit) {
  switch (edit) {
    case Edit::kEnter:
    case Edit::kErase:
    case Edit::kLeft:
    case Edit::kRight:
    case Edit::kHome:
    case Edit::kEnd:
    case Edit::kWordLeft:
    case Edit::kWordRight:
    case Edit::kEraseToEnd:
    case Edit::kInsertOff:
      return true;
    default:
      return false;
  }
}

bool IsWordCharacter(uint8_t ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

// The entry as it stands on the screen, from the cell where the prompt ended.
class Editor {
 public:
  explicit Editor(bool number) : c_(Core()), number_(number) {
    start_row_ = c_.cursor_row;
    start_column_ = c_.cursor_column;
  }

  // Runs the editor on the keyboard until Enter; returns the entry.
  std::string EditFromKeyboard() {
    struct InProgress {
      ConsoleCore& c;
      ~InProgress() { c.end_entry = nullptr; }
    } in_progress{c_};
    c_.end_entry = [this] {
      HideCursor();
      MirrorText(entry_);
    };
    SetLineEntryActive(true, number_);
    for (;;) {
      const TypedKey key = NextKey();
      if (Apply(key)) break;
    }
    SetLineEntryActive(false);
    return Finish();
  }

  // Shows a line of redirected input as if it had been typed.
  std::string ShowTyped(std::string line) {
    entry_ = std::move(line);
    cursor_ = entry_.size();
    Redraw(0, 0);
    return Finish();
  }

 private:
  void CellOf(size_t index, int& row, int& column) const {
    const long linear = static_cast<long>(start_row_ - 1) * c_.columns + (start_column_ - 1) +
                        static_cast<long>(index);
    row = static_cast<int>(linear / c_.columns) + 1;
    column = static_cast<int>(linear % c_.columns) + 1;
  }

  // Scrolls until the cell of this entry position lies inside the scrolling area.
  void MakeVisible(size_t index) {
    int row, column;
    CellOf(index, row, column);
    while (row > c_.rows - 1) {
      ScrollUp();
      --start_row_;
      --row;
    }
  }

  void DrawAt(size_t index, uint8_t ch) {
    MakeVisible(index);
    int row, column;
    CellOf(index, row, column);
    DrawCharAt(row, column, ch);
  }

  // Redraws the entry from `from` and blanks the cells it no longer covers.
  void Redraw(size_t from, size_t old_length) {
    for (size_t i = from; i < entry_.size(); ++i) DrawAt(i, static_cast<uint8_t>(entry_[i]));
    for (size_t i = entry_.size(); i < old_length; ++i) DrawAt(i, ' ');
    PlaceTextCursorAtEnd();
  }

  // The text cursor follows the entry's end, where a break shows "*Break*".
  void PlaceTextCursorAtEnd() {
    if (entry_.empty()) {
      // Where the prompt ended, past the right edge if it filled its row.
      c_.cursor_row = start_row_;
      c_.cursor_column = start_column_;
      return;
    }
    CellOf(entry_.size() - 1, c_.cursor_row, c_.cursor_column);
    ++c_.cursor_column;
  }

  // Past an entry that fills its row exactly the cursor stands at the start of the next
  // row, on the bottom row of the screen too: showing it never scrolls.
  void ShowCursor() {
    if (shown_) return;
    CellOf(cursor_, shown_row_, shown_column_);
    shown_lower_ = insert_;
    XorCell(shown_row_, shown_column_, shown_lower_);
    shown_ = true;
    c_.entry_cursor_row = shown_row_;
    c_.entry_cursor_column = shown_column_;
    c_.entry_cursor_insert = shown_lower_;
  }

  void HideCursor() {
    if (!shown_) return;
    XorCell(shown_row_, shown_column_, shown_lower_);
    shown_ = false;
    c_.entry_cursor_row = 0;
  }

  // The cursor stays through a pause: a paused game keeps its screen as it was.
  TypedKey NextKey() {
    TypedKey key;
    for (;;) {
      if (c_.keys.Pop(key)) return key;
      ShowCursor();
      BreakCheck();
      if (!c_.keys.Empty() || detail::g_press_signal.load()) continue;
      HostWait(host::kNoDeadline, false);
    }
  }

  bool Type(uint8_t ch) {
    const size_t old_length = entry_.size();
    if (insert_ || cursor_ == entry_.size()) {
      if (entry_.size() >= kMaxEntry) {
        c_.host->Beep();
        return false;
      }
      entry_.insert(entry_.begin() + static_cast<long>(cursor_), static_cast<char>(ch));
    } else {
      entry_[cursor_] = static_cast<char>(ch);
    }
    Redraw(cursor_, old_length);
    ++cursor_;
    return true;
  }

  void EraseAt(size_t index) {
    const size_t old_length = entry_.size();
    entry_.erase(index, 1);
    Redraw(index, old_length);
  }

  // One key; true when it ends the entry.
  bool Apply(TypedKey key) {
    const Edit edit = EditOf(key);
    HideCursor();
    if (SwitchesInsertOff(edit)) insert_ = false;
    switch (edit) {
      case Edit::kNothing:
      case Edit::kInsertOff:
        break;
      case Edit::kRefuse:
        c_.host->Beep();
        break;
      case Edit::kType:
        Type(key.character);
        break;
      case Edit::kEnter:
        return true;
      case Edit::kBackspace:
        if (cursor_ > 0) {
          --cursor_;
          EraseAt(cursor_);
        } else if (!entry_.empty()) {
          EraseAt(0);
        }
        break;
      case Edit::kDelete:
        if (cursor_ < entry_.size()) EraseAt(cursor_);
        break;
      case Edit::kErase: {
        const size_t old_length = entry_.size();
        entry_.clear();
        cursor_ = 0;
        Redraw(0, old_length);
        break;
      }
      case Edit::kLeft:
        if (cursor_ > 0) --cursor_;
        break;
      case Edit::kRight:
        if (cursor_ < entry_.size()) {
          ++cursor_;
        } else {
          Type(' ');
        }
        break;
      case Edit::kHome:
        cursor_ = 0;
        break;
      case Edit::kEnd:
        cursor_ = entry_.size();
        break;
      case Edit::kWordLeft:
        while (cursor_ > 0 && !IsWordCharacter(entry_[cursor_ - 1])) --cursor_;
        while (cursor_ > 0 && IsWordCharacter(entry_[cursor_ - 1])) --cursor_;
        break;
      case Edit::kWordRight:
        while (cursor_ < entry_.size() && IsWordCharacter(entry_[cursor_])) ++cursor_;
        while (cursor_ < entry_.size() && !IsWordCharacter(entry_[cursor_])) ++cursor_;
        break;
      case Edit::kEraseToEnd: {
        const size_t old_length = entry_.size();
        entry_.resize(cursor_);
        Redraw(cursor_, old_length);
        break;
      }
      case Edit::kInsert:
        insert_ = !insert_;
        break;
      case Edit::kTab:
        for (size_t n = 8 - cursor_ % 8; n > 0; --n) {
          if (!Type(' ')) break;
        }
        break;
      case Edit::kBreak:
        PlaceTextCursorAtEnd();
        AbortProgram(kBreakMessage);
    }
    return false;
  }

  // Enter: the line end is made from the row where the entry cursor stood. At the end
  // of an entry that fills its row exactly that is the filled row, so no empty row follows.
  std::string Finish() {
    HideCursor();
    if (cursor_ == entry_.size()) {
      PlaceTextCursorAtEnd();
    } else {
      CellOf(cursor_, c_.cursor_row, c_.cursor_column);
    }
    MirrorText(entry_);
    EndLine();
    return entry_;
  }

  ConsoleCore& c_;
  const bool number_;  // the entry reads a number
  int start_row_;
  int start_column_;
  std::string entry_;
  size_t cursor_ = 0;
  bool insert_ = false;
  bool shown_ = false;
  bool shown_lower_ = false;
  int shown_row_ = 0;
  int shown_column_ = 0;
};

// A line of redirected input: up to a line feed, a carriage return before it dropped.
// At the end of input a partial line still counts; no line at all is the fatal error.
std::string ReadRedirectedLine() {
  std::string line;
  bool any = false;
  for (;;) {
    const int b = ReadInputByte();
    if (b == -1) {
      BreakCheck();
      HostWait(host::kNoDeadline, true);
      continue;
    }
    if (b == -2) {
      if (!any) Fatal(FatalError::kInputPastEnd);
      break;
    }
    any = true;
    if (b == '\n') break;
    if (line.size() < kMaxEntry + 1) line.push_back(static_cast<char>(b));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxEntry) line.resize(kMaxEntry);
  return line;
}

std::string ReadEntry(std::string_view prompt, bool number) {
  PrintPlain(prompt);
  PrintPlain("? ");
  Editor editor(number);
  if (Core().input_redirected) return editor.ShowTyped(ReadRedirectedLine());
  return editor.EditFromKeyboard();
}

void Reprompt(std::string_view message) {
  if (!message.empty()) {
    EndLine();
    PrintPlain(message);
  }
  EndLine();
  PrintPlain("Redo from start");
  EndLine();
}

}  // namespace

Text LineInput(std::string_view prompt) {
  for (;;) {
    const TextEntryResult result = ReadTextEntry(ReadEntry(prompt, false));
    if (result.good) return result.value;
    Reprompt({});
  }
}

float LineInputNumber(std::string_view prompt, TypedDecimal* typed) {
  for (;;) {
    NumberEntryResult result = ReadNumberEntry(ReadEntry(prompt, true));
    switch (result.status) {
      case NumberEntryResult::Status::kGood:
        if (typed != nullptr) *typed = std::move(result.typed);
        return result.value;
      case NumberEntryResult::Status::kOverflow:
        Reprompt("Overflow");
        break;
      case NumberEntryResult::Status::kTypeMismatch:
        Reprompt("Type mismatch");
        break;
      case NumberEntryResult::Status::kBad:
        Reprompt({});
        break;
    }
  }
}

}  // namespace quorvane::console
