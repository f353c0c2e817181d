// The console's screen drawn in a terminal: text cells as text in the PC's colours,
// cells that hold graphics as braille dots, each dot standing for a block of pixels; only
// what changed is written. Pure: bytes in, bytes out, no system calls.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::host::term {

// How many colours the terminal shows.
enum class ColourDepth : uint8_t { k16, k256, kTrueColour };

// The screen to show: the console's frame and its text, as the host last got them.
struct ScreenCopy {
  int width = 0, height = 0;  // pixels
  std::vector<uint8_t> pixels;
  int columns = 0, rows = 0;  // text grid; 0 when no screen mode is on
  std::vector<uint8_t> characters, colours, graphics;
  int cursor_row = 0, cursor_column = 0;  // the entry's cursor, from 1; row 0: none
  bool cursor_insert = false;
};

// One terminal cell as drawn.
struct TermCell {
  char32_t glyph = U' ';
  uint8_t colour = 0;  // PC colour number
  uint8_t attributes = 0;
  bool operator==(const TermCell&) const = default;
};
inline constexpr uint8_t kReverse = 1;    // the entry's cursor in overtype
inline constexpr uint8_t kUnderline = 2;  // the entry's cursor in insert mode

// The terminal cell a console cell shows.
TermCell CellOf(const ScreenCopy& screen, int row, int column);

class Renderer {
 public:
  explicit Renderer(ColourDepth depth) : depth_(depth) {}

  // The terminal's size in cells. A change repaints everything at the next Render.
  void SetSize(int columns, int rows);
  // A line for the player, drawn in the row under the screen where the terminal has a row
  // to spare (in colour 7); empty for none.
  void SetNotice(std::string notice) {
    notice_ = std::move(notice);
    notice_drawn_ = false;
  }
  // Everything is drawn again at the next Render (the terminal's contents are unknown).
  void Invalidate() { drawn_ = Drawn::kUnknown; }

  // Appends to out what brings the terminal from what it shows to the screen: nothing
  // when nothing changed. A terminal smaller than the screen gets one line saying the
  // size it needs instead.
  void Render(const ScreenCopy& screen, std::string& out);

  // Whether the terminal is large enough for a screen of this grid.
  bool Fits(int columns, int rows) const { return columns <= term_columns_ && rows <= term_rows_; }
  // The line shown when the terminal is too small.
  static std::string TooSmallLine(int need_columns, int need_rows, int have_columns, int have_rows);

 private:
  enum class Drawn : uint8_t { kUnknown, kScreen, kTooSmall };
  void Colour(uint8_t colour, std::string& out);
  void Attributes(uint8_t attributes, std::string& out);
  void MoveTo(int row, int column, std::string& out);  // terminal cells, from 0

  ColourDepth depth_;
  int term_columns_ = 80, term_rows_ = 24;
  Drawn drawn_ = Drawn::kUnknown;
  // What the terminal shows now.
  int shown_columns_ = 0, shown_rows_ = 0, origin_row_ = 0, origin_column_ = 0;
  std::vector<TermCell> shown_;
  std::string shown_message_;
  std::string notice_;
  bool notice_drawn_ = false;
  // The terminal's cursor and drawing state; -1 when unknown.
  int at_row_ = -1, at_column_ = -1;
  int colour_ = -1, attributes_ = -1;
};

// The whole screen as one sixel picture, the PC's pixels exactly (the 320 x 200 title
// mode doubled each way to 640 x 400), to be drawn at the terminal's cursor: for
// terminals with sixel graphics, where the player asks for it.
std::string SixelPicture(const ScreenCopy& screen);

// The escape sequence that sets a PC colour as the foreground, and black as the
// background, at a colour depth.
std::string ColourSequence(ColourDepth depth, uint8_t colour);

}  // namespace quorvane::host::term
