/*
 * Checks the CP437 conversions against each other and against independent knowledge. A table of
 * known pairs is run through both directions, then all 256 bytes go to Unicode and back, and code
 * points without a byte must give -1. The UTF-8 output is read back by a small decoder written
 * here, so a mistake in the encoder cannot cancel itself out in the check. The tests share no
 * state and can run in any order.
 */
#include "pc/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::pc {
namespace {

// The byte is an int, like the values UnicodeToCp437 is compared with, since -1 there means "no
// such byte".
struct KnownPair {
  int byte;
  char32_t code_point;
};

constexpr KnownPair kKnown[] = {
    {1, 0x263A},   {2, 0x263B},   {3, 0x2665},   {7, 0x2022},   {13, 0x266A},  {31, 0x25BC},
    {' ', U' '},   {'A', U'A'},   {'~', U'~'},   {127, 0x2302}, {128, 0x00C7}, {129, 0x00FC},
    {130, 0xE9},   {156, 0x00A3}, {176, 0x2591}, {179, 0x2502}, {196, 0x2500}, {201, 0x2554},
    {219, 0x2588}, {220, 0x2584}, {223, 0x2580}, {224, 0x03B1}, {225, 0x00DF}, {227, 0x03C0},
    {248, 0x00B0}, {254, 0x25A0}, {255, 0x00A0},
};

TEST(Cp437, KnownPairsBothWays) {
  for (const KnownPair& k : kKnown) {
    SCOPED_TRACE(k.byte);
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(k.byte)), k.code_point);
    EXPECT_EQ(UnicodeToCp437(k.code_point), k.byte);
  }
}

TEST(Cp437, AsciiPrintablesAreThemselves) {
  for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(b)), char32_t(b));
}

// Byte 0 is U+0000, so it round-trips too; every other byte is a visible glyph, never a control.
TEST(Cp437, EveryByteRoundTripsAndNoneButZeroIsAControl) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char32_t c = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_EQ(UnicodeToCp437(c), b);
    if (b != 0) {
      EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << "U+" << std::hex << uint32_t(c);
    }
  }
}

TEST(Cp437, CodePointsOutsideTheSetAreMissing) {
  // Bytes 1, 10 and 13 decode to glyphs, so the control codes U+0001, U+000A and U+000D themselves
  // have no byte. The last two values lie beyond the end of Unicode at 0x10FFFF.
  constexpr char32_t kMissing[] = {0x01,   0x0A,    0x0D,     0x1B,     0x7F,      0x80,
                                   0x9F,   0xA4,    0xC0,     0x20AC,   0x2603,    0xFFFD,
                                   0xFEFF, 0x1F600, 0x10FFFF, 0x110000, 0xFFFFFFFF};
  for (char32_t c : kMissing) EXPECT_EQ(UnicodeToCp437(c), -1) << "U+" << std::hex << uint32_t(c);
}

// Decodes well-formed UTF-8 of up to three bytes; returns false on anything else.
bool DecodeUtf8(const std::string& s, size_t& pos, char32_t& out) {
  // Where char is signed, 0xE2 would be negative and the lead byte tests would fail without this
  // cast.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (pos >= s.size()) return false;
  const unsigned char lead = byte(pos);
  // Counts the bytes that follow the lead; -1 stands for a four-byte lead or a stray continuation
  // byte.
  int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : -1;
  if (extra < 0 || pos + extra >= s.size()) return false;
  out = extra == 0 ? lead : extra == 1 ? lead & 0x1F : lead & 0x0F;
  for (int i = 1; i <= extra; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: E2 98 BA starts as 2, becomes 0x98, then 0x263A.
    out = (out << 6) | (byte(pos + i) & 0x3F);
  }
  const char32_t smallest[] = {0, 0x80, 0x800};
  if (out < smallest[extra]) return false;  // overlong
  pos += extra + 1;
  return true;
}

TEST(Cp437, Utf8OfAllBytesDecodesGlyphForGlyphWithoutControls) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // The leading "x" shows that AppendUtf8 adds to the string and keeps what it held.
  std::string out = "x";
  AppendUtf8(all, out);

  ASSERT_EQ(out[0], 'x');
  for (size_t i = 1; i < out.size(); ++i) {
    const unsigned char u = static_cast<unsigned char>(out[i]);
    EXPECT_FALSE(u < 0x20 || u == 0x7F) << "byte " << int(u) << " at " << i;
  }
  size_t pos = 1;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    char32_t c = 0;
    ASSERT_TRUE(DecodeUtf8(out, pos, c));
    // Byte 0 is the one difference from the table: it is written as a blank, not as U+0000.
    EXPECT_EQ(c, b == 0 ? U' ' : Cp437ToUnicode(static_cast<uint8_t>(b)));
    EXPECT_FALSE(c >= 0x80 && c < 0xA0);
  }
  EXPECT_EQ(pos, out.size());
}

TEST(Cp437, Utf8KnownEncodings) {
  struct Case {
    std::string cp437;
    std::string utf8;
  };
  // The literals are split before "5" because a hex escape takes in every hex digit after it.
  const Case cases[] = {
      {"", ""},
      {"Az9", "Az9"},
      {std::string(1, '\0'), " "},
      {"\x01", "\xE2\x98\xBA"},
      {"\x82", "\xC3\xA9"},
      {"\x9C"
       "5",
       "\xC2\xA3"
       "5"},
      {"\xDB\xDC", "\xE2\x96\x88\xE2\x96\x84"},
      {"\xFF", "\xC2\xA0"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendUtf8(c.cp437, out);
    EXPECT_EQ(out, c.utf8);
  }
}

}  // namespace
}  // namespace quorvane::pc
