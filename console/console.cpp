// The console's core: its state for the run, the keyboard side that the host calls, and
// the game thread's waits on the host.
#include "console/console.h"

#include "console/run_control.h"
#include "console/state.h"
#include "pc/key_codes.h"

namespace quorvane::console {
namespace {

ConsoleCore g_core;
std::atomic<bool> g_cursor_arrows_steer{false};

// The scan codes of the keypad's 8, 4, 6 and 2, in key-number order 11 to 14.
constexpr uint8_t kArrowScans[4] = {pc::scan::kKeypad8, pc::scan::kKeypad4, pc::scan::kKeypad6,
                                    pc::scan::kKeypad2};
// Insert, on the keypad or in the cursor block.
constexpr uint8_t kInsertScan = pc::scan::kKeypad0;

int KeypadArrowSlot(uint8_t scan) {
  for (int i = 0; i < 4; ++i) {
    if (scan == kArrowScans[i]) return i;
  }
  return -1;
}

int ArrowSlotOf(const host::PcKey& key) {
  // The separate cursor block is an ordinary key, unless the player chose otherwise.
  if (key.extended && !g_cursor_arrows_steer.load(std::memory_order_relaxed)) return -1;
  return KeypadArrowSlot(key.scan);
}

}  // namespace

void SetCursorArrowsSteer(bool on) {
  g_cursor_arrows_steer.store(on, std::memory_order_relaxed);
}

bool CursorArrowsSteer() {
  return g_cursor_arrows_steer.load(std::memory_order_relaxed);
}

ConsoleCore& Core() {
  return g_core;
}

void StartConsole(host::Host& host) {
  g_core.Restart(host);
  host.Attach(&g_core);
}

void ConsoleCore::Restart(host::Host& new_host) {
  static_cast<ConsoleState&>(*this) = ConsoleState{};
  host = &new_host;
  input_redirected = new_host.InputRedirected();
  output_redirected = new_host.OutputRedirected();
  // The keyboard side may be storing into these right now: each is reset as one atomic
  // step, and the ring is emptied from its reading end.
  keyboard_host.store(&new_host);
  keys.Clear();
  for (ArrowSlot& slot : slots) {
    slot.enabled.store(false);
    slot.press_waiting.store(false);
    slot.handler = nullptr;
    slot.pending = slot.suspended = slot.queued = false;
  }
  break_request.store(false);
  pause_word.store(0);
  quit.store(false);
  run_ending.store(false);
  detail::g_press_signal.store(false);
  detail::g_dispatch_count = 0;
  for (std::atomic<uint64_t>& word : held_keys) word.store(0);
}

bool KeyRing::Push(TypedKey key) {
  const uint32_t tail = tail_.load(std::memory_order_relaxed);
  if (tail - head_.load(std::memory_order_acquire) >= kKeyBufferSize) return false;
  slots_[tail & (kKeyBufferSize - 1)] = key;
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

bool KeyRing::Pop(TypedKey& key) {
  const uint32_t head = head_.load(std::memory_order_relaxed);
  if (head == tail_.load(std::memory_order_acquire)) return false;
  key = slots_[head & (kKeyBufferSize - 1)];
  head_.store(head + 1, std::memory_order_release);
  return true;
}

bool KeyRing::Empty() const {
  return head_.load(std::memory_order_relaxed) == tail_.load(std::memory_order_acquire);
}

void KeyRing::Clear() {
  TypedKey key;
  while (Pop(key)) {
  }
}

void ConsoleCore::OnKey(const host::PcKey& key) {
  using Kind = host::PcKey::Kind;
  host::Host* const waker = keyboard_host.load();
  const int arrow = ArrowSlotOf(key);
  const bool enabled_arrow = arrow >= 0 && slots[arrow].enabled.load(std::memory_order_acquire);
  const bool paused_now = PausedIn(pause_word.load());
  auto record = [](std::atomic<bool>& flag) {
    flag.store(true);
    detail::g_press_signal.store(true);
  };
  auto switch_pause = [this] {
    pause_word.fetch_add(kPauseSwitch);
    detail::g_press_signal.store(true);
  };

  // A key-down is fresh unless the key was down already: a held key repeats.
  bool fresh = true;
  if (key.scan != 0) {
    const unsigned id = key.scan + (key.extended ? 256u : 0u);
    const uint64_t bit = uint64_t{1} << (id % 64);
    std::atomic<uint64_t>& word = held_keys[id / 64];
    if (key.down) {
      fresh = (word.fetch_or(bit) & bit) == 0;
    } else {
      word.fetch_and(~bit);
    }
  }

  if (!key.down) {
    // While paused, an enabled arrow's release counts as a press.
    if (enabled_arrow && paused_now) {
      record(slots[arrow].press_waiting);
      waker->Wake();
    }
    return;
  }

  key_downs.fetch_add(1, std::memory_order_release);
  if (fresh && key.kind != Kind::kModifier) fresh_key_downs.fetch_add(1);
  if (key.extended && arrow < 0 && key.kind == Kind::kOrdinary && !run_ending.load()) {
    // A cursor arrow the player may have meant to steer with.
    const int slot = KeypadArrowSlot(key.scan);
    if (slot >= 0 && slots[slot].enabled.load(std::memory_order_acquire)) {
      waker->CursorArrowsIgnored();
    }
  }
  switch (key.kind) {
    case Kind::kBreak:
      if (paused_now) {
        switch_pause();
      } else {
        record(break_request);
      }
      break;
    case Kind::kPause:
      switch_pause();
      break;
    case Kind::kModifier:
      break;
    case Kind::kOrdinary:
      if (enabled_arrow) {
        record(slots[arrow].press_waiting);
      } else if (paused_now && !(key.character == 0 && key.scan == kInsertScan)) {
        switch_pause();  // the key that ends the pause is swallowed
      } else if (key.character != 0 || key.keycode != 0) {
        if (!keys.Push({key.character, key.keycode})) waker->Beep();
      }
      break;
  }
  waker->Wake();
}

void ConsoleCore::OnQuit() {
  host::Host* const waker = keyboard_host.load();
  quit.store(true);
  detail::g_press_signal.store(true);
  waker->Wake();
}

uint64_t Now() {
  return Core().host->MonotonicNanos();
}

void PresentIfDirty() {
  ConsoleCore& c = Core();
  if (c.end_changed <= c.first_changed || c.mode == ScreenMode::kNone) return;
  c.host->Present(c.pixels.data(), c.width, c.height, c.first_changed, c.end_changed);
  c.first_changed = c.end_changed = 0;
  host::TextScreen text;
  text.columns = c.columns;
  text.rows = c.rows;
  text.characters = c.grid.data();
  text.colours = c.grid_colour.data();
  text.graphics = c.grid_graphics.data();
  text.cursor_row = c.entry_cursor_row;
  text.cursor_column = c.entry_cursor_column;
  text.cursor_insert = c.entry_cursor_insert;
  c.host->PresentText(text);
}

void HostWait(uint64_t deadline_ns, bool watch_input) {
  ConsoleCore& c = Core();
  PresentIfDirty();
  if (c.quit.load()) EndForQuit();
  c.host->WaitUntil(deadline_ns, watch_input);
  if (c.quit.load()) EndForQuit();
}

}  // namespace quorvane::console
