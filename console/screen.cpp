/*
 * Keeps the screen as a pixel buffer with one colour byte per pixel, beside a character grid with
 * the colour of each cell. Printed text goes through DrawChar, which paints the cell, advances the
 * cursor and adds the byte to the pending output line. EndLine sends that line to the transcript,
 * and to redirected output if there is one, then moves the cursor down or scrolls. The pending
 * line is kept even when no screen mode is set, so text output works without a display. Changed
 * pixel rows are reported through MarkChanged.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstring>

#include "console/run_control.h"
#include "console/state.h"
#include "pc/cp437.h"
#include "pc/font.h"

namespace quorvane::console {
namespace {

// The drawing code counts on cells 8 pixels wide and on rows times cell_height filling the height:
// 640 / 80 = 8 and 30 * 16 = 480.
struct ModeInfo {
  int width, height, columns, rows, cell_height;
};

ModeInfo InfoOf(ScreenMode mode) {
  switch (mode) {
    case kTitleMode:
      return {320, 200, 40, 25, 8};
    case kPlayMode:
      return {640, 480, 80, 30, 16};
    case ScreenMode::kNone:
      break;
  }
  return {0, 0, 0, 0, 0};
}

const uint8_t* GlyphRows(uint8_t character, int cell_height) {
  return cell_height == 8 ? pc::kFont8x8[character] : pc::kFont8x16[character];
}

// The last row of the scrolling area: the grid's last row is never written by text.
int LastScrollRow(const ConsoleCore& c) {
  return c.rows - 1;
}

}  // namespace

void SetScreenMode(ScreenMode mode) {
  ConsoleCore& c = Core();
  // Asking for the current mode changes nothing, so it does not clear the screen; ClearScreen does
  // that.
  if (mode == c.mode) return;
  if (mode == ScreenMode::kNone) {
    // The display goes back as it was found. The last screen stays readable in
    // ViewScreen and ScreenRow, which is what a test of the end looks at.
    PresentIfDirty();
    c.mode = mode;
    c.host->ReleaseDisplay();
    return;
  }
  c.mode = mode;
  const ModeInfo info = InfoOf(mode);
  c.width = info.width;
  c.height = info.height;
  c.columns = info.columns;
  c.rows = info.rows;
  c.cell_height = info.cell_height;
  c.pixels.assign(static_cast<size_t>(c.width) * c.height, 0);
  c.grid.assign(static_cast<size_t>(c.columns) * c.rows, ' ');
  c.grid_colour.assign(c.grid.size(), 0);
  c.grid_graphics.assign(c.grid.size(), 0);
  c.entry_cursor_row = 0;
  c.colour = 15;
  c.cursor_row = 1;
  c.cursor_column = 1;
  c.MarkChanged(0, c.height);
}

void SetColour(int colour) {
  // Checked before storing, because drawing narrows the colour to one byte; Fatal does not return.
  if (colour < 0 || colour > 15) Fatal(FatalError::kIllegalFunctionCall);
  Core().colour = colour;
}

void ClearScreen() {
  ConsoleCore& c = Core();
  std::fill(c.pixels.begin(), c.pixels.end(), 0);
  std::fill(c.grid.begin(), c.grid.end(), ' ');
  std::fill(c.grid_colour.begin(), c.grid_colour.end(), 0);
  std::fill(c.grid_graphics.begin(), c.grid_graphics.end(), 0);
  c.entry_cursor_row = 0;
  c.cursor_row = 1;
  c.cursor_column = 1;
  if (c.mode != ScreenMode::kNone) c.MarkChanged(0, c.height);
}

// Paints pixels and grid together so they stay in step, but neither moves the cursor nor mirrors
// the character. A cell outside the screen is ignored.
void DrawCharAt(int row, int column, uint8_t character) {
  ConsoleCore& c = Core();
  if (c.mode == ScreenMode::kNone || row < 1 || row > c.rows || column < 1 || column > c.columns)
    return;
  const uint8_t* glyph = GlyphRows(character, c.cell_height);
  const int x0 = (column - 1) * 8;
  const int y0 = (row - 1) * c.cell_height;
  for (int gy = 0; gy < c.cell_height; ++gy) {
    uint8_t* line = &c.pixels[static_cast<size_t>(y0 + gy) * c.width + x0];
    const uint8_t bits = glyph[gy];
    for (int gx = 0; gx < 8; ++gx) {
      // The high bit is the leftmost pixel. Clear bits write 0, so the old glyph vanishes without
      // a separate erase.
      line[gx] = (bits & (0x80 >> gx)) ? static_cast<uint8_t>(c.colour) : 0;
    }
  }
  const size_t cell = static_cast<size_t>(row - 1) * c.columns + (column - 1);
  c.grid[cell] = character;
  c.grid_colour[cell] = static_cast<uint8_t>(c.colour);
  c.grid_graphics[cell] = 0;  // the glyph covers the whole cell
  c.MarkChanged(y0, y0 + c.cell_height);
}

// A second call with the same cell, half and colour restores the pixels, which is how the entry
// cursor is hidden again. The grid is left alone, so ScreenRow never shows the cursor.
void XorCell(int row, int column, bool lower_half) {
  ConsoleCore& c = Core();
  if (c.mode == ScreenMode::kNone || row < 1 || row > c.rows || column < 1 || column > c.columns)
    return;
  const int x0 = (column - 1) * 8;
  const int y0 = (row - 1) * c.cell_height;
  for (int gy = lower_half ? c.cell_height / 2 : 0; gy < c.cell_height; ++gy) {
    uint8_t* line = &c.pixels[static_cast<size_t>(y0 + gy) * c.width + x0];
    for (int gx = 0; gx < 8; ++gx) line[gx] ^= static_cast<uint8_t>(c.colour);
  }
  c.MarkChanged(y0 + (lower_half ? c.cell_height / 2 : 0), y0 + c.cell_height);
}

void ScrollUp() {
  ConsoleCore& c = Core();
  if (c.mode == ScreenMode::kNone) return;
  const int last = LastScrollRow(c);
  const size_t row_bytes = static_cast<size_t>(c.cell_height) * c.width;
  // With 30 rows, last is 29: rows 2 to 29 move up to 1 to 28, row 29 is blanked and row 30 stays.
  // The ranges overlap, hence memmove.
  std::memmove(c.pixels.data(), c.pixels.data() + row_bytes, row_bytes * (last - 1));
  std::fill_n(c.pixels.data() + row_bytes * (last - 1), row_bytes, 0);
  const size_t grid_row = static_cast<size_t>(c.columns);
  std::memmove(c.grid.data(), c.grid.data() + grid_row, grid_row * (last - 1));
  std::fill_n(c.grid.data() + grid_row * (last - 1), grid_row, ' ');
  std::memmove(c.grid_colour.data(), c.grid_colour.data() + grid_row, grid_row * (last - 1));
  std::fill_n(c.grid_colour.data() + grid_row * (last - 1), grid_row, 0);
  std::memmove(c.grid_graphics.data(), c.grid_graphics.data() + grid_row, grid_row * (last - 1));
  std::fill_n(c.grid_graphics.data() + grid_row * (last - 1), grid_row, 0);
  c.MarkChanged(0, last * c.cell_height);
}

void EndLine() {
  WriteOutputLine();
  NextRow();
}

void NextRow() {
  ConsoleCore& c = Core();
  if (c.mode == ScreenMode::kNone) return;
  c.cursor_column = 1;
  // On the last scrolling row the cursor stays put and the picture moves instead; a cursor below
  // that row is pulled back to it first.
  if (c.cursor_row >= LastScrollRow(c)) {
    c.cursor_row = LastScrollRow(c);
    ScrollUp();
  } else {
    ++c.cursor_row;
  }
}

void DrawChar(uint8_t character) {
  ConsoleCore& c = Core();
  // Wrapping at the right edge moves on a row; redirected output keeps the line whole.
  if (c.mode != ScreenMode::kNone && c.cursor_column > c.columns) NextRow();
  DrawCharAt(c.cursor_row, c.cursor_column, character);
  // The column may end one past the right edge. The wrap waits for the next character, so a text
  // that exactly fills a row causes no scroll by itself.
  if (c.mode != ScreenMode::kNone) ++c.cursor_column;
  MirrorText(std::string_view(reinterpret_cast<const char*>(&character), 1));
}

void MirrorText(std::string_view text) {
  ConsoleCore& c = Core();
  c.output_line.append(text);
  // Set even for an empty text, so an open line with nothing in it is still written by
  // FlushOutputLine.
  c.output_line_open = true;
}

void FlushOutputLine() {
  if (Core().output_line_open) WriteOutputLine();
}

// Every line end on the screen is a line end of the redirected output and of the
// transcript, empty rows too.
void WriteOutputLine() {
  ConsoleCore& c = Core();
  std::string utf8;
  // The line is gathered in code page 437 bytes and converted just here, so the columns on screen
  // match bytes, not UTF-8 lengths.
  pc::AppendUtf8(c.output_line, utf8);
  c.host->TranscriptLine(utf8, false);
  if (c.output_redirected) {
    utf8.push_back('\n');
    c.host->WriteOutput(utf8);
  }
  c.output_line.clear();
  c.output_line_open = false;
}

void TranscribeOpenLine() {
  ConsoleCore& c = Core();
  std::string utf8;
  pc::AppendUtf8(c.output_line, utf8);
  // The line is not cleared, so WriteOutputLine later passes it again in full, with whatever was
  // added since.
  c.host->TranscriptLine(utf8, true);
}

void SetLineEntryActive(bool active, bool number) {
  ConsoleCore& c = Core();
  // A repeated call is dropped, so the prompt is not transcribed twice and the host hears of
  // changes only.
  if (c.line_entry_active == active) return;
  c.line_entry_active = active;
  if (active) TranscribeOpenLine();  // the prompt, read before the entry is typed
  c.host->LineEntryActive(active, number);
}

void PrintText(std::string_view text, bool end_line) {
  ConsoleCore& c = Core();
  // Cells left in the row, the cursor's own included: column 75 of 80 leaves 6, and column 81,
  // after a full row, leaves 0.
  const int left = c.cursor_column > c.columns ? 0 : c.columns - c.cursor_column + 1;
  // A text that does not fit starts on a new line as a whole. At column 1 that would gain nothing,
  // so a longer text simply wraps.
  if (static_cast<int>(text.size()) > left && c.cursor_column != 1) EndLine();
  for (char ch : text) DrawChar(static_cast<uint8_t>(ch));
  if (end_line) EndLine();
}

void PrintPlain(std::string_view text) {
  for (char ch : text) DrawChar(static_cast<uint8_t>(ch));
}

void PrintNumber(float value, bool end_line) {
  std::string form = NumberForm(value);
  // The blank after the number counts in the fit test: 5 prints as " 5 " and needs three cells.
  form.push_back(' ');
  PrintText(form, end_line);
}

Text UpperCase(std::string_view text) {
  Text out(text);
  for (char& ch : out) {
    // Only a to z change; code page 437 letters beyond ASCII stay as they are.
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return out;
}

ScreenView ViewScreen() {
  const ConsoleCore& c = Core();
  // The pixel address is that of the live buffer, which a later mode change may reallocate.
  return {c.mode,       c.width,         c.height, c.columns,      c.rows,
          c.cursor_row, c.cursor_column, c.colour, c.pixels.data()};
}

Text ScreenRow(int row) {
  const ConsoleCore& c = Core();
  if (row < 1 || row > c.rows) return {};
  const auto* start = c.grid.data() + static_cast<size_t>(row - 1) * c.columns;
  // The row comes back at full width, trailing blanks included.
  return Text(reinterpret_cast<const char*>(start), c.columns);
}

int CellColour(int row, int column) {
  const ConsoleCore& c = Core();
  // 0 is also the colour of a cleared cell, so callers cannot tell the two apart.
  if (row < 1 || row > c.rows || column < 1 || column > c.columns) return 0;
  return c.grid_colour[static_cast<size_t>(row - 1) * c.columns + (column - 1)];
}

}  // namespace quorvane::console
