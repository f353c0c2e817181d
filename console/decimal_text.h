// A decimal text of digits and an exponent ("12345e-7") read as the nearest double.
//
// Floating-point std::from_chars is missing from older standard libraries (libc++ 13,
// which the browser build uses); there strtod reads it. The text has no decimal point,
// so strtod reads it the same in any locale.
#pragma once

#include <charconv>
#include <cstdlib>
#include <string>

namespace quorvane::console {

inline double DecimalByStrtod(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define QUORVANE_HAS_FLOAT_FROM_CHARS 1
inline double DecimalByFromChars(const std::string& text) {
  double d = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), d);
  return d;
}
inline double ReadDecimal(const std::string& text) {
  return DecimalByFromChars(text);
}
#else
inline double ReadDecimal(const std::string& text) {
  return DecimalByStrtod(text);
}
#endif

}  // namespace quorvane::console
