// The keyboard: typed keys, prompted line entry, key polling, timed pauses and the clock.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/screen.h"

namespace quorvane::console {

// How many typed keys wait at most. The keyboard side never waits for the game: a key
// typed into a full buffer is dropped with a beep, as the PC's own keyboard did.
inline constexpr int kKeyBufferSize = 1024;

// Prints the prompt, "?" and a blank, and runs the entry editor until it has a good
// text value (re-prompting with "Redo from start" until then).
Text LineInput(std::string_view prompt);
// The same for a game number; `typed`, when given, receives the number exactly as typed.
float LineInputNumber(std::string_view prompt, TypedDecimal* typed = nullptr);

// The first waiting key, or the empty text: one byte for a key with a character, two
// bytes (0 and the key code) for a key without one. Never waits.
Text KeyPoll();

// Sleeps until the next key-down, redirected input, or a break or pause request. A
// key already waiting makes it return at once. It lets a loop over KeyPoll wait for
// the player without spinning.
void WaitForKey();

// Waits the given whole seconds, counted in PC timer ticks, or until a key goes down.
// The key stays waiting in the buffer.
void Pause(int seconds);

// Seconds since midnight, with hundredths, as a game number.
float ClockSeconds();

// The number of PC timer ticks a pause of n seconds lasts.
int PauseTicks(int seconds);

}  // namespace quorvane::console
