// How a finished line entry is read as a text value or as a game number.
//
// Choices where the rules leave a corner open:
// - Text: only spaces (not tabs) are trimmed from the end of an unquoted value.
// - Numbers: spaces and tabs are dropped everywhere first, so they may also sit
//   inside "&H" digits, between a sign and its digits or before a type mark.
// - A decimal number may lack digits ("", "-", ".", "-."): it is 0. An exponent
//   needs a digit before it, though, so a lone letter "E" or "D" is bad.
//   Zero is always +0, even when written "-0".
// - An exponent letter with no digits ("1E", "1E+") means exponent 0. Exponent
//   digits saturate, so any length is safe; beyond the float range the value
//   overflows or becomes 0 anyway.
// - "&H" / "&O" / "&" with no digits is 0. The value is read as a 16-bit signed
//   number when it fits 16 bits (&HFFFF is -1), else as a 32-bit signed one
//   (&HFFFFFFFF is -1); beyond 32 bits it fails with kOverflow.
// - A sign before "&" is bad.
// - Type marks: "%" after a "&" number is accepted when its value is -32768..32767,
//   "&" when it fits 32 bits (else kTypeMismatch); "!" and "#" anywhere. A decimal
//   number counts as "digits alone" when it has no point and no exponent letter, with
//   zero digits allowed ("-%" is 0).
// - Anything after the type mark is bad.
// - When several faults meet, a bad form wins over a type mismatch, and a type
//   mismatch over an overflow.
#include "console/entry_rules.h"

#include <cstdint>
#include <string>

#include "console/decimal_text.h"

