#include "console/events.h"

#include <cmath>

#include "console/run_control.h"
#include "console/state.h"

namespace quorvane::console {
namespace detail {
std::atomic<bool> g_press_signal{false};
int g_dispatch_count = 0;
}  // namespace detail

namespace {

// A coordinate as a whole pixel coordinate: nearest, a half to the even neighbour.
// Far-off values become a coordinate that is off every screen.
int PixelCoordinate(float v) {
  if (!(std::fabs(v) < 1e6f)) return -1000000;
  return static_cast<int>(std::nearbyint(v));
}

void Plot(ConsoleCore& c, int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= c.width || y >= c.height) return;
  c.pixels[static_cast<size_t>(y) * c.width + x] = static_cast<uint8_t>(colour);
  c.grid_graphics[static_cast<size_t>(y / c.cell_height) * c.columns + x / 8] = 1;
  c.MarkChanged(y, y + 1);
}

ArrowSlot& SlotOf(int key_number) {
  if (key_number < kArrowUp || key_number > kArrowDown) Fatal(FatalError::kIllegalFunctionCall);
  return Core().slots[key_number - kArrowUp];
}

void Enqueue(ConsoleCore& c, int slot) {
  c.dispatch_queue[(c.dispatch_head + detail::g_dispatch_count) % 4] = slot;
  ++detail::g_dispatch_count;
  c.slots[slot].queued = true;
}

// A collected press: a slot that is already pending absorbs it.
void RecordPress(ConsoleCore& c, int slot) {
  ArrowSlot& s = c.slots[slot];
  if (!s.enabled.load(std::memory_order_relaxed) || s.pending) return;
  s.pending = true;
  if (!s.suspended && s.handler != nullptr) Enqueue(c, slot);
}

}  // namespace

void SetPixel(float x, float y, int colour) {
  ConsoleCore& c = Core();
  if (colour < 0 || colour > 15) Fatal(FatalError::kIllegalFunctionCall);
  Plot(c, PixelCoordinate(x), PixelCoordinate(y), colour);
}

int ReadPixel(float x, float y) {
  const ConsoleCore& c = Core();
  const int px = PixelCoordinate(x);
  const int py = PixelCoordinate(y);
  if (px < 0 || py < 0 || px >= c.width || py >= c.height) return -1;
  return c.pixels[static_cast<size_t>(py) * c.width + px];
}

void DrawCircle(float x, float y, float radius, int colour) {
  ConsoleCore& c = Core();
  if (radius < 0 || colour < 0 || colour > 15) Fatal(FatalError::kIllegalFunctionCall);
  const int cx = PixelCoordinate(x);
  const int cy = PixelCoordinate(y);
  const int r = PixelCoordinate(radius);
  if (r < 0) return;  // too large to be anywhere on the screen
  int a = 0, b = r, d = 1 - r;
  for (;;) {
    Plot(c, cx + a, cy + b, colour);
    Plot(c, cx - a, cy + b, colour);
    Plot(c, cx + a, cy - b, colour);
    Plot(c, cx - a, cy - b, colour);
    Plot(c, cx + b, cy + a, colour);
    Plot(c, cx - b, cy + a, colour);
    Plot(c, cx + b, cy - a, colour);
    Plot(c, cx - b, cy - a, colour);
    if (a >= b) break;
    if (d < 0) {
      d += 2 * a + 3;
    } else {
      d += 2 * (a - b) + 5;
      --b;
    }
    ++a;
  }
}

void TellTrailHead(float x, float y, char heading, const TrailField& field) {
  ConsoleCore& c = Core();
  c.trail_told = true;
  const host::TrailHead head{
      PixelCoordinate(x),           PixelCoordinate(y),         heading,
      PixelCoordinate(field.left),  PixelCoordinate(field.top), PixelCoordinate(field.right),
      PixelCoordinate(field.bottom)};
  c.host->TrailStep(head, c.pixels.data(), c.width, c.height);
}

void TellTrailEnded() {
  ConsoleCore& c = Core();
  if (!c.trail_told) return;
  c.trail_told = false;
  c.host->TrailEnded();
}

