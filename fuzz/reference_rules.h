// A slow, separately written reading of a finished line entry, for the fuzz targets to
// hold the console's own reading against. It follows the same choices where the rules
// leave a corner open (see console/entry_rules.cpp), but is built another way: the
// entry is cut into its parts first (sign, whole digits, fraction digits, exponent,
// type mark) and only then judged.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quorvane::fuzz {

struct RefText {
  bool good = false;
  std::string value;
};

inline bool RefBlank(char c) {
  return c == ' ' || c == '\t';
}

// The four text rules, one character at a time.
inline RefText RefTextEntry(std::string_view entry) {
  enum class State { kLead, kQuoted, kAfterQuote, kPlain };
  State state = State::kLead;
  RefText out;
  std::string plain;
  for (const char c : entry) {
    switch (state) {
      case State::kLead:
        if (RefBlank(c)) break;
        if (c == '"') {
          state = State::kQuoted;
          break;
        }
        if (c == ',') return {};
        state = State::kPlain;
        plain.push_back(c);
        break;
      case State::kQuoted:
        if (c == '"') {
          state = State::kAfterQuote;
        } else {
          out.value.push_back(c);
        }
        break;
      case State::kAfterQuote:
        if (!RefBlank(c)) return {};
        break;
      case State::kPlain:
        if (c == ',') return {};
        plain.push_back(c);
        break;
    }
  }
  if (state == State::kPlain || state == State::kLead) {
    size_t end = plain.size();
    while (end > 0 && plain[end - 1] == ' ') --end;
    out.value = plain.substr(0, end);
  }
  out.good = true;
  return out;
}

enum class RefStatus { kGood, kBad, kOverflow, kTypeMismatch };

struct RefNumber {
  RefStatus status = RefStatus::kBad;
  float value = 0.0f;
};

inline bool RefDigit(char c) {
  return c >= '0' && c <= '9';
}

inline bool RefMark(char c) {
  return c == '!' || c == '#' || c == '%' || c == '&';
}

// Compares two decimal digit strings without leading zeros by value.
inline int RefCompareDecimal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

inline std::string RefStripZeros(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == '0') ++i;
  return s.substr(i);
}

