// The host contract: everything the console needs of the machine, and nothing more.
//
// Two threads meet here. The game thread runs the game and the console; it is the
// only one that draws, waits, reads redirected input or writes redirected output.
// The keyboard side runs on a thread of the host's own (the window's event thread
// for the SDL host) and only ever calls the KeyboardSink, which never blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvane::host {

// One key event as the PC keyboard reports it (scan code set 1).
struct PcKey {
  enum class Kind : uint8_t {
    kOrdinary,  // a key that may yield a character or a key code
    kModifier,  // Shift, Ctrl, Alt or a lock key pressed alone: yields nothing
    kBreak,     // the break key (Ctrl+Break)
    kPause,     // the pause key (Ctrl+Num Lock)
  };
  Kind kind = Kind::kOrdinary;
  bool down = true;       // false for a release
  bool extended = false;  // arrived behind the 0xE0 prefix: the separate cursor block and friends
  uint8_t scan = 0;       // set-1 make code
  uint8_t character = 0;  // code page 437 byte; 0 when the key yields no character
  uint8_t keycode = 0;    // PC key code; for keys without a character, the extended key code
};

// The local time of day, to the hundredth of a second.
struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

// Implemented by the console; called by the host's keyboard side.
class KeyboardSink {
 public:
  virtual ~KeyboardSink() = default;
  // Keyboard thread. A key went down or up. Never blocks.
  virtual void OnKey(const PcKey& key) = 0;
  // Any thread. The player closed the window or the process got SIGINT, SIGTERM or
  // SIGHUP: the run ends now, cleanly, with status 0. Never blocks.
  virtual void OnQuit() = 0;
};

inline constexpr uint64_t kNoDeadline = UINT64_MAX;

// The beep every host plays: the PC speaker's square wave.
struct Tone {
  int hertz;
  int milliseconds;
};
inline constexpr Tone kBeepTone{800, 120};

// Where the light trail's head stands, told once a step of the bonus game: its pixel, its
// heading ('N' up the screen, 'S' down, 'L' left, 'R' right) and the field's edges, the
// last column and row the head can reach on each side.
struct TrailHead {
  int x = 0;
  int y = 0;
  char heading = 'R';
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The largest frame width or height any host shows; Present ignores a larger frame.
inline constexpr int kLargestFrameSide = 2048;

// The screen as text, for a host that shows text rather than pixels: the console's
// grid of columns x rows cells, row by row. Valid only during the call that gives it.
struct TextScreen {
  int columns = 0, rows = 0;            // 0 x 0 when no screen mode is on
  const uint8_t* characters = nullptr;  // code page 437, a blank for an empty cell
  const uint8_t* colours = nullptr;     // the colour each character was drawn in
  // Non-zero where pixels were drawn into the cell after its character: the cell shows
  // graphics, read from the frame, not its character.
  const uint8_t* graphics = nullptr;
  // The line entry's cursor, from 1; 0 when none is shown. `insert` for the lower-half
  // shape of insert mode, else it covers the whole cell.
  int cursor_row = 0, cursor_column = 0;
  bool cursor_insert = false;
};

// Implemented by each host.
class Host {
 public:
  virtual ~Host() = default;

  // Game thread. Hands the host the console's keyboard side: keys and quits go to the
  // sink from then on; a quit that came before (a window closed while the game started)
  // is handed on at once. The console asks InputRedirected and OutputRedirected first,
  // then attaches once a run; a test that starts the console again on the same host
  // attaches again. The sink stays valid for as long as the host may call it, a call
  // still under way included.
  virtual void Attach(KeyboardSink* sink) = 0;

  // Game thread, never blocks. Shows an indexed frame of width x height colour
  // numbers (0 to 15). Only rows first_row to end_row - 1 changed since the last
  // Present of a frame of this size; a frame of another size counts as wholly changed.
  // The host copies what changed; it is shown at the display's next refresh.
  virtual void Present(const uint8_t* pixels, int width, int height, int first_row,
                       int end_row) = 0;
  // Game thread, never blocks. The same screen as text, given right after each Present
  // (and for the same change). Hosts that show pixels ignore it.
  virtual void PresentText(const TextScreen& /*screen*/) {}
  // Game thread, never blocks. The console has left its screen modes: give the
  // display back as it was found. Every frame presented before this call reaches the
  // screen first. A later Present takes the display again.
  virtual void ReleaseDisplay() = 0;

