// SDL keyboard events to PC keys.
#pragma once

#include <SDL.h>

#include <functional>
#include <utility>

#include "host/key_table.h"
#include "host/pc_keyboard.h"

namespace quorvane::host {

// The set-1 scan code of a physical key: SDL's scancodes are HID usages (host/key_table.h).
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
  void Deliver(const PhysicalKey& key) { emit_(MapPcKey(key)); }

  Emit emit_;
  Waiting waiting_ = Waiting::kNothing;
  PhysicalKey pending_;
  SDL_Keycode pending_sym_ = SDLK_UNKNOWN;
  HeldKeys held_;
};

}  // namespace quorvane::host
