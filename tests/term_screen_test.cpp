// The terminal's picture, read back through libvterm as a terminal would show it.
#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "host/term/term_screen.h"
#include "pc/palette.h"

namespace quorvane::host::term {
namespace {

// A terminal of libvterm's, fed what the renderer writes.
class VirtualTerminal {
 public:
  VirtualTerminal(int columns, int rows) : vt_(vterm_new(rows, columns), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
  }
  void Feed(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }
  VTermScreenCell Cell(int row, int column) const {  // from 0
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }
  char32_t Glyph(int row, int column) const { return Cell(row, column).chars[0]; }
  // The text of a row from a column, as far as `length` cells.
  std::u32string Text(int row, int column, int length) const {
    std::u32string out;
    for (int c = column; c < column + length; ++c) {
      const char32_t g = Glyph(row, c);
      out.push_back(g == 0 ? U' ' : g);
    }
    return out;
  }
  uint32_t Rgb(int row, int column) const {
    VTermColor colour = Cell(row, column).fg;
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    return (uint32_t{colour.rgb.red} << 16) | (uint32_t{colour.rgb.green} << 8) | colour.rgb.blue;
  }
  int Index(int row, int column) const {
    const VTermColor colour = Cell(row, column).fg;
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
  }

 private:
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_ = nullptr;
};

// A blank screen of the console's: 40x25 in 8x8 cells or 80x30 in 8x16 cells.
ScreenCopy Blank(int columns, int rows) {
  ScreenCopy s;
  s.columns = columns;
  s.rows = rows;
  s.width = columns * 8;
  s.height = rows == 25 ? 200 : 480;
  s.pixels.assign(static_cast<size_t>(s.width) * s.height, 0);
  const size_t cells = static_cast<size_t>(columns) * rows;
  s.characters.assign(cells, ' ');
  s.colours.assign(cells, 0);
  s.graphics.assign(cells, 0);
  return s;
}

void Put(ScreenCopy& s, int row, int column, const std::string& text, uint8_t colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t cell = static_cast<size_t>(row - 1) * s.columns + (column - 1) + i;
    s.characters[cell] = static_cast<uint8_t>(text[i]);
    s.colours[cell] = colour;
  }
}

void Lit(ScreenCopy& s, int x, int y, uint8_t colour) {
  s.pixels[static_cast<size_t>(y) * s.width + x] = colour;
  const int cell_height = s.height / s.rows;
  s.graphics[static_cast<size_t>(y / cell_height) * s.columns + x / 8] = 1;
}

// The title's 40 columns and the 80 of the other screens, centred, in each colour depth.
TEST(TermScreen, TextInThePcsColoursAtEachDepth) {
  struct Case {
    ColourDepth depth;
    int columns, rows;
    int index;  // the colour number the terminal gets, -1 for 24-bit colour
  };
  const Case cases[] = {
      {ColourDepth::kTrueColour, 40, 25, -1},
      {ColourDepth::kTrueColour, 80, 30, -1},
      {ColourDepth::k256, 40, 25, 83},
      {ColourDepth::k16, 80, 30, 10},
  };
  for (const Case& c : cases) {
    ScreenCopy s = Blank(c.columns, c.rows);
    Put(s, 1, 1, "Quorvane", 10);
    Put(s, 2, 1, "\x01\xb0", 15);
    Renderer renderer(c.depth);
    renderer.SetSize(100, 32);
    std::string out;
    renderer.Render(s, out);
    VirtualTerminal t(100, 32);
    t.Feed(out);
    const int top = (32 - c.rows) / 2, left = (100 - c.columns) / 2;
    EXPECT_EQ(t.Text(top, left, 9), U"Quorvane ") << c.columns;
    EXPECT_EQ(t.Text(top + 1, left, 2), U"\u263a\u2591") << "code page 437's glyphs";
    EXPECT_EQ(t.Text(top - 1, left, 9), U"         ");
    if (c.index < 0) {
      EXPECT_EQ(t.Rgb(top, left), pc::kPalette[10]);
      EXPECT_EQ(t.Rgb(top + 1, left), pc::kPalette[15]);
    } else {
      EXPECT_EQ(t.Index(top, left), c.index);
    }
  }
}

// Graphics as braille: a dot for each 4 x 4 pixels of an 8 x 16 cell, in the colour most
// of its pixels have.
TEST(TermScreen, GraphicsCellsAsBraille) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> pixels;
    char32_t glyph;
  };
  const Case cases[] = {
      {"top left", {{0, 0}}, U'\u2801'},
      {"bottom right", {{7, 15}}, U'\u2880'},
      {"a line across",
       {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}},
       U'\u2812'},
      {"a line down the left", {{2, 0}, {2, 4}, {2, 8}, {2, 12}}, U'\u2847'},
  };
  for (const Case& c : cases) {
    ScreenCopy s = Blank(80, 30);
    for (auto [x, y] : c.pixels) Lit(s, 80 + x, 160 + y, 13);  // column 11, row 11
    Renderer renderer(ColourDepth::kTrueColour);
    renderer.SetSize(80, 30);
    std::string out;
    renderer.Render(s, out);
    VirtualTerminal t(80, 30);
    t.Feed(out);
    EXPECT_EQ(t.Glyph(10, 10), c.glyph) << c.name;
    EXPECT_EQ(t.Rgb(10, 10), pc::kPalette[13]) << c.name;
  }
}