  // Any thread, never blocks. A monotonic clock in nanoseconds.
  virtual uint64_t MonotonicNanos() = 0;
  // Game thread, never blocks. The local time of day.
  virtual TimeOfDay LocalTime() = 0;

  // Game thread, blocks. Sleeps until the monotonic clock reaches deadline_ns
  // (kNoDeadline: no deadline), until Wake() is called, or, when watch_input is
  // set, until redirected standard input has bytes or has ended. A Wake() made
  // before the call makes it return at once. It may return early; callers check.
  virtual void WaitUntil(uint64_t deadline_ns, bool watch_input) = 0;
  // Any thread, never blocks. Ends the game thread's current or next WaitUntil.
  virtual void Wake() = 0;

  // Any thread, never blocks. A short tone; silent where there is no audio device.
  virtual void Beep() = 0;

  // Any thread, never blocks. Standard input counts as redirected when it is a
  // pipe, a socket or a regular file; standard output likewise.
  virtual bool InputRedirected() = 0;
  virtual bool OutputRedirected() = 0;
  // Game thread, never blocks. Reads up to n bytes of redirected standard input:
  // the count read, 0 at the end of input, -1 when nothing is there yet.
  virtual long ReadInput(uint8_t* buffer, size_t n) = 0;
  // Game thread. Writes UTF-8 text to redirected standard output; a failed write
  // (closed pipe, full disk) is dropped and never ends the game.
  virtual void WriteOutput(std::string_view utf8) = 0;

  // Game thread, never blocks. The console's printed text, the same UTF-8 lines that
  // redirected output receives, given whether or not output is redirected, each line
  // without its line end, for a transcript a screen reader reads. `open` marks a line
  // not yet ended: the prompt a line entry stands on, given when the entry starts
  // reading keys, or a message that waits for a key, given before the wait; the whole
  // line follows when it ends. Hosts without one ignore it.
  virtual void TranscriptLine(std::string_view utf8, bool open) = 0;
  // Game thread, never blocks. A line entry started (true) or stopped (false) reading
  // typed keys, so a host whose keyboard comes and goes (a touch screen's) can offer
  // it, with digits for a number (`number`: an answer) or letters otherwise (a name);
  // the stop comes before the run's end or a break's report. Others ignore it.
  virtual void LineEntryActive(bool active, bool number) = 0;

  // Keyboard thread, never blocks. A cursor-block arrow went down while the arrow keys
  // are trapped and the player has not chosen that the cursor arrows steer: a host may
  // point the player to the keypad and to that choice.
  virtual void CursorArrowsIgnored() {}

  // Any thread, never blocks. Whether the last picture stays on show after the run by
  // the host's own doing (the browser page keeps its canvas). If not, the console holds
  // the picture of the game's normal end a little before giving the display back, when
  // input and output are both the console.
  virtual bool KeepsLastPicture() { return false; }

  // Game thread, never blocks. The game paused at the pause key (true) or went on
  // (false), so a host can say so.
  virtual void PauseChanged(bool /*paused*/) {}
  // Game thread, never blocks. The game waits for any key (true: the briefing's "Press
  // any key to continue", "Hit any key to return to system", the held ending) or has
  // stopped waiting (false), so a host whose pointer can stand for that key may let it.
  virtual void AnyKeyWaited(bool /*waiting*/) {}
  // Game thread, never blocks. The game trapped the keypad's arrow keys: the bonus game
  // runs from now until the run's end.
  virtual void ArrowKeysTrapped() {}

  // Game thread, never blocks. A step of the bonus game begins its delay: the head has
  // moved (or not) and its pixel is not lit yet. `pixels` is the frame as it stands
  // (width x height colour numbers), valid during the call only. A host that guides the
  // player by ear reads what lies ahead there; others ignore it.
  virtual void TrailStep(const TrailHead& /*head*/, const uint8_t* /*pixels*/, int /*width*/,
                         int /*height*/) {}
  // Game thread, never blocks. The bonus game is over (the crash, a break, a quit): no
  // more steps come this run.
  virtual void TrailEnded() {}
};

}  // namespace quorvane::host
