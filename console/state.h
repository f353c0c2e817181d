// The console's state for one run, shared by its own files only.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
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

// What only the game thread touches. A new run starts from a fresh copy.
struct ConsoleState {
  host::Host* host = nullptr;

  // Screen, game thread only.
  ScreenMode mode = ScreenMode::kNone;
  int width = 0, height = 0, columns = 0, rows = 0, cell_height = 0;
  int cursor_row = 1, cursor_column = 1;
  int colour = 15;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> grid;           // characters last drawn into each cell
  std::vector<uint8_t> grid_colour;    // their colours
  std::vector<uint8_t> grid_graphics;  // 1 where pixels were drawn over the cell's character
  // The line entry's cursor as shown (row, column from 1; row 0 when hidden).
  int entry_cursor_row = 0, entry_cursor_column = 0;
  bool entry_cursor_insert = false;
  // The pixel rows written since the last Present: first_changed to end_changed - 1.
  int first_changed = 0, end_changed = 0;
  void MarkChanged(int first_row, int end_row) {
    if (end_changed <= first_changed) {
      first_changed = first_row, end_changed = end_row;
      return;
    }
    if (first_row < first_changed) first_changed = first_row;
    if (end_row > end_changed) end_changed = end_row;
  }

  // The current row's text, given to the transcript and to redirected output at each
  // line end.
  bool output_redirected = false;
  std::string output_line;
  bool output_line_open = false;
  bool line_entry_active = false;  // as last told to the host
  bool any_key_waited = false;     // as last told to the host

  // Redirected input, game thread only.
  bool input_redirected = false;
  std::string input_buffer;
  size_t input_position = 0;
  bool input_ended = false;

  // Run control and arrow-key dispatch.
  bool paused = false;
  std::array<int, 4> dispatch_queue{};
  int dispatch_head = 0;
  // The line entry waiting for keys, if any. When the run ends in the middle of it, this
  // takes the entry's cursor off the screen and hands what was typed to the redirected
  // output, so the transcript holds what the screen shows.
  std::function<void()> end_entry;
  // The host has been told of the bonus game's steps and not yet of its end.
  bool trail_told = false;
};

// The console's state for the run. There is one for the whole process: a host may still
// be in a call of the keyboard side when the console starts again (only tests do), so a
// new run resets it in place rather than freeing it.
struct ConsoleCore final : ConsoleState, host::KeyboardSink {
  // Takes the host for a new run; the keyboard side's records start empty.
  void Restart(host::Host& new_host);

  // Keyboard side and run control. The keyboard side writes these; the game thread
  // takes them.
  KeyRing keys;
  std::atomic<uint64_t> key_downs{0};  // every key-down, for Pause
  // Key-downs of a key that was up, a modifier alone aside: not a held key's repeats.
  std::atomic<uint64_t> fresh_key_downs{0};
  // Which keys are down, by scan code, the extended ones from bit 256. Keyboard side only;
  // atomic so that a new run may clear them while it runs.
  std::array<std::atomic<uint64_t>, 8> held_keys{};
  std::atomic<bool> break_request{false};
  // The pause, in one word so that the keyboard side always sees it whole, as the PC's
  // keyboard handler did: bit 0 is paused as the game last took it, the bits above count
  // the pause's switches asked for since. The key after the pause key ends the pause
  // even when it comes before the game thread has taken the pause.
  std::atomic<uint32_t> pause_word{0};
  static constexpr uint32_t kPauseSwitch = 2;
  static bool PausedIn(uint32_t word) { return ((word ^ (word >> 1)) & 1) != 0; }
  std::atomic<bool> quit{false};
  // Set once the run is ending (the held last picture, "Hit any key"): the bonus game is
  // over, so a cursor arrow is no longer a steer the player missed.
  std::atomic<bool> run_ending{false};
  std::array<ArrowSlot, 4> slots;
  std::atomic<host::Host*> keyboard_host{nullptr};  // the host the keyboard side wakes

  void OnKey(const host::PcKey& key) override;
  void OnQuit() override;
};

ConsoleCore& Core();

// Game thread: the game pauses or goes on; the host is told of a change.
void SetPaused(bool paused);

// Game thread: the game waits for any key, or has stopped; the host is told of a change.
void SetAnyKeyWaited(bool waiting);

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
// The line printed so far goes to the transcript as an open line, before the console
// waits on it; its line end gives the whole line again.
void TranscribeOpenLine();
// A line entry (of a number, or of text) starts or stops reading keys: the host is told,
// with the prompt's line.
void SetLineEntryActive(bool active, bool number = false);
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

// The run ends in the middle of a line entry: see ConsoleCore::end_entry. The host is
// told the entry stopped.
void EndEntryInProgress();

}  // namespace quorvane::console