// Only what changed is written: nothing at all when nothing did.
TEST(TermScreen, WritesOnlyWhatChanged) {
  ScreenCopy s = Blank(80, 30);
  Put(s, 1, 1, "What is your name? ", 15);
  Renderer renderer(ColourDepth::kTrueColour);
  renderer.SetSize(100, 32);
  VirtualTerminal t(100, 32);
  std::string out;
  renderer.Render(s, out);
  t.Feed(out);
  out.clear();
  renderer.Render(s, out);
  EXPECT_EQ(out, "") << "nothing changed";
  Lit(s, 200, 200, 13);
  renderer.Render(s, out);
  EXPECT_LT(out.size(), 48u) << "one cell: a move, a colour, a glyph";
  t.Feed(out);
  EXPECT_EQ(t.Glyph(1 + 12, 10 + 25), U'\u2804') << "(200, 200): the third dot down";
  EXPECT_EQ(t.Text(1, 10, 18), U"What is your name?");
}

TEST(TermScreen, TheEntrysCursorInEachShape) {
  ScreenCopy s = Blank(80, 30);
  Put(s, 1, 1, "? ab", 15);
  // The console draws its cursor into the pixels, in the text's colour.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) s.pixels[static_cast<size_t>(y) * 640 + 32 + x] = 15;
  }
  s.cursor_row = 1;
  s.cursor_column = 5;
  Renderer renderer(ColourDepth::kTrueColour);
  renderer.SetSize(80, 30);
  std::string out;
  renderer.Render(s, out);
  VirtualTerminal t(80, 30);
  t.Feed(out);
  EXPECT_EQ(t.Cell(0, 4).attrs.reverse, 1u) << "overtype: the whole cell";
  EXPECT_EQ(t.Cell(0, 3).attrs.reverse, 0u);
  s.cursor_insert = true;
  out.clear();
  renderer.Render(s, out);
  t.Feed(out);
  EXPECT_EQ(t.Cell(0, 4).attrs.reverse, 0u);
  EXPECT_EQ(t.Glyph(0, 4), U'\u2584') << "insert: the lower half";
  s.cursor_row = 0;
  out.clear();
  renderer.Render(s, out);
  t.Feed(out);
  EXPECT_EQ(t.Glyph(0, 4), U' ') << "gone with the entry";
}

// A terminal smaller than the screen shows one line with the size it needs, and the
// screen again once it has grown.
TEST(TermScreen, TooSmallATerminalSaysTheSizeItNeeds) {
  ScreenCopy s = Blank(80, 30);
  Put(s, 1, 1, "What is your name? ", 15);
  Renderer renderer(ColourDepth::k16);
  renderer.SetSize(60, 20);
  EXPECT_FALSE(renderer.Fits(80, 30));
  EXPECT_TRUE(renderer.Fits(40, 20));
  std::string out;
  renderer.Render(s, out);
  VirtualTerminal small(60, 20);
  small.Feed(out);
  EXPECT_EQ(small.Text(0, 0, 54), U"Make the terminal at least 80x30 to play (it is 60x20)");
  EXPECT_EQ(small.Text(1, 0, 10), U"          ");
  out.clear();
  renderer.Render(s, out);
  EXPECT_EQ(out, "") << "said once";
  renderer.SetSize(80, 30);
  renderer.Render(s, out);
  VirtualTerminal grown(80, 30);
  grown.Feed(out);
  EXPECT_EQ(grown.Text(0, 0, 18), U"What is your name?");
}

