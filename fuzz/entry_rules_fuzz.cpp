// Line entries as arbitrary bytes, read by the text rules and the number rules and held
// against the reference reading in reference_rules.h.
//
// Input: a first byte choosing the form, then up to 300 bytes of entry. With the low
// bit of the first byte set, each entry byte is taken from a small alphabet of the
// characters that numbers and texts are made of, so the fuzzer reaches long well-formed
// numbers quickly; otherwise the bytes are the entry as typed.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/decimal_text.h"
#include "console/entry_rules.h"
#include "fuzz/reference_rules.h"

namespace {

using quorvane::console::NumberEntryResult;
using quorvane::console::ReadNumberEntry;
using quorvane::console::ReadTextEntry;
using quorvane::fuzz::RefNumberEntry;
using quorvane::fuzz::RefStatus;
using quorvane::fuzz::RefTextEntry;

constexpr size_t kMaxEntry = 300;
constexpr char kAlphabet[] = "0123456789012345678900000.+-eEdD&HhOo!#%  \t,\"abfAF9";

const char* StatusName(int s) {
  static const char* const kNames[] = {"good", "bad", "overflow", "type mismatch"};
  return s >= 0 && s < 4 ? kNames[s] : "?";
}

int StatusOf(NumberEntryResult::Status s) {
  switch (s) {
    case NumberEntryResult::Status::kGood:
      return 0;
    case NumberEntryResult::Status::kBad:
      return 1;
    case NumberEntryResult::Status::kOverflow:
      return 2;
    case NumberEntryResult::Status::kTypeMismatch:
      return 3;
  }
  return -1;
}

int StatusOf(RefStatus s) {
  switch (s) {
    case RefStatus::kGood:
      return 0;
    case RefStatus::kBad:
      return 1;
    case RefStatus::kOverflow:
      return 2;
    case RefStatus::kTypeMismatch:
      return 3;
  }
  return -1;
}

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

[[noreturn]] void Fail(const char* what, const std::string& entry) {
  std::fprintf(stderr, "%s for entry [", what);
  for (const char c : entry) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127 && u != '\\') {
      std::fputc(u, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", u);
    }
  }
  std::fprintf(stderr, "]\n");
  std::abort();
}

// The browser build reads the entry's decimal texts with strtod: it must give the same
// double as from_chars for any text of the form the entry rules build. The digits come
// from the entry, the power from its first byte, over the window the rules read.
void CheckDecimalReadings(uint8_t selector, const std::string& entry) {
#ifdef QUORVANE_HAS_FLOAT_FROM_CHARS
  std::string digits;
  for (const char c : entry) {
    if (c >= '0' && c <= '9' && digits.size() < 18 && !(digits.empty() && c == '0')) {
      digits.push_back(c);
    }
  }
  if (digits.empty()) return;
  const int power = static_cast<int>(selector >> 1) - 64 - static_cast<int>(digits.size());
  const int top = power + static_cast<int>(digits.size());
  if (top > 40 || top < -46) return;
  const std::string text = digits + "e" + std::to_string(power);
  const double a = quorvane::console::DecimalByFromChars(text);
  const double b = quorvane::console::DecimalByStrtod(text);
  if (std::memcmp(&a, &b, sizeof a) != 0) {
    std::fprintf(stderr, "%s: from_chars %.17g, strtod %.17g\n", text.c_str(), a, b);
    Fail("decimal reading differs", entry);
  }
#else
  (void)selector;
  (void)entry;
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool mapped = (data[0] & 1) != 0;
  std::string entry;
  for (size_t i = 1; i < size && entry.size() < kMaxEntry; ++i) {
    entry.push_back(mapped ? kAlphabet[data[i] % (sizeof kAlphabet - 1)]
                           : static_cast<char>(data[i]));
  }

  CheckDecimalReadings(data[0], entry);

  const auto text = ReadTextEntry(entry);
  const auto ref_text = RefTextEntry(entry);
  if (text.good != ref_text.good) Fail("text entry: good differs", entry);
  if (text.good && text.value != ref_text.value) Fail("text entry: value differs", entry);

  const auto number = ReadNumberEntry(entry);
  const auto ref_number = RefNumberEntry(entry);
  const int got = StatusOf(number.status);
  const int want = StatusOf(ref_number.status);
  if (got != want) {
    std::fprintf(stderr, "number status %s, expected %s\n", StatusName(got), StatusName(want));
    Fail("number entry: status differs", entry);
  }
  if (want == 0) {
    // Zeros of either sign are one game number: they print and compare the same.
    const bool same = number.value == 0.0f ? ref_number.value == 0.0f
                                           : Bits(number.value) == Bits(ref_number.value);
    if (!same || !std::isfinite(number.value)) {
      std::fprintf(stderr, "number value %.9g (0x%08X), expected %.9g (0x%08X)\n",
                   static_cast<double>(number.value), Bits(number.value),
                   static_cast<double>(ref_number.value), Bits(ref_number.value));
      Fail("number entry: value differs", entry);
    }
  }
  return 0;
}