namespace quorvane::console {

namespace {

using Status = NumberEntryResult::Status;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr int kSignificantDigits = 18;
constexpr int64_t kExponentLimit = 1000000;  // far past any float, far from int64 limits

// Nearest float to +-(digits * 10^power) through the nearest double, or kOverflow
// when that double rounds to an infinite float.
NumberEntryResult DecimalValue(bool negative, const std::string& digits, int64_t power) {
  NumberEntryResult result;
  result.status = Status::kGood;
  if (digits.empty()) return result;
  result.typed = {negative, digits, power};
  // The value lies in [10^(top-1), 10^top). Outside a generous window around the
  // float range the answer is known, and the reading never leaves the double range.
  const int64_t top = power + static_cast<int64_t>(digits.size());
  if (top > 40) {
    result.status = Status::kOverflow;
    return result;
  }
  if (top < -46) return result;  // below half the smallest tiny float

  std::string text = digits;
  text += 'e';
  text += std::to_string(power);
  const double d = ReadDecimal(text);
  // Doubles from here up round to an infinite float: FLT_MAX plus half its unit.
  constexpr double kInfinityThreshold = 340282356779733661637539395458142568448.0;
  if (d >= kInfinityThreshold) {
    result.status = Status::kOverflow;
    return result;
  }
  const float f = static_cast<float>(d);
  // A value too small for a game number becomes plain 0, never -0.
  result.value = (negative && f != 0.0f) ? -f : f;
  return result;
}

// A number written "&H...", "&O..." or "&...", from just after the "&".
NumberEntryResult RadixNumber(const std::string& s, size_t i) {
  int shift = 3;
  if (i < s.size() && (s[i] == 'H' || s[i] == 'h')) {
    shift = 4;
    ++i;
  } else if (i < s.size() && (s[i] == 'O' || s[i] == 'o')) {
    ++i;
  }
  uint64_t magnitude = 0;
  bool too_big = false;
  for (; i < s.size(); ++i) {
    const int digit = HexValue(s[i]);
    if (digit < 0 || digit >= (1 << shift)) break;
    if (!too_big) {
      magnitude = (magnitude << shift) | static_cast<uint64_t>(digit);
      too_big = magnitude > 0xFFFFFFFFu;
    }
  }
  int64_t value = 0;
  if (magnitude <= 0xFFFF) {
    value = magnitude >= 0x8000 ? static_cast<int64_t>(magnitude) - 0x10000
                                : static_cast<int64_t>(magnitude);
  } else {
    value = magnitude >= 0x80000000u ? static_cast<int64_t>(magnitude) - 0x100000000
                                     : static_cast<int64_t>(magnitude);
  }

  NumberEntryResult result;
  if (i < s.size()) {
    const char mark = s[i++];
    if (i < s.size() || (mark != '!' && mark != '#' && mark != '%' && mark != '&')) {
      return result;  // kBad
    }
    if (mark == '%' && (too_big || value < -32768 || value > 32767)) {
      result.status = Status::kTypeMismatch;
      return result;
    }
    if (mark == '&' && too_big) {
      result.status = Status::kTypeMismatch;
      return result;
    }
  }
  if (too_big) {
    result.status = Status::kOverflow;
    return result;
  }
  result.status = Status::kGood;
  result.value = static_cast<float>(value);
  if (value != 0) {
    result.typed.negative = value < 0;
    result.typed.digits = std::to_string(value < 0 ? -value : value);
  }
  return result;
}

}  // namespace

TextEntryResult ReadTextEntry(std::string_view entry) {
  TextEntryResult result;
  size_t i = 0;
  while (i < entry.size() && IsBlank(entry[i])) ++i;

  if (i < entry.size() && entry[i] == '"') {
    const size_t close = entry.find('"', i + 1);
    if (close == std::string_view::npos) {
      result.value = std::string(entry.substr(i + 1));
      result.good = true;
      return result;
    }
    for (size_t j = close + 1; j < entry.size(); ++j) {
      if (!IsBlank(entry[j])) return result;
    }
    result.value = std::string(entry.substr(i + 1, close - i - 1));
    result.good = true;
    return result;
  }

  // An unquoted value ends at a comma, and a comma means a second value the game
  // did not ask for.
  if (entry.find(',', i) != std::string_view::npos) return result;
  std::string_view value = entry.substr(i);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  result.value = std::string(value);
  result.good = true;
  return result;
}

NumberEntryResult ReadNumberEntry(std::string_view entry) {
  std::string s;
  s.reserve(entry.size());
  for (const char c : entry) {
    if (!IsBlank(c)) s.push_back(c);
  }

  size_t i = 0;
  if (i < s.size() && s[i] == '&') return RadixNumber(s, i + 1);

  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

  // Significant digits (leading zeros are not) and the power of ten of the last kept one.
  std::string digits;
  int64_t power = 0;
  bool seen_point = false;
  bool mantissa_digit = false;
  bool whole_form = true;    // digits alone: no point, no exponent
  uint64_t whole_value = 0;  // saturating, for the "%" and "&" range checks
  constexpr uint64_t kWholeLimit = uint64_t{1} << 40;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.' && !seen_point) {
      seen_point = true;
      whole_form = false;
      continue;
    }
    if (!IsDigit(c)) break;
    mantissa_digit = true;
    if (whole_value < kWholeLimit) whole_value = whole_value * 10 + static_cast<uint64_t>(c - '0');
    const bool kept =
        !(digits.empty() && c == '0') && digits.size() < static_cast<size_t>(kSignificantDigits);
    if (kept) digits.push_back(c);
    if (seen_point) {
      if (kept || digits.empty()) --power;
    } else if (!kept && !digits.empty()) {
      ++power;  // a dropped digit before the point still counts for the magnitude
    }
  }

  if (mantissa_digit && i < s.size() &&
      (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    whole_form = false;
    ++i;
    bool exponent_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
    int64_t exponent = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      if (exponent < kExponentLimit) exponent = exponent * 10 + (s[i] - '0');
    }
    power += exponent_negative ? -exponent : exponent;
  }

  NumberEntryResult result;
  if (i < s.size()) {
    const char mark = s[i++];
    if (i < s.size() || (mark != '!' && mark != '#' && mark != '%' && mark != '&')) {
      return result;  // kBad
    }
    const uint64_t limit =
        mark == '%' ? (negative ? 32768u : 32767u) : (negative ? 2147483648u : 2147483647u);
    if ((mark == '%' || mark == '&') && (!whole_form || whole_value > limit)) {
      result.status = Status::kTypeMismatch;
      return result;
    }
  }
  return DecimalValue(negative, digits, power);
}

}  // namespace quorvane::console