void EnableArrowKey(int key_number) {
  ConsoleCore& c = Core();
  bool any = false;
  for (const ArrowSlot& s : c.slots) any = any || s.enabled.load(std::memory_order_relaxed);
  SlotOf(key_number).enabled.store(true, std::memory_order_release);
  if (!any) c.host->ArrowKeysTrapped();
}

void OnArrowKey(int key_number, ArrowHandler handler) {
  ConsoleCore& c = Core();
  ArrowSlot& s = SlotOf(key_number);
  s.handler = handler;
  if (s.enabled.load(std::memory_order_relaxed) && s.pending && !s.suspended && !s.queued &&
      handler != nullptr) {
    Enqueue(c, key_number - kArrowUp);
  }
}

namespace {

// The game takes the pause as the keyboard side now sees it.
void TakePaused(bool paused) {
  ConsoleCore& c = Core();
  if (c.paused == paused) return;
  c.paused = paused;
  c.host->PauseChanged(paused);
}

}  // namespace

void SetPaused(bool paused) {
  Core().pause_word.store(paused ? 1 : 0);  // switches asked for before this one are dropped
  TakePaused(paused);
}

void SetAnyKeyWaited(bool waiting) {
  ConsoleCore& c = Core();
  if (c.any_key_waited == waiting) return;
  c.any_key_waited = waiting;
  c.host->AnyKeyWaited(waiting);
}

bool Collect() {
  ConsoleCore& c = Core();
  if (!detail::g_press_signal.exchange(false, std::memory_order_acq_rel)) return false;
  if (c.quit.load()) EndForQuit();
  // The switches asked for, taken in one step with the state they lead to.
  uint32_t word = c.pause_word.load();
  while (word > 1 && !c.pause_word.compare_exchange_weak(word, ConsoleCore::PausedIn(word))) {
  }
  if (word > 1) TakePaused(ConsoleCore::PausedIn(word));
  for (int slot = 0; slot < 4; ++slot) {
    if (c.slots[slot].press_waiting.exchange(false)) RecordPress(c, slot);
  }
  return c.break_request.load();
}

namespace detail {

void CollectAndDispatch() {
  ConsoleCore& c = Core();
  // A break lifts a pause here and waits for the next BreakCheck, which ends the run.
  auto collect = [] {
    if (Collect()) {
      SetPaused(false);
      g_press_signal.store(true);
    }
  };
  collect();
  while (c.paused) {
    HostWait(host::kNoDeadline, false);
    collect();
  }
  if (g_dispatch_count == 0) return;

  const int slot = c.dispatch_queue[c.dispatch_head];
  c.dispatch_head = (c.dispatch_head + 1) % 4;
  --g_dispatch_count;
  ArrowSlot& s = c.slots[slot];
  s.queued = false;
  s.pending = false;
  s.suspended = true;
  s.handler();
  s.suspended = false;
  if (s.pending) Enqueue(c, slot);
}

}  // namespace detail

StepPacer::StepPacer(double steps_per_second, int counts_per_step)
    : step_ns_(static_cast<uint64_t>(1e9 / steps_per_second)),
      last_count_(static_cast<float>(counts_per_step < 1 ? 1 : counts_per_step)) {}

void StepPacer::WaitForDeadline() {
  ConsoleCore& c = Core();
  // A step follows the last one's schedule; after a hold-up of more than a step (a
  // pause, a slow machine) the schedule starts afresh rather than rushing to catch up.
  const uint64_t now = Now();
  if (!started_ || now > deadline_ + step_ns_) deadline_ = now;
  deadline_ += step_ns_;
  started_ = true;
  while (Now() < deadline_) {
    HostWait(deadline_, false);
    if (!detail::g_press_signal.load(std::memory_order_relaxed)) continue;
    // A key woke the wait: taken here, as at the count it came in.
    detail::CollectAndDispatch();
    if (c.break_request.load()) return;  // the next BreakCheck ends the run
  }
}

}  // namespace quorvane::console
