// The printed form of a game number: a sign position, then at most seven
// significant digits, plain when that fits, otherwise with an exponent.
#include <cmath>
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

}  // namespace

std::string NumberForm(float value) {
  if (value == 0.0f) return " 0";
  std::string form(1, std::signbit(value) ? '-' : ' ');
  if (std::isnan(value)) return form + "NAN";
  if (std::isinf(value)) return form + "INF";

  std::string digits;
  int first_power = 0;  // power of ten of the first digit
  ExactDigits(std::fabs(static_cast<double>(value)), digits, first_power);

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

}  // namespace quorvane::console
