// The PC keyboard as the BIOS reads it: from a physical key and the state of the
// modifiers to the character and key code the game sees. Pure, shared by every host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/host.h"

namespace quorvane::host {

// The modifiers held (and the locks lit) when the key went down.
struct PcModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;    // the left Alt, or a right Alt that is not AltGr
  bool altgr = false;  // the layout's third-level key
  bool num_lock = false;
  bool caps_lock = false;
};

// What the host's keyboard layout typed for a key-down.
inline constexpr int kTypedNone = -1;  // no text came: the key or the combination types none
inline constexpr int kTypedLost = -2;  // text code page 437 lacks, or a dead key: enters nothing

// One physical key event. An auto-repeated key-down is just another key-down: the PC's
// typematic repeat sent the make code again.
struct PhysicalKey {
  uint8_t scan = 0;  // set-1 make code
  bool extended = false;
  bool down = true;
  PcModifiers mods;
  // A code page 437 byte the layout typed, kTypedNone or kTypedLost.
  int typed = kTypedNone;
  // The letter 'a'-'z' or digit '0'-'9' the layout prints on the key, or 0 when it prints
  // neither (then the key's place on a US keyboard counts). It makes Ctrl+A and Alt+A
  // the key printed A on any layout.
  char layout_letter = 0;
};

// The key as the PC reports it.
//
// A typed character wins over the US-layout guess, except under Ctrl or Alt alone,
// where the BIOS codes count. A key that enters nothing (a dead key, a character code
// page 437 lacks, a combination the PC gives no code) comes back as kind kOrdinary,
// down, with character 0 and keycode 0. Releases carry no character and no keycode.
PcKey MapPcKey(const PhysicalKey& key);

// True when the layout would normally type text for this key-down, so a host that gets
// the text separately should wait for it; false for keys and combinations that type
// none (function keys, cursor keys, Enter, Ctrl and Alt combinations).
bool TypesText(const PhysicalKey& key);

// Decodes the first code point of a UTF-8 text into *code_point and returns the bytes
// it took (0 for an empty text). A malformed sequence gives U+FFFD and takes one byte.
size_t DecodeUtf8(std::string_view text, char32_t* code_point);

}  // namespace quorvane::host
