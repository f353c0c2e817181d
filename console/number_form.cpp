// The printed form of a game number: a sign position, then at most seven
// significant digits, plain when that fits, otherwise with an exponent.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/screen.h"

namespace quorvane::console {

namespace {

constexpr int kDigits = 7;

// The exact decimal digits of a positive finite value and the power of ten of the
// first one. A float has at most 112 significant decimal digits, and glibc prints
// every requested digit exactly, so 120 digits after the point lose nothing.
void ExactDigits(double magnitude, std::string& digits, int& exponent) {
  char buffer[160];
  const int length = std::snprintf(buffer, sizeof buffer, "%.120e", magnitude);
  const std::string text(buffer, length > 0 ? static_cast<size_t>(length) : 0);
  const size_t e = text.find('e');
  digits.clear();
  for (size_t i = 0; i < e; ++i) {
    if (text[i] != '.') digits.push_back(text[i]);
  }
  exponent = std::atoi(text.c_str() + e + 1);
}

// The form from a sign and the leading decimal digits of the magnitude (at least
// eight, the eighth exact), with the power of ten of the first one.
std::string FormOfDigits(bool negative, const std::string& digits, int first_power) {
  std::string form(1, negative ? '-' : ' ');

  // Seven digits, a remainder of half a unit or more rounding away from zero;
  // the exact digits make "half or more" a look at the eighth digit alone.
  std::string d = digits.substr(0, kDigits);
  if (digits[kDigits] >= '5') {
    int i = kDigits - 1;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i >= 0) {
      ++d[i];
    } else {
      d.insert(d.begin(), '1');  // 9999999 became 10000000
      d.pop_back();
      ++first_power;
    }
  }
  while (d.size() > 1 && d.back() == '0') d.pop_back();

  const int n = static_cast<int>(d.size());
  const int e = first_power - (n - 1);  // the value is d * 10^e
  if (e >= -kDigits && e + n <= kDigits) {
    if (e >= 0) {
      form += d;
      form.append(e, '0');
    } else if (e + n > 0) {
      form += d.substr(0, e + n);
      form += '.';
      form += d.substr(e + n);
    } else {
      form += '.';
      form.append(-(e + n), '0');
      form += d;
    }
    return form;
  }

  form += d[0];
  if (n > 1) {
    form += '.';
    form += d.substr(1);
  }
  const int x = first_power;
  form += 'E';
  form += x >= 0 ? '+' : '-';
  const std::string power = std::to_string(std::abs(x));
  if (power.size() < 2) form += '0';
  form += power;
  return form;
}

// The exact quotient n / m's leading decimal digits (eight, the first not 0) and the
// power of ten of the first one, by long division in whole numbers.
void QuotientDigits(uint64_t n, uint64_t m, std::string& digits, int& first_power) {
  digits = std::to_string(n / m);
  first_power = static_cast<int>(digits.size()) - 1;
  if (digits == "0") {
    digits.clear();
    first_power = -1;
  }
  uint64_t rest = n % m;
  while (digits.size() <= kDigits) {
    rest *= 10;
    const char digit = static_cast<char>('0' + rest / m);
    rest %= m;
    if (digits.empty() && digit == '0') {
      --first_power;
    } else {
      digits.push_back(digit);
    }
  }
}

// A positive value rounded to seven significant digits, half away from zero, as
// mantissa * 10^power with the mantissa from 10^6 to 10^7 - 1.
struct Rounded {
  int64_t mantissa;
  int64_t power;
};
Rounded RoundedToSeven(const std::string& digits, int64_t first_power) {
  int64_t mantissa = 0;
  for (size_t i = 0; i < kDigits; ++i)
    mantissa = mantissa * 10 + (i < digits.size() ? digits[i] - '0' : 0);
  if (digits.size() > kDigits && digits[kDigits] >= '5') ++mantissa;
  int64_t power = first_power - (kDigits - 1);
  if (mantissa == 10000000) {
    mantissa = 1000000;
    ++power;
  }
  return {mantissa, power};
}

}  // namespace

std::string NumberForm(float value) {
  if (value == 0.0f) return " 0";
  if (std::isnan(value)) return std::string(std::signbit(value) ? "-" : " ") + "NAN";
  if (std::isinf(value)) return std::string(std::signbit(value) ? "-" : " ") + "INF";
  std::string digits;
  int first_power = 0;  // power of ten of the first digit
  ExactDigits(std::fabs(static_cast<double>(value)), digits, first_power);
  return FormOfDigits(std::signbit(value), digits, first_power);
}

std::string NumberFormOfQuotient(int64_t numerator, int64_t denominator) {
  if (numerator == 0 || denominator == 0) return " 0";
  const bool negative = (numerator < 0) != (denominator < 0);
  std::string digits;
  int first_power = 0;
  QuotientDigits(numerator < 0 ? 0 - static_cast<uint64_t>(numerator) : numerator,
                 denominator < 0 ? 0 - static_cast<uint64_t>(denominator) : denominator, digits,
                 first_power);
  return FormOfDigits(negative, digits, first_power);
}

bool NearQuotient(const TypedDecimal& typed, int64_t numerator, int64_t denominator) {
  if (denominator == 0) return false;
  const bool negative = (numerator < 0) != (denominator < 0);
  if (numerator == 0 || typed.digits.empty()) return numerator == 0 && typed.digits.empty();
  if (typed.negative != negative) return false;
  std::string digits;
  int first_power = 0;
  QuotientDigits(numerator < 0 ? 0 - static_cast<uint64_t>(numerator) : numerator,
                 denominator < 0 ? 0 - static_cast<uint64_t>(denominator) : denominator, digits,
                 first_power);
  const Rounded exact = RoundedToSeven(digits, first_power);
  const Rounded entry =
      RoundedToSeven(typed.digits, typed.power + static_cast<int64_t>(typed.digits.size()) - 1);
  // Seven-digit values a decade or more apart are never within one unit.
  if (entry.power > exact.power + 1 || entry.power < exact.power - 1) return false;
  const int64_t low = std::min(entry.power, exact.power);
  const int64_t a = entry.mantissa * (entry.power > low ? 10 : 1);
  const int64_t b = exact.mantissa * (exact.power > low ? 10 : 1);
  const int64_t unit = exact.power > low ? 10 : 1;
  return a - b <= unit && b - a <= unit;
}

}  // namespace quorvane::console
