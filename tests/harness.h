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

  // Standard output redirected, and standard input too when `input` is given.
  static constexpr const char* kConsoleInput = nullptr;
  explicit ConsoleRun(const char* input, bool output_redirected = true) {
    if (input != nullptr) host.SetInput(input);
    host.SetOutputRedirected(output_redirected);
    console::StartConsole(host);
  }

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

// The player's choice that the cursor arrows steer, for one scope; off after it.
struct CursorArrowsChoice {
  explicit CursorArrowsChoice(bool on) { console::SetCursorArrowsSteer(on); }
  ~CursorArrowsChoice() { console::SetCursorArrowsSteer(false); }
  CursorArrowsChoice(const CursorArrowsChoice&) = delete;
  CursorArrowsChoice& operator=(const CursorArrowsChoice&) = delete;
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

// Text cells as pixels, for tests that look at what a cell shows.
#include <cstdint>
#include <vector>

#include "pc/font.h"

namespace quorvane::testing {

// The pixels of a text cell (row and column from 1) in the current mode, top row first.
inline std::vector<uint8_t> CellPixels(int row, int column) {
  const console::ScreenView v = console::ViewScreen();
  const int cell_height = v.height / v.rows;
  std::vector<uint8_t> out;
  for (int y = 0; y < cell_height; ++y) {
    for (int x = 0; x < 8; ++x) {
      out.push_back(ConsoleRun::Pixel((column - 1) * 8 + x, (row - 1) * cell_height + y));
    }
  }
  return out;
}

// What a cell shows with a glyph drawn in a colour, in the current mode.
inline std::vector<uint8_t> GlyphPixels(uint8_t character, int colour) {
  const console::ScreenView v = console::ViewScreen();
  const int cell_height = v.height / v.rows;
  std::vector<uint8_t> out;
  for (int y = 0; y < cell_height; ++y) {
    const uint8_t bits =
        cell_height == 8 ? pc::kFont8x8[character][y] : pc::kFont8x16[character][y];
    for (int x = 0; x < 8; ++x) out.push_back((bits & (0x80 >> x)) ? colour : 0);
  }
  return out;
}

}  // namespace quorvane::testing
