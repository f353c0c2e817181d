// Code page 437, the PC character set, and its Unicode twins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::pc {

// The Unicode code point of each code page 437 byte. The low 32 codes and 127 are
// the PC's glyphs (1 is U+263A, 127 is U+2302), never control characters.
char32_t Cp437ToUnicode(uint8_t byte);

// The code page 437 byte for a code point, or -1 when the PC character set lacks it.
int UnicodeToCp437(char32_t code_point);

// Appends the UTF-8 form of a code page 437 text, glyph for glyph, to out.
void AppendUtf8(std::string_view cp437_text, std::string& out);

}  // namespace quorvane::pc
