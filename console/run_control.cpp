#include "console/run_control.h"

#include <functional>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/state.h"

namespace quorvane::console {
namespace {

// The run-control messages are the console's own plain output, not the game's text.
constexpr int kMessageColour = 7;
// The short moment before "Hit any key" listens, so a key still bouncing is not taken.
constexpr uint64_t kSettleNanos = 250'000'000;

constexpr const char* kModuleName = "QUORVANE";

void WriteMessage(std::string_view text) {
  ConsoleCore& c = Core();
  c.colour = kMessageColour;
  PrintPlain(text);
}

[[noreturn]] void GiveBackAndEnd(bool quit) {
  SetAnyKeyWaited(false);
  TellTrailEnded();
  EndEntryInProgress();
  FlushOutputLine();
  SetScreenMode(ScreenMode::kNone);
  throw ProgramEnded{quit};
}

// Takes the presses of the trapped keypad arrows: they are keys like any other here.
bool TakeArrowPresses(ConsoleCore& c) {
  bool pressed = false;
  for (ArrowSlot& slot : c.slots) pressed = slot.press_waiting.exchange(false) || pressed;
  return pressed;
}

// The game's last picture is its one result: it stays long enough to be seen.
constexpr uint64_t kLastPictureSeenNanos = 1'000'000'000;
constexpr uint64_t kLastPictureHeldNanos = 5'000'000'000;

void HoldLastPicture() {
  ConsoleCore& c = Core();
  if (c.input_redirected || c.output_redirected || c.host->KeepsLastPicture()) return;
  const uint64_t start = Now();
  const uint64_t seen = start + kLastPictureSeenNanos, limit = start + kLastPictureHeldNanos;
  c.break_request.store(false);
  uint64_t fresh = c.fresh_key_downs.load();
  for (;;) {
    if (c.break_request.exchange(false)) return;
    const uint64_t now = Now();
    if (now >= limit) return;
    if (now < seen) {
      fresh = c.fresh_key_downs.load();  // keys of the first second do not count
    } else if (c.fresh_key_downs.load() != fresh) {
      return;
    } else {
      SetAnyKeyWaited(true);
    }
    HostWait(now < seen ? seen : limit, false);
  }
}

void WaitForAnyKey() {
  ConsoleCore& c = Core();
  const uint64_t settle = Now() + kSettleNanos;
  while (Now() < settle) HostWait(settle, false);
  c.keys.Clear();
  c.break_request.store(false);
  c.pause_word.fetch_and(1);  // a pause key from now on ends the wait
  TakeArrowPresses(c);
  SetAnyKeyWaited(true);
  while (c.keys.Empty() && !c.break_request.load() && c.pause_word.load() <= 1 &&
         !TakeArrowPresses(c)) {
    HostWait(host::kNoDeadline, false);
  }
  SetAnyKeyWaited(false);
}

}  // namespace

void BreakCheck() {
  ConsoleCore& c = Core();
  for (;;) {
    if (detail::g_press_signal.load(std::memory_order_relaxed) && Collect()) {
      c.break_request.store(false);
      SetPaused(false);
      AbortProgram(kBreakMessage);
    }
    if (!c.paused) return;
    HostWait(host::kNoDeadline, false);
  }
}

void EndProgram() {
  Core().run_ending.store(true);
  HoldLastPicture();
  GiveBackAndEnd(false);
}

void EndForQuit() {
  GiveBackAndEnd(true);
}

void EndEntryInProgress() {
  ConsoleCore& c = Core();
  if (!c.end_entry) return;  // no entry is waiting, so none is active either
  const std::function<void()> end_entry = std::move(c.end_entry);
  c.end_entry = nullptr;
  end_entry();
  SetLineEntryActive(false);
}

void AbortProgram(std::string_view message) {
  ConsoleCore& c = Core();
  c.run_ending.store(true);
  TellTrailEnded();  // the message and its key wait are not the bonus game's
  EndEntryInProgress();
  if (message == kBreakMessage) {
    c.keys.Clear();
    WriteMessage(message);
  } else {
    EndLine();
    WriteMessage(message);
    EndLine();
  }
  if (!c.input_redirected && !c.output_redirected) {
    EndLine();
    WriteMessage("Hit any key to return to system");
    TranscribeOpenLine();  // read before the key, not after it
    WaitForAnyKey();
    EndLine();
  }
  GiveBackAndEnd(false);
}

void Fatal(FatalError error) {
  std::string report;
  const char* address = "";
  switch (error) {
    case FatalError::kIllegalFunctionCall:
      report = "Illegal function call";
      address = "1A2F:0046";
      break;
    case FatalError::kInputPastEnd:
      report = "Input past end of file";
      address = "1A2F:0112";
      break;
  }
  // The game has no numbered statement before any place a fatal error can arise.
  report += " in No line number in module ";
  report += kModuleName;
  report += " at address ";
  report += address;
  AbortProgram(report);
}

}  // namespace quorvane::console
