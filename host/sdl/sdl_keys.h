// SDL keyboard events to PC keys.
#pragma once

#include <SDL.h>

#include <bitset>
#include <functional>
#include <utility>

#include "host/pc_keyboard.h"

namespace quorvane::host {

struct PcScan {
  uint8_t scan = 0;  // 0: the PC keyboard has no such key
  bool extended = false;
};

// The set-1 scan code of a physical key. SDL's keypad scancodes are the keypad's whatever
// Num Lock says, so the keypad's 8/4/6/2 stay apart from the cursor block.
PcScan PcScanOf(SDL_Scancode scancode);

// Pairs each key-down with the text SDL sends right after it (in the same pump) and
// hands the resulting PC keys on. Main thread only.
class KeyTranslator {
 public:
  using Emit = std::function<void(const PcKey&)>;
  explicit KeyTranslator(Emit emit) : emit_(std::move(emit)) {}

  void KeyDown(const SDL_KeyboardEvent& event);
  void KeyUp(const SDL_KeyboardEvent& event);
  void Text(const char* utf8);
  // Any other event, or the end of a pump: a key still waiting for its text got none.
  void Flush();
  // Focus went elsewhere: every key held is released, so nothing stays latched.
  void ReleaseAll();

 private:
  enum class Waiting {
    kNothing,
    kText,         // a character key: no text means a dead key or an IME took it
    kMaybeAltGr,   // under the right Alt: the text tells AltGr from Alt
    kSwallowText,  // delivered already; X11 still types "a" for Alt+A
  };
  static int Index(const PhysicalKey& key) { return key.scan | (key.extended ? 0x100 : 0); }
  void Deliver(const PhysicalKey& key) { emit_(MapPcKey(key)); }

  Emit emit_;
  Waiting waiting_ = Waiting::kNothing;
  PhysicalKey pending_;
  SDL_Keycode pending_sym_ = SDLK_UNKNOWN;
  std::bitset<0x200> down_;
};

}  // namespace quorvane::host
