// The console's state for one run, shared by its own files only.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "console/events.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "host/host.h"

namespace quorvane::console {

// One typed key: its character (0 for none) and its PC key code.
struct TypedKey {
  uint8_t character = 0;
  uint8_t keycode = 0;
};

// Typed keys, first in, first out. One producer (the keyboard side) and one consumer
// (the game thread); the producer never waits.
class KeyRing {
 public:
  bool Push(TypedKey key);  // keyboard side; false when full
  bool Pop(TypedKey& key);  // game thread
  bool Empty() const;       // game thread
  void Clear();             // game thread: drops everything waiting

 private:
  static_assert((kKeyBufferSize & (kKeyBufferSize - 1)) == 0, "a power of two");
  std::array<TypedKey, kKeyBufferSize> slots_{};
  std::atomic<uint32_t> head_{0};  // next to read; written by the consumer
  std::atomic<uint32_t> tail_{0};  // next to write; written by the producer
};

struct ArrowSlot {
  // Shared with the keyboard side.
  std::atomic<bool> enabled{false};
  std::atomic<bool> press_waiting{false};
  // Game thread only.
  ArrowHandler handler = nullptr;
  bool pending = false;
  bool suspended = false;
  bool queued = false;
};

struct ConsoleCore final : host::KeyboardSink {
  host::Host* host = nullptr;

  // Screen, game thread only.
  ScreenMode mode = ScreenMode::kNone;
  int width = 0, height = 0, columns = 0, rows = 0, cell_height = 0;
  int cursor_row = 1, cursor_column = 1;
  int colour = 15;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> grid;         // characters last drawn into each cell
  std::vector<uint8_t> grid_colour;  // their colours
  bool dirty = false;

  // The current row's text, given to the transcript and to redirected output at each
  // line end.
  bool output_redirected = false;
  std::string output_line;
  bool output_line_open = false;
  bool line_entry_active = false;  // as last told to the host

  // Redirected input, game thread only.
  bool input_redirected = false;
  std::string input_buffer;
  size_t input_position = 0;
  bool input_ended = false;

  // Keyboard side and run control. The keyboard side writes these; the game thread
  // takes them.
  KeyRing keys;
  std::atomic<uint64_t> key_downs{0};  // every key-down, for Pause
  std::atomic<bool> break_request{false};
  std::atomic<bool> pause_request{false};
  std::atomic<bool> paused_shared{false};  // the paused flag, as the keyboard side sees it
  std::atomic<bool> quit{false};
  std::array<ArrowSlot, 4> slots;

  // Game thread only.
  bool paused = false;
  std::array<int, 4> dispatch_queue{};
  int dispatch_head = 0;

  void OnKey(const host::PcKey& key) override;
  void OnQuit() override;
};

ConsoleCore& Core();

// Screen steps shared with the line entry and the run control.
void DrawCharAt(int row, int column, uint8_t character);  // no cursor change
void DrawChar(uint8_t character);                         // at the cursor, mirrored to output
void EndLine();
void NextRow();  // the screen half of a line end, also used when text wraps
void ScrollUp();
void XorCell(int row, int column, bool lower_half);
void MirrorText(std::string_view text);  // to the transcript and redirected output
void FlushOutputLine();                  // the last, unfinished line, at the end of the run
void WriteOutputLine();
// A line entry starts or stops reading keys: the host is told, with the prompt's line.
void SetLineEntryActive(bool active);
// Plain character output for the run-control messages.
void PrintPlain(std::string_view text);

// Waits for the host: shows the latest frame first, ends the run when the host quits.
void HostWait(uint64_t deadline_ns, bool watch_input);
void PresentIfDirty();
uint64_t Now();

// Redirected input: the next byte (0..255), -1 when none yet, -2 at the end of input.
int ReadInputByte();

// Collection of the keyboard side's records. Returns true when a break is waiting.
bool Collect();

// Ends the run at once when the host quits: no message, no key wait.
[[noreturn]] void EndForQuit();

}  // namespace quorvane::console
