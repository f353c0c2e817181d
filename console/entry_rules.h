// How a finished line entry is read as a value: the text rules and the number rules.
#pragma once

#include <string>
#include <string_view>

#include "console/screen.h"

namespace quorvane::console {

struct TextEntryResult {
  bool good = false;
  std::string value;
};

// Reads an entry as a text value. A bad entry has no message, only the re-prompt.
TextEntryResult ReadTextEntry(std::string_view entry);

struct NumberEntryResult {
  enum class Status { kGood, kBad, kOverflow, kTypeMismatch };
  Status status = Status::kBad;
  float value = 0.0f;
  TypedDecimal typed;  // the number exactly as typed, when good
};

// Reads an entry as a game number.
NumberEntryResult ReadNumberEntry(std::string_view entry);

}  // namespace quorvane::console
