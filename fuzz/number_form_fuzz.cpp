// Game numbers as arbitrary 4-byte patterns (finite ones only), printed by NumberForm.
// Checks, for each:
// - the shape: sign position, at most seven significant digits, no zero before the
//   point, no trailing zero after it, the exponent form only outside the plain range
//   and the plain form only inside it;
// - the digits: the printed value is |v| rounded to seven significant digits, half
//   up, decided with exact integer arithmetic (no floating point, no C library
//   printing);
// - the read-back: the form read back through the number rules gives a value whose
//   form is the same string. The one exception is a form that is a power of ten, such
//   as 1E+28: the float nearest to 10^28 lies below it, where seven digits are finer,
//   and prints as 9.999999E+27; that read-back must then be printed correctly itself.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/entry_rules.h"
#include "console/screen.h"

namespace {

using quorvane::console::NumberForm;
using quorvane::console::ReadNumberEntry;

// Unsigned big integers, little-endian 32-bit limbs: just enough to compare
// a * 2^p * 10^q exactly.
class Big {
 public:
  explicit Big(uint64_t v) {
    limbs_.push_back(static_cast<uint32_t>(v));
    limbs_.push_back(static_cast<uint32_t>(v >> 32));
    Trim();
  }
  void MulSmall(uint32_t k) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
      const uint64_t t = static_cast<uint64_t>(limb) * k + carry;
      limb = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint32_t>(carry));
  }
  void MulPow2(int n) {
    for (; n >= 16; n -= 16) MulSmall(1u << 16);
    if (n > 0) MulSmall(1u << n);
  }
  void MulPow10(int n) {
    for (; n >= 9; n -= 9) MulSmall(1000000000u);
    for (; n > 0; --n) MulSmall(10);
  }
  friend int Compare(const Big& a, const Big& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void Trim() {
    while (limbs_.size() > 1 && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<uint32_t> limbs_;
};

// Compares a * 2^pa * 10^qa with b * 2^pb * 10^qb.
int CompareScaled(uint64_t a, int pa, int qa, uint64_t b, int pb, int qb) {
  const int p = pa < pb ? pa : pb;
  const int q = qa < qb ? qa : qb;
  Big x(a), y(b);
  x.MulPow2(pa - p);
  x.MulPow10(qa - q);
  y.MulPow2(pb - p);
  y.MulPow10(qb - q);
  return Compare(x, y);
}

// |v| = m * 2^k exactly, from the bits of the single.
void Decompose(uint32_t bits, uint64_t& m, int& k) {
  const uint32_t field = (bits >> 23) & 0xFF;
  const uint32_t fraction = bits & 0x7FFFFF;
  if (field == 0) {
    m = fraction;
    k = -149;
  } else {
    m = fraction | 0x800000;
    k = static_cast<int>(field) - 150;
  }
}

// The power of ten of the first digit of m * 2^k (m > 0).
int LeadingPower(uint64_t m, int k) {
  int x = static_cast<int>(std::floor(std::log10(static_cast<double>(m)) + k * std::log10(2.0)));
  while (CompareScaled(1, 0, x, m, k, 0) > 0) --x;
  while (CompareScaled(1, 0, x + 1, m, k, 0) <= 0) ++x;
  return x;
}

std::string Show(const std::string& s) {
  return "[" + s + "]";
}

uint32_t BitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

[[noreturn]] void Fail(const char* what, float v, const std::string& form) {
  std::fprintf(stderr, "%s: value %.9g (bits 0x%08X), form %s\n", what, static_cast<double>(v),
               BitsOf(v), Show(form).c_str());
  std::abort();
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A printed form taken apart: value = digits * 10^exponent, digits without leading
// or trailing zeros.
struct Parsed {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// Checks the shape of a form of a nonzero value and takes it apart.
Parsed ParseForm(float v, const std::string& form) {
  Parsed p;
  if (form.size() < 2) Fail("form too short", v, form);
  if (form[0] != '-' && form[0] != ' ') Fail("no sign position", v, form);
  p.negative = form[0] == '-';
  if (p.negative != std::signbit(v)) Fail("sign position does not match the sign", v, form);
  const std::string body = form.substr(1);
  const size_t e = body.find('E');
  if (e == std::string::npos) {
    // Plain: [whole digits][.fraction digits]
    const size_t point = body.find('.');
    const std::string whole = body.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : body.substr(point + 1);
    for (const char c : whole + fraction) {
      if (!IsDigit(c)) Fail("plain form with a stray character", v, form);
    }
    if (point != std::string::npos && fraction.empty()) Fail("point without digits", v, form);
    if (!fraction.empty() && fraction.back() == '0') Fail("trailing zero after the point", v, form);
    if (!whole.empty() && whole[0] == '0') Fail("leading zero", v, form);
    if (whole.empty() && point == std::string::npos) Fail("no digits", v, form);
    std::string all = whole + fraction;
    int exponent = -static_cast<int>(fraction.size());
    size_t lead = 0;
    while (lead < all.size() && all[lead] == '0') ++lead;
    all = all.substr(lead);
    while (!all.empty() && all.back() == '0') {
      all.pop_back();
      ++exponent;
    }
    if (all.empty()) Fail("a nonzero value printed as zero", v, form);
    p.digits = all;
    p.exponent = exponent;
    const int n = static_cast<int>(all.size());
    if (n > 7) Fail("more than seven significant digits", v, form);
    if (!(exponent >= -7 && exponent + n <= 7)) Fail("plain form outside the plain range", v, form);
    return p;
  }
  // Exponent form: d[.dddddd]E(+|-)XX
  const std::string mantissa = body.substr(0, e);
  const std::string power = body.substr(e + 1);
  if (mantissa.empty() || mantissa[0] < '1' || mantissa[0] > '9')
    Fail("exponent form must start with a nonzero digit", v, form);
  std::string digits(1, mantissa[0]);
  if (mantissa.size() > 1) {
    if (mantissa[1] != '.' || mantissa.size() < 3) Fail("bad mantissa", v, form);
    for (size_t i = 2; i < mantissa.size(); ++i) {
      if (!IsDigit(mantissa[i])) Fail("bad mantissa digit", v, form);
      digits.push_back(mantissa[i]);
    }
    if (digits.back() == '0') Fail("trailing zero in the mantissa", v, form);
  }
  if (power.size() < 3 || (power[0] != '+' && power[0] != '-'))
    Fail("exponent needs a sign and two digits", v, form);
  for (size_t i = 1; i < power.size(); ++i) {
    if (!IsDigit(power[i])) Fail("bad exponent digit", v, form);
  }
  if (power.size() > 3 && power[1] == '0') Fail("exponent padded beyond two digits", v, form);
  int x = std::atoi(power.c_str() + 1);
  if (power[0] == '-') x = -x;
  if (power[0] == '-' && x == 0) Fail("exponent -00", v, form);
  const int n = static_cast<int>(digits.size());
  if (n > 7) Fail("more than seven significant digits", v, form);
  p.digits = digits;
  p.exponent = x - (n - 1);
  if (p.exponent >= -7 && p.exponent + n <= 7)
    Fail("exponent form inside the plain range", v, form);
  return p;
}

// Checks that digits * 10^exponent is |v| rounded to seven significant digits, half up.
void CheckDigits(float v, const std::string& form, const Parsed& p) {
  uint64_t m;
  int k;
  Decompose(BitsOf(v), m, k);
  const int x = LeadingPower(m, k);
  const int unit = x - 6;  // the power of ten of the seventh digit
  if (p.exponent < unit) Fail("digits finer than seven significant ones", v, form);
  uint64_t d = std::strtoull(p.digits.c_str(), nullptr, 10);
  for (int i = 0; i < p.exponent - unit; ++i) d *= 10;  // printed value = d * 10^unit
  // (2d - 1) * 10^unit <= 2|v| < (2d + 1) * 10^unit
  if (CompareScaled(2 * d - 1, 0, unit, m, k + 1, 0) > 0) Fail("printed value too large", v, form);
  if (CompareScaled(m, k + 1, 0, 2 * d + 1, 0, unit) >= 0) Fail("printed value too small", v, form);
}

void CheckForm(float v, const std::string& form) {
  if (v == 0.0f) {
    if (form != " 0") Fail("zero is not ' 0'", v, form);
    return;
  }
  CheckDigits(v, form, ParseForm(v, form));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  float v;
  std::memcpy(&v, data, sizeof v);
  if (!std::isfinite(v)) return 0;

  const std::string form = NumberForm(v);
  CheckForm(v, form);

  const auto back = ReadNumberEntry(form);
  if (back.status != quorvane::console::NumberEntryResult::Status::kGood)
    Fail("the form does not read back as a good number", v, form);
  const std::string again = NumberForm(back.value);
  if (again != form) {
    const Parsed p = ParseForm(v, form);
    const bool power_of_ten = p.digits == "1";
    const bool below = std::fabs(back.value) < std::fabs(v);
    if (!power_of_ten || !below) {
      std::fprintf(stderr, "read back %.9g (bits 0x%08X) prints as %s\n",
                   static_cast<double>(back.value), BitsOf(back.value), Show(again).c_str());
      Fail("the form does not survive a read-back", v, form);
    }
    CheckForm(back.value, again);
  }
  return 0;
}
