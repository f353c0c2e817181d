/*
 * Turns a copy of the PC's screen into the bytes that make a terminal show it, either as character
 * cells or as one sixel picture. Render takes the cell path: it centres the screen, gets each cell
 * from CellOf and sends only those that differ from what was last sent. For that the Renderer
 * remembers the cells shown and the terminal's cursor place, attributes and colour, and a clear of
 * the screen forgets them all. SixelPicture keeps no state and encodes the whole picture at each
 * call.
 */
#include "host/term/term_screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "pc/cp437.h"
#include "pc/palette.h"

namespace quorvane::host::term {
namespace {

constexpr char32_t kBrailleBlank = 0x2800;
constexpr char32_t kLowerHalfBlock = 0x2584;

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The colour most of a cell's lit pixels have; 0 when none is lit.
uint8_t MainColour(const ScreenCopy& s, int x0, int y0, int cell_height) {
  std::array<int, 16> counts{};
  for (int y = y0; y < y0 + cell_height; ++y) {
    const uint8_t* line = &s.pixels[static_cast<size_t>(y) * s.width + x0];
    for (int x = 0; x < 8; ++x) ++counts[line[x] & 15];
  }
  // Black holds the lead only until a lit colour turns up, however many black pixels there are.
  // With 50 black, 6 blue and 8 white, blue replaces black and white then beats blue. A tie keeps
  // the lower number.
  uint8_t best = 0;
  for (uint8_t c = 1; c < 16; ++c) {
    if (counts[c] > counts[best] || (best == 0 && counts[c] > 0)) best = c;
  }
  return best;
}

// Braille's dot bits by place: two columns of four dots.
constexpr uint8_t kDotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// A cell of graphics as braille: a dot for each 4 x (height / 4) block with a lit pixel.
TermCell BrailleOf(const ScreenCopy& s, int x0, int y0, int cell_height) {
  const int block_height = cell_height / 4;
  uint8_t bits = 0;
  for (int dy = 0; dy < 4; ++dy) {
    for (int y = y0 + dy * block_height; y < y0 + (dy + 1) * block_height; ++y) {
      const uint8_t* line = &s.pixels[static_cast<size_t>(y) * s.width + x0];
      for (int x = 0; x < 8; ++x) {
        // One lit pixel is enough for its dot, so thin lines survive. In a cell 8 pixels high, a
        // pixel at x 5, y 3 falls in dot row 1, column 1: bit 0x10, glyph U+2810.
        if (line[x] != 0) bits |= kDotBit[dy][x / 4];
      }
    }
  }
  TermCell cell;
  if (bits != 0) {
    cell.glyph = kBrailleBlank + bits;
    cell.colour = MainColour(s, x0, y0, cell_height);
  }
  return cell;
}

// The xterm 256-colour number nearest a colour: the 6x6x6 cube or the grey ramp.
int Nearest256(uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  auto nearest_level = [&](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    }
    return best;
  };
  const int ri = nearest_level(r), gi = nearest_level(g), bi = nearest_level(b);
  auto distance = [&](int cr, int cg, int cb) {
    return (cr - r) * (cr - r) + (cg - g) * (cg - g) + (cb - b) * (cb - b);
  };
  const int cube = 16 + 36 * ri + 6 * gi + bi;
  const int cube_distance = distance(kLevels[ri], kLevels[gi], kLevels[bi]);
  // The ramp runs 8, 18 up to 238; adding 5 before the division rounds to the nearest step. For
  // 0x555555 the mean 85 gives index 8, grey 88, at distance 27 against 300 for the cube's 95, so
  // the answer is 240.
  const int grey_index = std::min(23, std::max(0, ((r + g + b) / 3 - 8 + 5) / 10));
  const int grey = 8 + 10 * grey_index;
  // A tie goes to the cube. Pure black is there exactly, as 16, while the ramp starts at 8.
  return distance(grey, grey, grey) < cube_distance ? 232 + grey_index : cube;
}

}  // namespace

// Each form sets the background to black along with the foreground, so a cell never shows the
// terminal's own background colour.
std::string ColourSequence(ColourDepth depth, uint8_t colour) {
  char buffer[64];
  const uint32_t rgb = pc::kPalette[colour & 15];
  switch (depth) {
    case ColourDepth::kTrueColour:
      std::snprintf(buffer, sizeof buffer, "\x1b[38;2;%u;%u;%u;48;2;0;0;0m", (rgb >> 16) & 0xFF,
                    (rgb >> 8) & 0xFF, rgb & 0xFF);
      break;
    case ColourDepth::k256:
      std::snprintf(buffer, sizeof buffer, "\x1b[38;5;%d;48;5;16m", Nearest256(rgb));
      break;
    case ColourDepth::k16: {
      // The PC numbers blue 1 and red 4; the terminal's numbers red 1 and blue 4.
      constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
      const int ansi = kAnsi[colour & 7];
      // Bit 3 is the PC's bright bit and picks the 90 to 97 range. Colour 12 has low bits 4, which
      // map to 1, and gives 91.
      std::snprintf(buffer, sizeof buffer, "\x1b[%d;40m", (colour & 8 ? 90 : 30) + ansi);
      break;
    }
  }
  return buffer;
}

