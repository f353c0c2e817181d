// The controller map's table: sequences of pad readings with the keys each must send
// and the controls held after each reading. controller_map_test holds the map to it;
// web/controller_cases prints it, with what the map does, for the page's test
// (web/gamepad_test.js) to drive the same readings through the page.
#pragma once

#include <cstdint>
#include <vector>

#include "host/controller_map.h"

namespace quorvane::host::cases {

struct Step {
  int pad = 0;
  uint32_t buttons = 0;  // PadButton bits
  int x = 0, y = 0;
  bool gone = false;        // the pad is pulled out instead of read
  bool line_entry = false;  // a line entry reads keys
  const char* keys = "";    // the keys sent, e.g. "8+ 8-": + a press, - a release
  uint32_t held = 0;        // the controls held after it, PadControl bits
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

constexpr int kPress = ControllerMap::kStickPress;
constexpr int kRelease = ControllerMap::kStickRelease;

inline const std::vector<Case>& Table() {
  static const std::vector<Case> table = {
      {"the stick counts only past the press threshold, and lets go only at the release one",
       {
           {0, 0, 0, kPress, false, false, "", 0},
           {0, 0, 0, kPress + 1, false, false, "2+", kHeldDown},
           {0, 0, 0, kRelease + 1, false, false, "", kHeldDown},
           {0, 0, 0, kPress + 1, false, false, "", kHeldDown},
           {0, 0, 0, kRelease, false, false, "2-", 0},
           {0, 0, 0, kRelease + 1, false, false, "", 0},
       }},
      {"a stick resting half-way between the thresholds does not flicker",
       {
           {0, 0, -20000, 0, false, false, "4+", kHeldLeft},
           {0, 0, -14000, 0, false, false, "", kHeldLeft},
           {0, 0, -14100, 0, false, false, "", kHeldLeft},
           {0, 0, -13900, 0, false, false, "", kHeldLeft},
           {0, 0, -11000, 0, false, false, "4-", 0},
           {0, 0, -14000, 0, false, false, "", 0},
           {0, 0, -13900, 0, false, false, "", 0},
       }},
      {"each way of the stick, up and right to the full -32768 and 32767",
       {
           {0, 0, 0, -32768, false, false, "8+", kHeldUp},
           {0, 0, 32767, -32768, false, false, "6+", kHeldUp | kHeldRight},
           {0, 0, 32767, 0, false, false, "8-", kHeldRight},
           {0, 0, 0, 0, false, false, "6-", 0},
       }},
      {"the d-pad and the stick the same way hold one key until both let go",
       {
           {0, kPadUp, 0, 0, false, false, "8+", kHeldUp},
           {0, kPadUp, 0, -30000, false, false, "", kHeldUp},
           {0, 0, 0, -30000, false, false, "", kHeldUp},
           {0, 0, 0, 0, false, false, "8-", 0},
           {0, kPadLeft | kPadRight, 0, 0, false, false, "4+ 6+", kHeldLeft | kHeldRight},
           {0, kPadDown, 0, 0, false, false, "4- 6- 2+", kHeldDown},
           {0, 0, 0, 0, false, false, "2-", 0},
       }},
      {"Start is the pause key, held while Start is",
       {
           {0, kPadStart, 0, 0, false, false, "Pause+", kHeldStart},
           {0, kPadStart, 0, 0, false, false, "", kHeldStart},
           {0, kPadStart, 0, 0, false, false, "", kHeldStart},
           {0, 0, 0, 0, false, false, "Pause-", 0},
       }},
      {"the south button is Enter in a line entry, elsewhere F1, and lets go as it went down",
       {
           {0, kPadSouth, 0, 0, false, true, "Enter+", kHeldSouth},
           {0, kPadSouth, 0, 0, false, false, "", kHeldSouth},
           {0, 0, 0, 0, false, false, "Enter-", 0},
           {0, kPadSouth, 0, 0, false, false, "F1+", kHeldSouth},
           {0, 0, 0, 0, false, true, "F1-", 0},
       }},
      {"two pads: a key is held while either holds it; a pad pulled out lets go",
       {
           {0, kPadUp, 0, 0, false, false, "8+", kHeldUp},
           {1, kPadUp | kPadStart, 0, 0, false, false, "Pause+", kHeldUp | kHeldStart},
           {0, 0, 0, 0, false, false, "", kHeldUp | kHeldStart},
           {1, 0, 0, 0, true, false, "8- Pause-", 0},
           {0, 0, 0, 0, false, false, "", 0},
       }},
  };
  return table;
}

}  // namespace quorvane::host::cases
