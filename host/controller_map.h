// A game controller as the game takes it, the same on every host: its directional pad
// or left stick is the keypad's 8, 4, 6 and 2 with Num Lock off, as the on-screen keypad
// is; the south button (A, Cross) is Enter while a line entry reads keys and elsewhere a
// key that types nothing; Start is the pause key, held for as long as Start is. Each host
// reads its pads into a PadReading; the map sends the presses and releases of what
// changed over all of them. Pure: no controller library in here.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "host/host.h"

namespace quorvane::host {

// A controller's buttons in the standard layout, as bits of PadReading::buttons.
enum PadButton : uint32_t {
  kPadSouth = 1u << 0,
  kPadStart = 1u << 1,
  kPadUp = 1u << 2,
  kPadDown = 1u << 3,
  kPadLeft = 1u << 4,
  kPadRight = 1u << 5,
};

// One look at a controller.
struct PadReading {
  uint32_t buttons = 0;  // PadButton bits
  int x = 0;             // the left stick, -32768 to 32767: right is positive
  int y = 0;             // down is positive
};

// What the game is sent, as bits of ControllerMap::held(): the four directions in the
// keypad's order 8, 4, 6 and 2, then the south button and Start.
enum PadControl : uint32_t {
  kHeldUp = 1u << 0,
  kHeldLeft = 1u << 1,
  kHeldRight = 1u << 2,
  kHeldDown = 1u << 3,
  kHeldSouth = 1u << 4,
  kHeldStart = 1u << 5,
};
inline constexpr int kPadControls = 6;

class ControllerMap {
 public:
  using Emit = std::function<void(const PcKey&)>;
  explicit ControllerMap(Emit emit) : emit_(std::move(emit)) {}

  // How far the left stick goes from its centre before it counts as a direction, and
  // how far back it must come to let go again: a stick resting near either does not
  // flicker.
  static constexpr int kStickPress = 16000;
  static constexpr int kStickRelease = 12000;

  // The host's thread for its pads: the pad named `pad` (any number, for as long as it
  // is there) reads as given.
  void Read(int pad, const PadReading& reading);
  // The pad is gone: what it held is let go.
  void Remove(int pad);
  // Everything held is let go (the focus went elsewhere); the next reading of a control
  // still held presses it again.
  void ReleaseAll();
  // The controls held over every pad, PadControl bits.
  uint32_t held() const { return held_; }
  // Any thread, never blocks: whether a line entry reads keys now.
  void LineEntryActive(bool active) { line_entry_.store(active, std::memory_order_relaxed); }

 private:
  struct Pad {
    int id = 0;
    uint32_t held = 0;   // PadControl bits
    uint32_t stick = 0;  // the directions the stick holds, PadControl bits
  };
  void Update();
  void Send(int control, bool down);

  Emit emit_;
  std::vector<Pad> pads_;
  uint32_t held_ = 0;
  bool south_is_enter_ = false;  // as it was when the south button went down
  std::atomic<bool> line_entry_{false};
};

}  // namespace quorvane::host
