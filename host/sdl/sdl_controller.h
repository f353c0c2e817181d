// Game controllers through SDL's game controller API: hot-plugged, their directional pad
// and left stick as the keypad's 8, 4, 6 and 2 (Num Lock off), the south button (A,
// Cross) as Enter while a line entry reads keys and elsewhere a key that types nothing,
// Start as the pause key. Nothing comes while the window does not have the focus.
//
// The controllers are read by the host's event loop at its own pace rather than
// through SDL's events: while a joystick is there SDL would pump its events every
// millisecond, which would keep the event loop from ever sleeping.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "host/host.h"

namespace quorvane::host {

class ControllerInput {
 public:
  using Emit = std::function<void(const PcKey&)>;
  explicit ControllerInput(Emit emit) : emit_(std::move(emit)) {}
  ~ControllerInput();
  ControllerInput(const ControllerInput&) = delete;
  ControllerInput& operator=(const ControllerInput&) = delete;

  // Main thread, once SDL's video is up. Without the subsystem no controller is seen.
  void Open();
  // Main thread: every SDL event; the window's focus counts.
  void Handle(const SDL_Event& event);
  // Main thread: nanoseconds until the event loop should call Poll, -1 for never. A
  // controller is read 100 times a second; with none, one plugged in is looked for once
  // a second.
  int64_t PollDueIn(uint64_t now_ns) const;
  // Main thread: reads the controllers when it is time, and sends what changed.
  void Poll(uint64_t now_ns);
  // Any thread, never blocks: whether a line entry reads keys now.
  void LineEntryActive(bool active) { line_entry_.store(active, std::memory_order_relaxed); }

  static constexpr uint64_t kReadEveryNanos = 10'000'000;
  static constexpr uint64_t kLookEveryNanos = 1'000'000'000;
  // How far the left stick goes from its centre before it counts as a direction, and
  // how far back it must come to let go again, of 32767.
  static constexpr int kStickPress = 16000;
  static constexpr int kStickRelease = 12000;

 private:
  // The four directions in the keypad's order 8, 4, 6, 2; then the south button and Start.
  enum Control { kUp, kLeft, kRight, kDown, kSouth, kStart, kControls };
  struct Pad {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
    std::array<bool, kControls> held{};
    std::array<bool, 4> stick{};  // the left stick's part of the four directions
  };
  void LookForPads();
  void Read(Pad& pad);
  // Sends the keys whose control changed, held on any pad.
  void Update();
  void Send(Control control, bool down);

  Emit emit_;
  bool opened_ = false;
  bool focused_ = false;
  uint64_t next_poll_ns_ = 0;
  std::vector<Pad> pads_;
  std::array<bool, kControls> held_{};
  bool south_is_enter_ = false;  // as it was when the south button went down
  std::atomic<bool> line_entry_{false};
};

}  // namespace quorvane::host
