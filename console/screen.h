// The text screen: the two graphics modes, text colour, text output with its
// wrapping and scrolling, and the printed form of game numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::console {

// Texts are byte strings of code page 437.
using Text = std::string;

enum class ScreenMode : uint8_t {
  kNone,       // the display as the program found it
  kTitleMode,  // 320 x 200 pixels, 40 x 25 text in 8 x 8 cells
  kPlayMode,   // 640 x 480 pixels, 80 x 30 text in 8 x 16 cells
};
// The game writes SetScreenMode(kTitleMode).
using ScreenMode::kPlayMode;
using ScreenMode::kTitleMode;

void SetScreenMode(ScreenMode mode);
void SetColour(int colour);
void ClearScreen();
void PrintText(std::string_view text, bool end_line);
void PrintNumber(float value, bool end_line);

// The printed form of a game number: sign position, then seven significant digits.
std::string NumberForm(float value);
// The same form of the exact quotient numerator / denominator, rounded once (the
// denominator not 0, its magnitude below 10^18).
std::string NumberFormOfQuotient(int64_t numerator, int64_t denominator);

// A number as the player typed it, exactly: +-digits * 10^power, `digits` its
// significant digits (none for 0; the first 18 kept, more than rounding to seven needs).
struct TypedDecimal {
  bool negative = false;
  std::string digits;
  int64_t power = 0;
};
// Whether the typed number and the exact quotient numerator / denominator, each
// rounded to seven significant digits, lie at most one unit of the quotient's seventh
// digit apart (the denominator not 0, magnitudes below 10^18).
bool NearQuotient(const TypedDecimal& typed, int64_t numerator, int64_t denominator);
Text UpperCase(std::string_view text);

// What a test or a host may read back of the screen.
struct ScreenView {
  ScreenMode mode;
  int width, height;  // pixels
  int columns, rows;  // text grid
  int cursor_row;     // from 1
  int cursor_column;  // from 1; columns + 1 means past the right edge
  int colour;
  const uint8_t* pixels;  // width * height colour numbers
};
ScreenView ViewScreen();
// The characters last drawn into a row of the text grid (row from 1), blanks for empty cells.
Text ScreenRow(int row);
// The colour the character of a cell was drawn in (row, column from 1); 0 for an empty cell.
int CellColour(int row, int column);

}  // namespace quorvane::console
