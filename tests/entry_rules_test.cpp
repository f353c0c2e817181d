/*
 * Pins down how a typed line becomes a text or a number, mostly through tables of entries and
 * expected results. ReadTextEntry gives a good flag and a value, ReadNumberEntry a status and a
 * float; the value is compared only where the entry is expected to be good. Two more tests cover
 * what a table cannot: the sign of zero, which == does not see, and random or very long entries,
 * for which only general promises are checked. Both functions are called on one entry at a time
 * and the tests share no state beyond a few float limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "console/entry_rules.h"

namespace {

using quorvane::console::ReadNumberEntry;
using quorvane::console::ReadTextEntry;
using Status = quorvane::console::NumberEntryResult::Status;
using namespace std::string_literals;

// For a bad entry the value is not looked at, so the empty strings in those rows promise nothing
// about what comes back.
struct TextCase {
  std::string entry;
  bool good;
  std::string value;
};

TEST(TextEntry, FollowsTheTextRules) {
  // Without an opening quote, leading spaces and tabs go, trailing spaces go, a quote further in
  // is plain text and a comma makes the entry bad. With one, everything up to the next quote is
  // kept, blanks and commas included, and only blanks may follow that quote. A missing closing
  // quote is accepted, so a lone quote reads as empty text.
  const TextCase cases[] = {
      {"", true, ""},
      {"   ", true, ""},
      {"Ann", true, "Ann"},
      {"  Ann  ", true, "Ann"},
      {"\t \tBob", true, "Bob"},
      {"Mixed Case", true, "Mixed Case"},
      {"a\t", true, "a\t"},  // only spaces are trimmed from the end
      {"a\"b", true, "a\"b"},
      {"\xB0\xDB x", true, "\xB0\xDB x"},
      {"Smith, John", false, ""},
      {",", false, ""},
      {"abc,", false, ""},
      {"\"Smith, John\"", true, "Smith, John"},
      {"  \"  padded  \"", true, "  padded  "},
      {"\"abc", true, "abc"},
      {"\"abc,def", true, "abc,def"},
      {"\"abc\"  ", true, "abc"},
      {"\"abc\" \t", true, "abc"},
      {"\"\"", true, ""},
      {"\"", true, ""},
      {"\"abc\"x", false, ""},
      {"\"abc\",", false, ""},
      {"\"abc\"\"", false, ""},
  };
  for (const TextCase& c : cases) {
    const auto result = ReadTextEntry(c.entry);
    EXPECT_EQ(result.good, c.good) << "entry [" << c.entry << "]";
    if (c.good) {
      EXPECT_EQ(result.value, c.value) << "entry [" << c.entry << "]";
    }
  }
}

// A number too small for a game number is plain 0 whatever its sign, like "-0".
TEST(NumberEntry, ZeroHasNoSign) {
  // "-1E-46" lies below half the smallest float, about 7.0E-46, so it rounds to zero and would
  // keep its minus sign if nothing removed it. The signbit check is needed because -0.0f == 0.0f
  // is true.
  for (const char* entry : {"-0", "-1E-46", "-1E-47", "-1E-48", "-0.0E5", "-"}) {
    const auto result = ReadNumberEntry(entry);
    ASSERT_EQ(result.status, Status::kGood) << entry;
    EXPECT_EQ(result.value, 0.0f) << entry;
    EXPECT_FALSE(std::signbit(result.value)) << entry;
  }
  // 1E-45 is above that half, so it rounds to the smallest float and its sign has to survive.
  EXPECT_TRUE(std::signbit(ReadNumberEntry("-1E-45").value));  // the smallest tiny value
}

struct NumberCase {
  std::string entry;
  Status status;
  float value;  // checked for kGood only
};

constexpr float kMax = std::numeric_limits<float>::max();
// The smallest float above zero, about 1.4E-45; in the table 7.1E-46 rounds up to it and 7E-46
// rounds down to 0.
constexpr float kTiny = std::numeric_limits<float>::denorm_min();
// One float step above 1, that is 1 + 2^-23.
const float kAboveOne = std::nextafter(1.0f, 2.0f);

// The rows also fix which verdict wins. A bad form comes first, so "40000%x" is bad although 40000
// does not fit the mark. Next comes the type mark: % and & take only whole numbers in range,
// written without point or exponent, so "1E39%" is a mismatch while "1E39!" and a bare "1E39"
// overflow. The range is judged before rounding to float: "2147483647&" is good and "2147483648&"
// is not, although both would round to 2147483648.
TEST(NumberEntry, FollowsTheNumberRules) {
  // "&" numbers wrap by size: up to FFFF they read as signed 16 bits, so &HFFFF is 65535 - 65536 =
  // -1, while &H10000 is 65536 and &HFFFFFFFF is -1 as 32 bits. The last two rows turn on rounding
  // twice. The double above 1 + 2^-24 is reached from about 1.00000005960464488642 on; ...489
  // passes that and the float goes up, while ...4887 is cut to ...488, falls back to 1 + 2^-24,
  // and that tie goes to 1.
  const NumberCase cases[] = {
      // Empty and digitless entries.
      {"", Status::kGood, 0.0f},
      {"  ", Status::kGood, 0.0f},
      {"-", Status::kGood, 0.0f},
      {"+", Status::kGood, 0.0f},
      {".", Status::kGood, 0.0f},
      {"-.", Status::kGood, 0.0f},
      // Plain numbers, with blanks anywhere.
      {"1", Status::kGood, 1.0f},
      {"1 2 3", Status::kGood, 123.0f},
      {"  -7 ", Status::kGood, -7.0f},
      {"\t+ 4\t2", Status::kGood, 42.0f},
      {"0.1", Status::kGood, 0.1f},
      {".5", Status::kGood, 0.5f},
      {"5.", Status::kGood, 5.0f},
      {"-0.25", Status::kGood, -0.25f},
      {"007", Status::kGood, 7.0f},
      // Exponents.
      {"1e3", Status::kGood, 1000.0f},
      {"1E3", Status::kGood, 1000.0f},
      {"1D2", Status::kGood, 100.0f},
      {"1d-2", Status::kGood, 0.01f},
      {"2.5E+1", Status::kGood, 25.0f},
      {"1 E 3", Status::kGood, 1000.0f},
      {".5E1", Status::kGood, 5.0f},
      {"1E", Status::kGood, 1.0f},
      {"1E+", Status::kGood, 1.0f},
      {"1E-", Status::kGood, 1.0f},
      {"1E0000000000000000000000000002", Status::kGood, 100.0f},
      {"0E99999999999999999999", Status::kGood, 0.0f},
      {"1E-99999999999999999999", Status::kGood, 0.0f},
      {"1E99999999999999999999", Status::kOverflow, 0.0f},
      // "&" numbers.
      {"&H1F", Status::kGood, 31.0f},
      {"&h1f", Status::kGood, 31.0f},
      {"& H 1 F", Status::kGood, 31.0f},
      {"&17", Status::kGood, 15.0f},
      {"&O17", Status::kGood, 15.0f},
      {"&o17", Status::kGood, 15.0f},
      {"&H", Status::kGood, 0.0f},
      {"&", Status::kGood, 0.0f},
      {"&H7FFF", Status::kGood, 32767.0f},
      {"&H8000", Status::kGood, -32768.0f},
      {"&HFFFF", Status::kGood, -1.0f},
      {"&H10000", Status::kGood, 65536.0f},
      {"&H7FFFFFFF", Status::kGood, 2147483647.0f},
      {"&H80000000", Status::kGood, -2147483648.0f},
      {"&HFFFFFFFF", Status::kGood, -1.0f},
      {"&H0000000001", Status::kGood, 1.0f},
      {"&O37777777777", Status::kGood, -1.0f},
      {"&H100000000", Status::kOverflow, 0.0f},
      {"&O40000000000", Status::kOverflow, 0.0f},
      // Type marks.
      {"5!", Status::kGood, 5.0f},
      {"5#", Status::kGood, 5.0f},
      {"5%", Status::kGood, 5.0f},
      {"5&", Status::kGood, 5.0f},
      {"5 %", Status::kGood, 5.0f},
      {"1.5!", Status::kGood, 1.5f},
      {"1.5#", Status::kGood, 1.5f},
      {"32767%", Status::kGood, 32767.0f},
      {"-32768%", Status::kGood, -32768.0f},
      {"70000&", Status::kGood, 70000.0f},
      {"2147483647&", Status::kGood, 2147483648.0f},
      {"-2147483648&", Status::kGood, -2147483648.0f},
      {"%", Status::kGood, 0.0f},
      {"-%", Status::kGood, 0.0f},
      {"&H1F%", Status::kGood, 31.0f},
      {"&HFFFF%", Status::kGood, -1.0f},
      {"&HFFFFFFFF&", Status::kGood, -1.0f},
      {"5.0%", Status::kTypeMismatch, 0.0f},
      {"5E0%", Status::kTypeMismatch, 0.0f},
      {"40000%", Status::kTypeMismatch, 0.0f},
      {"32768%", Status::kTypeMismatch, 0.0f},
      {"-32769%", Status::kTypeMismatch, 0.0f},
      {"1.5&", Status::kTypeMismatch, 0.0f},
      {"2147483648&", Status::kTypeMismatch, 0.0f},
      {"-2147483649&", Status::kTypeMismatch, 0.0f},
      {"99999999999999999999999999&", Status::kTypeMismatch, 0.0f},
      {"1E39%", Status::kTypeMismatch, 0.0f},
      {"&H10000%", Status::kTypeMismatch, 0.0f},
      {"&H100000000&", Status::kTypeMismatch, 0.0f},
      {"&H100000000!", Status::kOverflow, 0.0f},
      {"1E39!", Status::kOverflow, 0.0f},
      // Bad entries.
      {"abc", Status::kBad, 0.0f},
      {"12abc", Status::kBad, 0.0f},
      {"12,5", Status::kBad, 0.0f},
      {"7, ", Status::kBad, 0.0f},
      {"E5", Status::kBad, 0.0f},
      {"D", Status::kBad, 0.0f},
      {"1..2", Status::kBad, 0.0f},
      {"1.2.3", Status::kBad, 0.0f},
      {"--1", Status::kBad, 0.0f},
      {"+-1", Status::kBad, 0.0f},
      {"1E5E5", Status::kBad, 0.0f},
      {"1E+-5", Status::kBad, 0.0f},
      {"-&H1", Status::kBad, 0.0f},
      {"&H1G", Status::kBad, 0.0f},
      {"&19", Status::kBad, 0.0f},
      {"&O8", Status::kBad, 0.0f},
      {"&H1.5", Status::kBad, 0.0f},
      {"5!x", Status::kBad, 0.0f},
      {"5!!", Status::kBad, 0.0f},
      {"5%1", Status::kBad, 0.0f},
      {"40000%x", Status::kBad, 0.0f},  // a bad form outweighs the type mismatch
      {"1E39x", Status::kBad, 0.0f},
      {"\"5\"", Status::kBad, 0.0f},
      {"1\n", Status::kBad, 0.0f},
      {"1\r", Status::kBad, 0.0f},
      {"\xFA"
       "1",
       Status::kBad, 0.0f},
      {"1\0"s, Status::kBad, 0.0f},
      // The float range: overflow above, quiet zero or tiny values below.
      {"3.4028235E38", Status::kGood, kMax},
      {"-3.4028235E38", Status::kGood, -kMax},
      {"3.40282356E38", Status::kGood, kMax},
      {"3.40282357E38", Status::kOverflow, 0.0f},
      {"3.4028236E38", Status::kOverflow, 0.0f},
      // FLT_MAX plus half its unit, the first value to round to infinity.
      {"340282356779733661637539395458142568448", Status::kOverflow, 0.0f},
      {"1E39", Status::kOverflow, 0.0f},
      {"-1E39", Status::kOverflow, 0.0f},
      {"1" + std::string(40, '0'), Status::kOverflow, 0.0f},
      {"1E-50", Status::kGood, 0.0f},
      {"1E-45", Status::kGood, kTiny},
      {"7.1E-46", Status::kGood, kTiny},
      {"7E-46", Status::kGood, 0.0f},
      {"1.17549435E-38", Status::kGood, std::numeric_limits<float>::min()},
      // Eighteen significant digits; leading zeros are not significant.
      {"1234567890123456789", Status::kGood, static_cast<float>(1234567890123456780.0)},
      {"12345678901234567890123", Status::kGood, static_cast<float>(1.23456789012345678e22)},
      {"0.000000000000000000012345", Status::kGood, 1.2345e-20f},
      {std::string(300, '0') + "1", Status::kGood, 1.0f},
      {"0." + std::string(300, '0') + "1E301", Status::kGood, 1.0f},
      // Just past the double halfway between 1 + 2^-24 and its upper neighbour; the
      // dropped 19th digit decides whether the float rounds up from 1.
      {"1.00000005960464489", Status::kGood, kAboveOne},
      {"1.000000059604644887", Status::kGood, 1.0f},
  };
  for (const NumberCase& c : cases) {
    const auto result = ReadNumberEntry(c.entry);
    EXPECT_EQ(result.status, c.status) << "entry [" << c.entry << "]";
    // When the status is wrong the value means nothing, so only the status failure is reported.
    if (c.status == Status::kGood && result.status == Status::kGood) {
      EXPECT_EQ(result.value, c.value) << "entry [" << c.entry << "]";
    }
  }
}

// Arbitrary bytes of any length: every entry gets a verdict, and a good number is finite.
TEST(NumberEntry, SurvivesArbitraryEntries) {
  const std::string alphabet = "0123456789.+-eEdDhHoO&!#%, \t\"xF\xFF";
  // A fixed seed gives the same entries on each run, so a failure can be repeated.
  std::mt19937 random(1981);
  for (int round = 0; round < 20000; ++round) {
    const size_t length = random() % 600;
    std::string entry;
    for (size_t i = 0; i < length; ++i) {
      // Odd rounds use any byte at all; even rounds draw from characters that mean something in an
      // entry, which get further into the number rules than pure noise would.
      entry.push_back(round % 2 ? static_cast<char>(random() & 0xFF)
                                : alphabet[random() % alphabet.size()]);
    }
    const auto number = ReadNumberEntry(entry);
    if (number.status == Status::kGood) {
      ASSERT_TRUE(std::isfinite(number.value)) << "entry [" << entry << "]";
    }
    const auto text = ReadTextEntry(entry);
    // Reading text only takes characters away, so the value cannot outgrow the entry.
    ASSERT_LE(text.value.size(), entry.size());
  }
  // Long entries of digits only still read, in linear time.
  EXPECT_EQ(ReadNumberEntry(std::string(1000000, '7')).status, Status::kOverflow);
  // The digits are 0.777..., which is 7/9. Those past the eighteenth are dropped without moving
  // the nearest float, so an exact comparison is right here.
  EXPECT_EQ(ReadNumberEntry("." + std::string(1000000, '7')).value, 7.0f / 9.0f);
}

}  // namespace
