// What a terminal sends for the keys, as PC keys: the bytes of ordinary terminals (a press
// only, taken as a press and its release) and the kitty keyboard protocol (presses,
// repeats and releases, the keypad apart). Pure: no system calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_table.h"
#include "host/pc_keyboard.h"

namespace quorvane::host::term {

struct TermEvent {
  enum class Kind : uint8_t {
    kKey,         // key: a physical key went down or up
    kKittyFlags,  // the terminal answered the kitty protocol's query: value, its flags
    kAttributes,  // the terminal's primary device attributes: value 1 when it has sixel
  };
  Kind kind = Kind::kKey;
  PhysicalKey key;
  int value = 0;
};

// The flags the game asks of the kitty protocol: disambiguated keys, event types, the
// base layout's key, every key as an escape code, and the text it types.
inline constexpr int kKittyFlags = 1 | 2 | 4 | 8 | 16;

class KeyParser {
 public:
  // Kitty mode: the terminal reports releases, so none is made up after a press.
  void SetKitty(bool on) { kitty_ = on; }
  bool kitty() const { return kitty_; }

  // Reads bytes as they came; a sequence cut at the end waits for the next bytes.
  void Feed(std::string_view bytes, std::vector<TermEvent>& out);
  // Whether bytes wait for more: a lone Escape or a sequence not yet ended. The host
  // gives more a moment to come, then calls Flush.
  bool Pending() const { return !pending_.empty(); }
  // Nothing more came: a lone Escape is the Escape key, an unfinished sequence what it
  // typed so far.
  void Flush(std::vector<TermEvent>& out);

 private:
  // Parses one key or reply at the start of the bytes: the bytes taken, 0 when the
  // bytes end before it does.
  size_t ParseOne(std::string_view bytes, bool at_end, std::vector<TermEvent>& out);
  void Emit(PhysicalKey key, int event_type, std::vector<TermEvent>& out) const;
  void EmitCharacter(uint8_t character, bool alt, std::vector<TermEvent>& out) const;
  size_t ParseCsi(std::string_view bytes, std::vector<TermEvent>& out);
  size_t ParseSs3(std::string_view bytes, std::vector<TermEvent>& out);
  size_t ParseControl(uint8_t byte, bool alt, std::vector<TermEvent>& out);
  PcScan ScanOf(uint32_t number, bool shift) const;

  bool kitty_ = false;
  std::string pending_;
};

// The keys a plain terminal has no way to send, given to others: Ctrl+C is the break
// key and Ctrl+S the pause key (the PC's Ctrl+Pause/Break and Pause).
PhysicalKey BreakKey();
PhysicalKey PauseKey();

}  // namespace quorvane::host::term