// "&H", "&O" and "&" numbers; `rest` is what follows the "&".
inline RefNumber RefRadix(std::string_view rest) {
  unsigned bits_per_digit = 3;
  size_t i = 0;
  if (!rest.empty() && (rest[0] == 'H' || rest[0] == 'h')) {
    bits_per_digit = 4;
    i = 1;
  } else if (!rest.empty() && (rest[0] == 'O' || rest[0] == 'o')) {
    i = 1;
  }
  std::string digits;
  for (; i < rest.size(); ++i) {
    const char c = rest[i];
    int v = -1;
    if (RefDigit(c)) v = c - '0';
    if (bits_per_digit == 4 && c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (bits_per_digit == 4 && c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (v < 0 || v >= (1 << bits_per_digit)) break;
    digits.push_back(static_cast<char>(v));
  }
  const std::string_view tail = rest.substr(i);
  char mark = 0;
  if (tail.size() == 1 && RefMark(tail[0])) {
    mark = tail[0];
  } else if (!tail.empty()) {
    return {};
  }

  // Count the significant bits before building the value, so no digit string can
  // overflow the arithmetic.
  size_t first = 0;
  while (first < digits.size() && digits[first] == 0) ++first;
  unsigned bits = 0;
  if (first < digits.size()) {
    unsigned lead = 0;
    for (int d = digits[first]; d != 0; d >>= 1) ++lead;
    bits = lead + bits_per_digit * static_cast<unsigned>(digits.size() - first - 1);
  }
  const bool beyond_32 = bits > 32;
  int64_t value = 0;
  if (!beyond_32) {
    uint64_t magnitude = 0;
    for (size_t k = first; k < digits.size(); ++k) {
      magnitude = magnitude * (uint64_t{1} << bits_per_digit) + static_cast<uint64_t>(digits[k]);
    }
    // Up to 16 bits it is a 16-bit two's complement number, else a 32-bit one.
    const unsigned width = bits <= 16 ? 16 : 32;
    const uint64_t half = uint64_t{1} << (width - 1);
    value = magnitude >= half
                ? static_cast<int64_t>(magnitude) - static_cast<int64_t>(uint64_t{1} << width)
                : static_cast<int64_t>(magnitude);
  }
  if (mark == '%' && (beyond_32 || value < -32768 || value > 32767)) {
    return {RefStatus::kTypeMismatch, 0.0f};
  }
  if (mark == '&' && beyond_32) return {RefStatus::kTypeMismatch, 0.0f};
  if (beyond_32) return {RefStatus::kOverflow, 0.0f};
  return {RefStatus::kGood, static_cast<float>(static_cast<double>(value))};
}

// The number rules.
inline RefNumber RefNumberEntry(std::string_view entry) {
  std::string s;
  for (const char c : entry) {
    if (!RefBlank(c)) s.push_back(c);
  }
  if (!s.empty() && s[0] == '&') return RefRadix(std::string_view(s).substr(1));

  // Cut into parts.
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  std::string whole, fraction;
  while (i < s.size() && RefDigit(s[i])) whole.push_back(s[i++]);
  bool point = false;
  if (i < s.size() && s[i] == '.') {
    point = true;
    ++i;
    while (i < s.size() && RefDigit(s[i])) fraction.push_back(s[i++]);
  }
  bool exponent_letter = false;
  bool exponent_negative = false;
  std::string exponent_digits;
  const bool any_digit = !whole.empty() || !fraction.empty();
  if (any_digit && i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    exponent_letter = true;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      exponent_negative = s[i] == '-';
      ++i;
    }
    while (i < s.size() && RefDigit(s[i])) exponent_digits.push_back(s[i++]);
  }
  char mark = 0;
  if (i + 1 == s.size() && RefMark(s[i])) {
    mark = s[i];
  } else if (i != s.size()) {
    return {};
  }

  // Judge.
  if (mark == '%' || mark == '&') {
    if (point || exponent_letter) return {RefStatus::kTypeMismatch, 0.0f};
    const std::string w = RefStripZeros(whole);
    const std::string limit =
        mark == '%' ? (negative ? "32768" : "32767") : (negative ? "2147483648" : "2147483647");
    if (RefCompareDecimal(w, limit) > 0) return {RefStatus::kTypeMismatch, 0.0f};
  }

  // The value is all the digits times 10 to (exponent - fraction digits); only the
  // first 18 significant ones are kept, the dropped ones raising the power instead.
  std::string significant = RefStripZeros(whole + fraction);
  if (significant.empty()) return {RefStatus::kGood, 0.0f};
  int64_t power = -static_cast<int64_t>(fraction.size());
  if (significant.size() > 18) {
    power += static_cast<int64_t>(significant.size() - 18);
    significant.resize(18);
  }
  const std::string e = RefStripZeros(exponent_digits);
  int64_t exponent = e.size() > 9 ? 1000000000 : (e.empty() ? 0 : std::atoll(e.c_str()));
  power += exponent_negative ? -exponent : exponent;
  const int64_t magnitude = power + static_cast<int64_t>(significant.size());
  if (magnitude > 60) return {RefStatus::kOverflow, 0.0f};
  if (magnitude < -400) return {RefStatus::kGood, 0.0f};

  // The nearest double through the C library, then the nearest float.
  const std::string text = significant + "e" + std::to_string(power);
  errno = 0;
  const double d = std::strtod(text.c_str(), nullptr);
  // FLT_MAX is 2^128 - 2^104; halfway to the next step up, 2^128 - 2^103, and beyond
  // rounds to infinity.
  const double infinity_from = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  if (d >= infinity_from) return {RefStatus::kOverflow, 0.0f};
  const float f = static_cast<float>(d);
  return {RefStatus::kGood, negative ? -f : f};
}

}  // namespace quorvane::fuzz
