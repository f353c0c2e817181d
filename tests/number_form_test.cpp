#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "console/entry_rules.h"
#include "console/screen.h"

namespace {

using quorvane::console::NumberForm;
using quorvane::console::NumberFormOfQuotient;
using quorvane::console::ReadNumberEntry;
using Status = quorvane::console::NumberEntryResult::Status;

float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

struct FormCase {
  float value;
  const char* form;
};

TEST(NumberForm, PrintsGameNumbers) {
  const FormCase cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {1.0f, " 1"},
      {2.0f, " 2"},
      {-29.0f, "-29"},
      {15000.0f, " 15000"},
      {7.0f / 3.0f, " 2.333333"},
      {7.0f / 9.0f, " .7777778"},
      {7.0f / 27.0f, " .2592593"},
      {0.5f, " .5"},
      {-0.25f, "-.25"},
      {0.001f, " .001"},
      {1.0f / 27.0f, " 3.703704E-02"},
      {1.0f / 729.0f, " 1.371742E-03"},
      {7.5f, " 7.5"},
      {3.75f, " 3.75"},
      {1.0f / 7.0f, " .1428571"},
      {(1.0f / 7.0f) / 7.0f, " 2.040816E-02"},
      {0.1f, " .1"},
      {0.1f / 10.0f, " .01"},  // .009999999776... carries up to .01
      {0.0123f, " .0123"},
      {0.012345678f, " 1.234568E-02"},  // seven digits would need eight places
      {123456.7f, " 123456.7"},
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {15000000.0f, " 1.5E+07"},
      {12345678.0f, " 1.234568E+07"},
      {-12345678.0f, "-1.234568E+07"},
      {1e11f, " 1E+11"},  // 99999997952 carries into the exponent
      // The smallest plain number and its neighbours.
      {1e-7f, " .0000001"},
      {9.99999940e-8f, " 9.999999E-08"},  // the float just below 1e-7
      {9.999999e-8f, " 9.999999E-08"},
      {1.5e-7f, " 1.5E-07"},
      // Exact halves round away from zero, not to even.
      {1234568.5f, " 1234569"},
      {-1234568.5f, "-1234569"},
      {1048576.5f, " 1048577"},
      {1234567.5f, " 1234568"},
      {1234568.375f, " 1234568"},
      // The far ends of the float range.
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {-std::numeric_limits<float>::max(), "-3.402823E+38"},
      {std::numeric_limits<float>::min(), " 1.175494E-38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {1e-40f, " 9.999946E-41"},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(NumberForm(c.value), c.form) << "value " << c.value;
  }
}

// An exact quotient rounded once, not first to a game number: where the float nearest
// the quotient prints otherwise, the two forms differ.
TEST(NumberForm, PrintsExactQuotientsRoundedOnce) {
  struct Case {
    int64_t numerator, denominator;
    const char* form;
  };
  const Case cases[] = {
      {0, 7, " 0"},
      {12, 1, " 12"},
      {-29, 1, "-29"},
      {15000, 1, " 15000"},
      {3, 25, " .12"},
      {1, 1000, " .001"},
      {15, 8, " 1.875"},
      {1, 27, " 3.703704E-02"},
      {15, 27, " .5555556"},
      {7, 9, " .7777778"},
      {-1, 3, "-.3333333"},
      {1, -3, "-.3333333"},
      {15, 512, " 2.929688E-02"},  // .029296875: the half rounds away from zero
      {19999999, 2, " 1E+07"},     // 9999999.5 carries into the exponent
      {1, 10000000, " .0000001"},
      {1, 100000000, " 1E-08"},
      {123456789, 1, " 1.234568E+08"},
      {1, 999999999999999999, " 1E-18"},  // 1.000000000000000001E-18
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberFormOfQuotient(c.numerator, c.denominator), c.form)
        << c.numerator << " / " << c.denominator;
  }
  // A float's form and the exact quotient's, where the float is the quotient exactly.
  for (int a = 1; a <= 15; ++a) {
    for (int d : {1, 8, 64, 512}) {
      EXPECT_EQ(NumberFormOfQuotient(a, d), NumberForm(static_cast<float>(a) / d)) << a << "/" << d;
    }
  }
}

TEST(NumberForm, NonFiniteValuesGiveSomeForm) {
  const float values[] = {std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  for (const float v : values) {
    const std::string form = NumberForm(v);
    ASSERT_GT(form.size(), 1u);
    EXPECT_TRUE(form[0] == ' ' || form[0] == '-') << form;
  }
}

// The printed form read back as an entry is a number with the same printed form:
// a cross-check of the number form and the number rules over the whole float range.
TEST(NumberForm, ReadsBackThroughTheNumberRules) {
  int checked = 0;
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 9973) {
    const float v = FromBits(static_cast<uint32_t>(bits));
    if (!std::isfinite(v)) continue;
    const std::string form = NumberForm(v);
    const auto read = ReadNumberEntry(form);
    ASSERT_EQ(read.status, Status::kGood) << form;
    ASSERT_EQ(NumberForm(read.value), form) << "bits " << bits;
    ++checked;
  }
  EXPECT_GT(checked, 400000);
}

// Both sides rounded to seven digits, then at most one unit of the quotient's seventh
// digit apart, across a decade's edge too.
TEST(NumberForm, TellsATypedNumberNearAQuotient) {
  struct Case {
    const char* typed;
    int64_t numerator, denominator;
    bool near;
  };
  const Case cases[] = {
      {".001", 1, 1000, true},
      {"9.999995E-4", 1, 1000, true},  // rounds up to the quotient itself
      {"9.99999E-4", 1, 1000, true},   // one unit of 1.000000E-3 below
      {"9.999989E-4", 1, 1000, false},
      {"1.000001E-3", 1, 1000, true},
      {"1.000002E-3", 1, 1000, false},
      {"9.99999", 10, 1, true},  // a unit of 10.00000 below it
      {"9.999989", 10, 1, false},
      {"10.00001", 10, 1, true},
      {".037037045", 1, 27, true},   // rounds to .03703705, a unit above .03703704
      {".037037055", 1, 27, false},  // rounds to .03703706
      {"-.03703704", -1, 27, true},
      {".03703704", -1, 27, false},
      {"0", 0, 5, true},
      {"0", 1, 5, false},
      {"&H7FFF", 32767, 1, true},
  };
  for (const Case& c : cases) {
    const auto read = quorvane::console::ReadNumberEntry(c.typed);
    ASSERT_EQ(read.status, quorvane::console::NumberEntryResult::Status::kGood) << c.typed;
    EXPECT_EQ(quorvane::console::NearQuotient(read.typed, c.numerator, c.denominator), c.near)
        << c.typed << " against " << c.numerator << " / " << c.denominator;
  }
}

}  // namespace