// Returns an empty string when the pixels don't match the stated size; this check keeps every
// later read inside the buffer.
std::string SixelPicture(const ScreenCopy& s) {
  if (s.width <= 0 || s.height <= 0 || s.pixels.size() != static_cast<size_t>(s.width) * s.height) {
    return {};
  }
  // Narrow modes are doubled both ways: 320x200 goes out as 640x400.
  const int scale = s.width < 640 ? 2 : 1;
  const int width = s.width * scale, height = s.height * scale;
  auto pixel = [&](int x, int y) {
    return s.pixels[static_cast<size_t>(y / scale) * s.width + x / scale] & 15;
  };
  std::string out = "\x1bPq";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "\"1;1;%d;%d", width, height);
  out += buffer;
  for (int c = 0; c < 16; ++c) {
    const uint32_t rgb = pc::kPalette[c];
    // Sixel colour parts are percentages, not bytes: 0xAA becomes 170 * 100 / 255 = 66.
    std::snprintf(buffer, sizeof buffer, "#%d;2;%u;%u;%u", c, ((rgb >> 16) & 0xFF) * 100 / 255,
                  ((rgb >> 8) & 0xFF) * 100 / 255, (rgb & 0xFF) * 100 / 255);
    out += buffer;
  }
  std::vector<uint8_t> bits(static_cast<size_t>(width));
  for (int band = 0; band < height; band += 6) {
    // A sixel band is six rows high and the last may be shorter: 400 rows make 66 full bands and
    // one of 4.
    const int band_rows = std::min(6, height - band);
    std::array<bool, 16> present{};
    for (int y = band; y < band + band_rows; ++y) {
      for (int x = 0; x < width; ++x) present[pixel(x, y)] = true;
    }
    bool first = true;
    for (int c = 0; c < 16; ++c) {
      if (!present[c]) continue;
      for (int x = 0; x < width; ++x) {
        uint8_t b = 0;
        // The band's top row is the lowest bit. Black is drawn like the other colours, so every
        // pixel of the picture is painted.
        for (int r = 0; r < band_rows; ++r) b |= (pixel(x, band + r) == c) << r;
        bits[static_cast<size_t>(x)] = b;
      }
      if (!first) out += '$';  // back to the band's start for the next colour
      first = false;
      std::snprintf(buffer, sizeof buffer, "#%d", c);
      out += buffer;
      for (int x = 0; x < width;) {
        int run = 1;
        while (x + run < width &&
               bits[static_cast<size_t>(x + run)] == bits[static_cast<size_t>(x)])
          ++run;
        const char ch = static_cast<char>(63 + bits[static_cast<size_t>(x)]);
        // A repeat such as !4~ takes at least three characters, so runs of up to three are no
        // longer written out plainly.
        if (run > 3) {
          std::snprintf(buffer, sizeof buffer, "!%d%c", run, ch);
          out += buffer;
        } else {
          out.append(static_cast<size_t>(run), ch);
        }
        x += run;
      }
    }
    out += '-';
  }
  out += "\x1b\\";
  return out;
}

// Row and column count from 1 and must lie within the screen, since the index isn't checked here.
// The pixels are checked, and without a matching set even a graphics cell is drawn from its
// character.
TermCell CellOf(const ScreenCopy& s, int row, int column) {
  const size_t index = static_cast<size_t>(row - 1) * s.columns + (column - 1);
  const int cell_height = s.rows > 0 ? s.height / s.rows : 0;
  const int x0 = (column - 1) * 8, y0 = (row - 1) * cell_height;
  const bool pixels_there = s.width == s.columns * 8 && cell_height * s.rows == s.height &&
                            s.pixels.size() == static_cast<size_t>(s.width) * s.height;
  // Returning here means that the cursor is drawn on text cells only.
  if (s.graphics[index] != 0 && pixels_there) return BrailleOf(s, x0, y0, cell_height);
  TermCell cell;
  const uint8_t character = s.characters[index];
  cell.glyph = character == 0 || character == ' ' ? U' ' : pc::Cp437ToUnicode(character);
  cell.colour = s.colours[index] & 15;
  if (row == s.cursor_row && column == s.cursor_column) {
    // The cursor is drawn in the colour the console drew it in.
    const uint8_t colour = pixels_there ? MainColour(s, x0, y0, cell_height) : 15;
    cell.colour = colour != 0 ? colour : 15;
    // Out of insert mode the cursor is the whole cell reversed. In insert mode it is a half block
    // on a blank, or an underline that leaves the character readable.
    if (!s.cursor_insert) {
      cell.attributes = kReverse;
    } else if (cell.glyph == U' ') {
      cell.glyph = kLowerHalfBlock;
    } else {
      cell.attributes = kUnderline;
    }
  }
  return cell;
}

