#include "pc/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quorvane::pc {
namespace {

// Rows as the PC's ROM fonts draw them.
struct Known8x8 {
  int byte;
  uint8_t rows[8];
};
constexpr Known8x8 kKnown8x8[] = {
    {' ', {0, 0, 0, 0, 0, 0, 0, 0}},
    {'A', {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}},
    {'g', {0x00, 0x00, 0x76, 0xCC, 0xCC, 0x7C, 0x0C, 0xF8}},
    {1, {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}},
    {219, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {220, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
    {223, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
};

// The VGA font splits its half blocks below row 7, not row 8: the lower half block is nine rows
// tall in the font's own outlines (font units -400..500 at 100 per pixel).
struct Known8x16 {
  int byte;
  uint8_t rows[16];
};
constexpr Known8x16 kKnown8x16[] = {
    {' ', {}},
    {'A', {0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
    {'g', {0, 0, 0, 0, 0, 0x76, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x7C, 0x0C, 0xCC, 0x78, 0}},
    {1, {0, 0, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD, 0x99, 0x81, 0x81, 0x7E, 0, 0, 0, 0}},
    {219,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF}},
    {220, {0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {223, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

TEST(Font, Known8x8GlyphsRowByRow) {
  for (const Known8x8& k : kKnown8x8) {
    for (int y = 0; y < 8; ++y) {
      EXPECT_EQ(kFont8x8[k.byte][y], k.rows[y]) << "byte " << k.byte << " row " << y;
    }
  }
}

TEST(Font, Known8x16GlyphsRowByRow) {
  for (const Known8x16& k : kKnown8x16) {
    for (int y = 0; y < 16; ++y) {
      EXPECT_EQ(kFont8x16[k.byte][y], k.rows[y]) << "byte " << k.byte << " row " << y;
    }
  }
}

// A view of one font: 256 glyphs of `height` rows.
struct FontView {
  const char* name;
  const uint8_t* rows;
  int height;
  const uint8_t* Glyph(int byte) const { return rows + byte * height; }
  bool Blank(int byte) const {
    for (int y = 0; y < height; ++y) {
      if (Glyph(byte)[y] != 0) return false;
    }
    return true;
  }
  // The lowest row with any ink, or -1 for a blank glyph.
  int BottomRow(int byte) const {
    for (int y = height - 1; y >= 0; --y) {
      if (Glyph(byte)[y] != 0) return y;
    }
    return -1;
  }
};

std::vector<FontView> Fonts() {
  return {{"8x8", &kFont8x8[0][0], 8}, {"8x16", &kFont8x16[0][0], 16}};
}

// Only NUL, space and the no-break space are blank; every other glyph has a look of its own.
TEST(Font, OnlyTheThreeBlanksAreBlankAndAllOthersDiffer) {
  for (const FontView& font : Fonts()) {
    SCOPED_TRACE(font.name);
    for (int a = 0; a < 256; ++a) {
      const bool blank_on_pc = a == 0 || a == ' ' || a == 255;
      EXPECT_EQ(font.Blank(a), blank_on_pc) << "byte " << a;
      if (blank_on_pc) continue;
      for (int b = a + 1; b < 256; ++b) {
        EXPECT_NE(std::memcmp(font.Glyph(a), font.Glyph(b), font.height), 0)
            << "bytes " << a << " and " << b << " look the same";
      }
    }
  }
}

// Each glyph is placed by its own metrics: capitals share one baseline and descenders hang
// below it.
TEST(Font, CapitalsShareABaselineAndDescendersDropBelowIt) {
  for (const FontView& font : Fonts()) {
    SCOPED_TRACE(font.name);
    const int baseline = font.BottomRow('H');
    ASSERT_GE(baseline, 0);
    ASSERT_LT(baseline, font.height - 1);
    for (char c : {'A', 'B', 'E', 'J', 'M', 'T', 'W', 'Z', 'a', 'x', '0', '8'}) {
      EXPECT_EQ(font.BottomRow(c), baseline) << c;
    }
    for (char c : {'g', 'j', 'p', 'q', 'y'}) EXPECT_GT(font.BottomRow(c), baseline) << c;
  }
}

}  // namespace
}  // namespace quorvane::pc
