// Run control: the break and pause keys between statements, and the two ends of a run.
#pragma once

#include <string_view>

namespace quorvane::console {

// The start of every statement of the game: acts on the break and pause keys. While
// the program is paused it does not return.
void BreakCheck();

// The normal end: the display goes back as it was found, no message, no key wait. Where
// input and output are both the console and the host does not keep the last picture
// itself, that picture stays first until a fresh key-down after its first second (the
// break key at once), the window is closed, or 5 seconds have passed.
[[noreturn]] void EndProgram();

// The end after a break ("*Break*") or a fatal error (its one-line report).
[[noreturn]] void AbortProgram(std::string_view message);

inline constexpr std::string_view kBreakMessage = "*Break*";

enum class FatalError { kIllegalFunctionCall, kInputPastEnd };
// Reports a fatal error of a console operation and ends the run through AbortProgram.
[[noreturn]] void Fatal(FatalError error);

}  // namespace quorvane::console
