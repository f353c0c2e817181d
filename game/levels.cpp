// The four security-bypass levels: name the fourth term of a sequence, twice a level.
#include <cstdint>
#include <string>

#include "console/keyboard.h"
#include "console/run_control.h"
#include "console/screen.h"
#include "game/game.h"
#include "game/random_source.h"

namespace quorvane::game {
namespace {

using namespace console;

struct Level {
  const char* title;
  float (*next)(float term, float step);  // each result rounded to a game number
  // The fourth term's divisor, d^3, where its quotient is rounded at each step and so
  // a right answer written as a person writes it may miss the stored one; null where
  // every term is a whole number held exactly.
  int64_t (*divisor)(int64_t step);
};

const Level kLevelTable[] = {
    {"Bypass security 1: Arithmetic Sequences (-)", [](float t, float d) { return t - d; },
     nullptr},
    {"Bypass security 2: Arithmetic Sequences (+)", [](float t, float d) { return t + d; },
     nullptr},
    {"Bypass security 3: Geometric Sequences (/)", [](float t, float d) { return t / d; },
     [](int64_t d) { return d * d * d; }},
    {"Bypass security 4: Geometric Sequences (*)", [](float t, float d) { return t * d; }, nullptr},
};

// The stored answer itself, or, where the quotients are rounded, any entry that the
// game would print as it prints the stored answer or the exact fourth term, or that
// as typed, to seven digits, lies within one unit of the exact fourth term's seventh.
bool RightAnswer(const Level& level, float typed, const TypedDecimal& as_typed, float answer,
                 float a, float d) {
  if (typed == answer) return true;
  if (level.divisor == nullptr) return false;
  const int64_t divisor = level.divisor(static_cast<int64_t>(d));
  const std::string form = NumberForm(typed);
  return form == NumberForm(answer) ||
         form == NumberFormOfQuotient(static_cast<int64_t>(a), divisor) ||
         NearQuotient(as_typed, static_cast<int64_t>(a), divisor);
}

// One round; true when the typed answer was the fourth term.
bool SequenceRound(const Level& level, float round, const Text& player_name) {
  BreakCheck();
  const float r = NextRandom();
  BreakCheck();
  SetColour(static_cast<int>(WholePart(r, 15)));
  BreakCheck();
  PrintText(player_name, false);
  PrintText("'s Super Computer", true);
  BreakCheck();
  PrintText("Status: (LOCKED)", true);
  BreakCheck();
  PrintText(level.title, true);
  BreakCheck();
  PrintText("Remaining:", false);
  PrintNumber(round, false);
  PrintText("/2", true);
  BreakCheck();
  PrintText("", true);
  BreakCheck();
  ReseedFromClock();
  BreakCheck();
  const float a = WholePart(NextRandom(), 15);
  BreakCheck();
  const float d = WholePart(NextRandom(), 10);
  BreakCheck();
  const float second = level.next(a, d);
  BreakCheck();
  const float third = level.next(second, d);
  BreakCheck();
  const float answer = level.next(third, d);
  BreakCheck();
  PrintNumber(a, false);
  PrintText(", ", false);
  PrintNumber(second, false);
  PrintText(", ", false);
  PrintNumber(third, false);
  PrintText(", ?", true);
  BreakCheck();
  TypedDecimal as_typed;
  const float typed = LineInputNumber("What does ?=", &as_typed);
  const bool right = RightAnswer(level, typed, as_typed, answer, a, d);
  bool correct = false;
  BreakCheck();
  if (right) {
    PrintText("Password Accepted!", true);
    Pause(2);
    ClearScreen();
    correct = true;
  }
  BreakCheck();
  if (!right) {
    PrintText("Invalid Password!", true);
    Pause(2);
    ClearScreen();
  }
  return correct;
}

}  // namespace

void RunSecurityLevels(const Text& player_name) {
  for (const Level& level : kLevelTable) {
    BreakCheck();
    float round = 1;
    while (round <= 2) {
      // A wrong answer plays the same round number again, with new numbers.
      if (!SequenceRound(level, round, player_name)) round = round - 1;
      BreakCheck();
      round = round + 1;
    }
  }
}

}  // namespace quorvane::game
