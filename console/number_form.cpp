// The printed form of a game number: a sign position, then at most seven
// significant digits, plain when that fits, otherwise with an exponent.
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
  const uint64_t n = numerator < 0 ? 0 - static_cast<uint64_t>(numerator) : numerator;
  const uint64_t m = denominator < 0 ? 0 - static_cast<uint64_t>(denominator) : denominator;
  // Long division: the whole part's digits, then as many after the point as it takes
  // to have eight from the first that is not zero.
  std::string digits = std::to_string(n / m);
  int first_power = static_cast<int>(digits.size()) - 1;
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
  return FormOfDigits(negative, digits, first_power);
}

}  // namespace quorvane::console
