// Browser keyboard events to PC keys. KeyboardEvent.code names the physical key (its
// set-1 scan code), KeyboardEvent.key what the layout typed. Pure C++, no browser in
// here; the browser host calls it on the page's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "host/key_table.h"
#include "host/pc_keyboard.h"

namespace quorvane::host {

// The set-1 scan code of a KeyboardEvent.code, from the one key table.
PcScan WebScanOf(std::string_view code);

// One KeyboardEvent, as the page reads it.
struct WebKeyEvent {
  std::string_view code;
  std::string_view key;
  bool down = true;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool altgr = false;  // getModifierState("AltGraph")
  bool meta = false;
  bool num_lock = false;   // getModifierState("NumLock")
  bool caps_lock = false;  // getModifierState("CapsLock")
};

// What the page does with an event after the keyboard has seen it.
enum class WebKeyUse {
  kBrowser,     // not the game's: the browser acts on it as usual
  kGame,        // the game's: the page prevents the browser's own action
  kFullScreen,  // Alt+Enter: the page toggles full screen
};

// Turns the page's key events into PC keys and hands them on. Page thread only.
class WebKeyboard {
 public:
  using Emit = std::function<void(const PcKey&)>;
  explicit WebKeyboard(Emit emit) : emit_(std::move(emit)) {}

  WebKeyUse Key(const WebKeyEvent& event);
  // Text that came without a key event of its own (an on-screen keyboard, an input
  // method): each character enters as a typed key.
  void Text(std::string_view utf8);
  // The page lost the focus or was hidden: every key held is released.
  void ReleaseAll();
  // The buttons for keys a keyboard may lack: a press and release of each.
  void PressBreak();
  void PressPause();

 private:
  void Press(const PhysicalKey& key);

  Emit emit_;
  HeldKeys held_;
  PcScan full_screen_key_;  // the Enter that went down with Alt: its release is ours too
};

}  // namespace quorvane::host
