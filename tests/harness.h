// Runs the real console and game code on the headless host, and reads back what it shows.
#pragma once

#include <functional>
#include <string>

#include "console/console.h"
#include "console/screen.h"
#include "host/headless/headless_host.h"

namespace quorvane::testing {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kSecond = 1'000 * kMs;

// A console run on a fresh headless host.
struct ConsoleRun {
  host::HeadlessHost host;
  bool ended = false;  // the run reached EndProgram (or the script ran out)
  bool quit = false;   // it ended as a closed window ends it

  ConsoleRun() { console::StartConsole(host); }

  // Runs code on the console until it returns or the run ends.
  void Run(const std::function<void()>& code) {
    try {
      code();
    } catch (const console::ProgramEnded& end) {
      ended = true;
      quit = end.quit;
    }
  }

  // A row of the text grid with its trailing blanks removed.
  static std::string Row(int row) {
    std::string text = console::ScreenRow(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  static int Pixel(int x, int y) {
    const console::ScreenView v = console::ViewScreen();
    return v.pixels[static_cast<size_t>(y) * v.width + x];
  }
};

// Keys as the keyboard side receives them.
inline host::PcKey Char(uint8_t ch) {
  return host::KeyForCharacter(ch);
}
inline host::PcKey Code(uint8_t code, bool extended = false, uint8_t scan = 0) {
  return host::KeyForCode(code, extended, scan != 0 ? scan : code);
}
inline host::PcKey Kind(host::PcKey::Kind kind, uint8_t scan) {
  host::PcKey key;
  key.kind = kind;
  key.scan = scan;
  return key;
}
inline host::PcKey BreakKey() {
  return Kind(host::PcKey::Kind::kBreak, 0x46);
}
inline host::PcKey PauseKey() {
  return Kind(host::PcKey::Kind::kPause, 0x45);
}
inline host::PcKey ShiftKey() {
  return Kind(host::PcKey::Kind::kModifier, 0x2A);
}
// A keypad arrow (scan 0x48, 0x4B, 0x4D, 0x50), told from the cursor block by `extended`.
inline host::PcKey Arrow(uint8_t scan, bool extended = false) {
  return Code(scan, extended, scan);
}

}  // namespace quorvane::testing