void Renderer::SetSize(int columns, int rows) {
  if (columns == term_columns_ && rows == term_rows_) return;
  term_columns_ = columns;
  term_rows_ = rows;
  // Makes the next Render clear and draw everything, as what the terminal shows after a resize
  // can't be relied on.
  drawn_ = Drawn::kUnknown;
}

std::string Renderer::TooSmallLine(int need_columns, int need_rows, int have_columns,
                                   int have_rows) {
  char line[128];
  std::snprintf(line, sizeof line, "Make the terminal at least %dx%d to play (it is %dx%d)",
                need_columns, need_rows, have_columns, have_rows);
  return line;
}

// Takes places counted from 0 and sends them counted from 1. An unknown place is held as -1, which
// no target equals, so the move is then sent.
void Renderer::MoveTo(int row, int column, std::string& out) {
  if (row == at_row_ && column == at_column_) return;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "\x1b[%d;%dH", row + 1, column + 1);
  out += buffer;
  at_row_ = row;
  at_column_ = column;
}

// Must come before Colour for the same cell, because its reset would undo a colour already sent.
void Renderer::Attributes(uint8_t attributes, std::string& out) {
  if (attributes == attributes_) return;
  out += "\x1b[0";
  if (attributes & kReverse) out += ";7";
  if (attributes & kUnderline) out += ";4";
  out += 'm';
  attributes_ = attributes;
  colour_ = -1;  // the reset took the colour too
}

void Renderer::Colour(uint8_t colour, std::string& out) {
  if (colour == colour_) return;
  out += ColourSequence(depth_, colour);
  colour_ = colour;
}

void Renderer::Render(const ScreenCopy& s, std::string& out) {
  if (s.columns <= 0 || s.rows <= 0) return;
  if (!Fits(s.columns, s.rows)) {
    std::string line = TooSmallLine(s.columns, s.rows, term_columns_, term_rows_);
    // The same message is not sent twice, so repeated calls don't make it flicker.
    if (drawn_ == Drawn::kTooSmall && line == shown_message_) return;
    out += "\x1b[0m\x1b[2J\x1b[H";
    out += line.substr(0, static_cast<size_t>(term_columns_ > 0 ? term_columns_ : 0));
    shown_message_ = line;
    drawn_ = Drawn::kTooSmall;
    at_row_ = at_column_ = colour_ = attributes_ = -1;
    return;
  }
  // An 80x25 screen in a 100x30 terminal starts at row 2, column 10, counted from 0.
  const int origin_row = (term_rows_ - s.rows) / 2;
  const int origin_column = (term_columns_ - s.columns) / 2;
  const size_t cells = static_cast<size_t>(s.columns) * s.rows;
  // If the size or the origin changed, the remembered cells no longer match places on the
  // terminal, so all are drawn afresh.
  if (drawn_ != Drawn::kScreen || s.columns != shown_columns_ || s.rows != shown_rows_ ||
      origin_row != origin_row_ || origin_column != origin_column_ || shown_.size() != cells) {
    out += "\x1b[0m\x1b[2J";
    at_row_ = at_column_ = colour_ = attributes_ = -1;
    TermCell never;
    never.glyph = 0;  // differs from every cell: each is drawn
    shown_.assign(cells, never);
    shown_columns_ = s.columns;
    shown_rows_ = s.rows;
    origin_row_ = origin_row;
    origin_column_ = origin_column;
    drawn_ = Drawn::kScreen;
    notice_drawn_ = false;
  }
  for (int row = 1; row <= s.rows; ++row) {
    for (int column = 1; column <= s.columns; ++column) {
      const TermCell cell = CellOf(s, row, column);
      TermCell& shown = shown_[static_cast<size_t>(row - 1) * s.columns + (column - 1)];
      if (cell == shown) continue;
      MoveTo(origin_row + row - 1, origin_column + column - 1, out);
      Attributes(cell.attributes, out);
      Colour(cell.colour, out);
      AppendUtf8(cell.glyph, out);
      // The glyph moved the terminal's cursor one column on, so a changed cell right after this
      // one needs no move sequence.
      shown = cell;
      // Past the last column the terminal's cursor waits to wrap: its place is unsure.
      ++at_column_;
      if (at_column_ >= term_columns_) at_row_ = at_column_ = -1;
    }
  }
  // The notice under the picture, in line with it where it fits; never over the picture.
  const int notice_row = origin_row + s.rows;
  // Drawn once after each clear. With no row left under the picture it stays undrawn.
  if (!notice_.empty() && !notice_drawn_ && notice_row < term_rows_) {
    const int length = static_cast<int>(notice_.size());
    // A long notice moves left to fit: 95 bytes in 100 columns start at 5 even if the picture
    // starts at 10. One too long for the terminal starts at 0 and is cut.
    const int column = std::max(0, std::min(origin_column, term_columns_ - length));
    MoveTo(notice_row, column, out);
    Attributes(0, out);
    Colour(7, out);
    out += notice_.substr(0, static_cast<size_t>(term_columns_ - column));
    at_row_ = at_column_ = -1;
    notice_drawn_ = true;
  }
}

}  // namespace quorvane::host::term