// A notice for the player stands in the row under the picture, in line with it where it
// fits, written once and again after a repaint; with no row to spare it is not drawn.
TEST(TermScreen, ANoticeStandsUnderThePicture) {
  const std::string notice = "over SSH the guide sounds elsewhere";
  const std::u32string heard = U"over SSH the guide sounds elsewhere";
  const int length = static_cast<int>(notice.size());
  ScreenCopy s = Blank(80, 30);
  Put(s, 30, 1, "bottom", 15);
  Renderer renderer(ColourDepth::kTrueColour);
  renderer.SetSize(100, 32);
  renderer.SetNotice(notice);
  VirtualTerminal t(100, 32);
  std::string out;
  renderer.Render(s, out);
  t.Feed(out);
  EXPECT_EQ(t.Text(30, 10, 6), U"bottom") << "the picture from row 1, column 10";
  EXPECT_EQ(t.Text(31, 10, length), heard);
  EXPECT_EQ(t.Rgb(31, 10), 0xAAAAAAu) << "light grey";
  out.clear();
  renderer.Render(s, out);
  EXPECT_EQ(out, "") << "written once";
  // The title's 40x25 in the middle: the notice under it, moved left to fit whole.
  ScreenCopy title = Blank(40, 25);
  const std::string wide =
      "a notice longer than the seventy columns from the title's own column on";
  ASSERT_GT(wide.size(), 70u);
  const int from = 100 - static_cast<int>(wide.size());  // the title's own is column 30
  renderer.SetNotice(wide);
  renderer.Render(title, out);
  VirtualTerminal t2(100, 32);
  t2.Feed(out);
  EXPECT_EQ(t2.Text(28, from - 1, 9), U" a notice");
  EXPECT_EQ(t2.Text(28, 92, 8), U"olumn on") << "whole, to the last column";
  // A terminal exactly the screen's size has no row for it: the picture is all there is.
  Renderer exact(ColourDepth::kTrueColour);
  exact.SetSize(80, 30);
  exact.SetNotice(notice);
  out.clear();
  exact.Render(s, out);
  VirtualTerminal t3(80, 30);
  t3.Feed(out);
  EXPECT_EQ(t3.Text(29, 0, 6), U"bottom");
  EXPECT_EQ(out.find(notice), std::string::npos);
}

// A sixel picture read back: its size, each pixel's colour register (-1 where none was
// drawn) and the registers' colours in per cent.
struct Sixel {
  int width = 0, height = 0;
  std::vector<int> pixels;
  std::array<std::array<int, 3>, 16> palette{};
};

Sixel ReadSixel(const std::string& bytes) {
  Sixel out;
  EXPECT_EQ(bytes.rfind("\x1bPq", 0), 0u) << "a sixel picture starts with DCS q";
  size_t i = 3;
  auto number = [&] {
    int n = 0;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') n = n * 10 + (bytes[i++] - '0');
    return n;
  };
  int colour = 0, x = 0, band = 0;
  while (i < bytes.size() && bytes[i] != '\x1b') {
    const char ch = bytes[i++];
    if (ch == '"') {
      number(), ++i, number(), ++i;
      out.width = number();
      ++i;
      out.height = number();
      out.pixels.assign(static_cast<size_t>(out.width) * out.height, -1);
    } else if (ch == '#') {
      colour = number();
      if (i < bytes.size() && bytes[i] == ';') {
        ++i;
        EXPECT_EQ(number(), 2) << "colours in RGB";
        for (int k = 0; k < 3; ++k) ++i, out.palette[colour & 15][k] = number();
      }
    } else if (ch == '$') {
      x = 0;
    } else if (ch == '-') {
      x = 0;
      band += 6;
    } else if (ch == '!' || (ch >= 63 && ch <= 126)) {
      int repeat = 1;
      char data = ch;
      if (ch == '!') {
        repeat = number();
        data = bytes[i++];
      }
      for (int n = 0; n < repeat; ++n, ++x) {
        for (int r = 0; r < 6; ++r) {
          if (((data - 63) >> r & 1) && x < out.width && band + r < out.height) {
            out.pixels[static_cast<size_t>(band + r) * out.width + x] = colour;
          }
        }
      }
    }
  }
  EXPECT_EQ(bytes.substr(i), "\x1b\\") << "ends with ST";
  return out;
}

// The sixel picture is the PC's pixels exactly, the title mode doubled each way.
TEST(TermScreen, SixelPicturesAreThePixelsExactly) {
  for (const auto& [columns, rows, scale] : {std::tuple{80, 30, 1}, std::tuple{40, 25, 2}}) {
    ScreenCopy s = Blank(columns, rows);
    for (int i = 0; i < 16; ++i) Lit(s, 3 + 7 * i, 5 + 11 * i, static_cast<uint8_t>(i));
    Lit(s, s.width - 1, s.height - 1, 13);
    const Sixel picture = ReadSixel(SixelPicture(s));
    ASSERT_EQ(picture.width, s.width * scale);
    ASSERT_EQ(picture.height, s.height * scale);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const int want = s.pixels[static_cast<size_t>(y / scale) * s.width + x / scale];
        ASSERT_EQ(picture.pixels[static_cast<size_t>(y) * picture.width + x], want)
            << columns << " columns, at " << x << "," << y;
      }
    }
    for (int c = 0; c < 16; ++c) {
      for (int k = 0; k < 3; ++k) {
        const int level = (pc::kPalette[c] >> (16 - 8 * k)) & 0xFF;
        EXPECT_NEAR(picture.palette[c][k] * 255 / 100, level, 3) << c;
      }
    }
  }
}

}  // namespace
}  // namespace quorvane::host::term
