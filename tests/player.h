// A scripted player for the headless host: answers each level's puzzle from the text
// the game shows, as a person reading the screen would.
#pragma once

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen.h"
#include "harness.h"

namespace quorvane::testing {

// The terms shown on a sequence line such as " 12 ,  7 ,  2 , ?".
inline std::vector<float> TermsOf(const std::string& line) {
  std::vector<float> terms;
  std::string cleaned;
  for (char ch : line) cleaned.push_back(ch == ',' ? ' ' : ch);
  std::istringstream in(cleaned);
  std::string word;
  while (in >> word) {
    if (word == "?") break;
    terms.push_back(std::stof(word));
  }
  return terms;
}

// The fourth term for a level (1 to 4) from the first two terms shown: the step is a
// whole number from 1 to 10, and each term is rounded to a game number as it is made.
inline float FourthTerm(int level, float a, float second) {
  float d = 0;
  switch (level) {
    case 1:
      d = a - second;
      break;
    case 2:
      d = second - a;
      break;
    case 3:
      d = std::round(a / second);
      break;
    case 4:
      d = second / a;
      break;
  }
  float t = a;
  for (int i = 0; i < 3; ++i) {
    switch (level) {
      case 1:
        t = t - d;
        break;
      case 2:
        t = t + d;
        break;
      case 3:
        t = t / d;
        break;
      case 4:
        t = t * d;
        break;
    }
  }
  return t;
}

// Text that the entry reads back as exactly this game number.
inline std::string Exactly(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

struct Puzzle {
  int level = 0;
  int prompt_row = 0;
  std::vector<float> terms;
};

// Finds the open answer prompt on the screen: the last "What does ?= " row with
// nothing typed yet, the sequence line above it and the level's title.
inline bool FindPuzzle(Puzzle& puzzle) {
  const console::ScreenView view = console::ViewScreen();
  if (view.mode != console::kPlayMode) return false;
  int prompt = 0;
  for (int row = 1; row < view.rows; ++row) {
    if (ConsoleRun::Row(row) == "What does ?=?") prompt = row;
  }
  if (prompt == 0 || view.cursor_row != prompt) return false;
  int sequence = 0, title = 0;
  for (int row = prompt - 1; row >= 1; --row) {
    const std::string text = ConsoleRun::Row(row);
    if (sequence == 0 && text.size() >= 3 && text.compare(text.size() - 3, 3, ", ?") == 0)
      sequence = row;
    if (text.rfind("Bypass security ", 0) == 0) {
      title = row;
      break;
    }
  }
  if (sequence == 0 || title == 0) return false;
  puzzle.level = ConsoleRun::Row(title)[16] - '0';
  puzzle.prompt_row = prompt;
  puzzle.terms = TermsOf(ConsoleRun::Row(sequence));
  return puzzle.terms.size() == 3;
}

}  // namespace quorvane::testing
