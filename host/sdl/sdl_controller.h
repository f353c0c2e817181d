// Game controllers through SDL's game controller API: hot-plugged, their directional pad
// and left stick as the keypad's 8, 4, 6 and 2 (Num Lock off), the south button (A,
// Cross) as Enter while a line entry reads keys and elsewhere a key that types nothing,
// Start as the pause key. Nothing comes while the window does not have the focus.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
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
  // Main thread: every SDL event; those of controllers and of the window's focus count.
  void Handle(const SDL_Event& event);
  // Main thread: in how many nanoseconds the event loop should look for a controller
  // plugged in, -1 for not at all. SDL looks only when its events are pumped, and while
  // a controller is there it pumps them itself every millisecond; with none, nothing
  // pumps while the game waits with nothing moving, so once a second is enough.
  int64_t LookForNewIn() const { return opened_ && pads_.empty() ? kLookForPadsNanos : -1; }
  static constexpr int64_t kLookForPadsNanos = 1'000'000'000;

  // Any thread, never blocks: whether a line entry reads keys now.
  void LineEntryActive(bool active) { line_entry_.store(active, std::memory_order_relaxed); }

  // How far the left stick goes from its centre before it counts as a direction, and
  // how far back it must come to let go again, of 32767.
  static constexpr int kStickPress = 16000;
  static constexpr int kStickRelease = 12000;

 private:
  // The four directions in the keypad's order 8, 4, 6, 2.
  enum Direction { kUp, kLeft, kRight, kDown, kDirections };
  struct Pad {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
    std::array<bool, kDirections> dpad{};
    std::array<bool, kDirections> stick{};
  };
  Pad* Find(SDL_JoystickID id);
  void Add(int device_index);
  void Remove(SDL_JoystickID id);
  void Button(Pad& pad, Uint8 button, bool down);
  void Axis(Pad& pad, Uint8 axis, int value);
  // Sends the keypad keys whose direction changed, held by any pad.
  void Update();
  // Lets go of everything held, as the focus goes.
  void ReleaseAll();
  void Press(const PcKey& key, bool down);

  Emit emit_;
  bool opened_ = false;
  bool focused_ = false;
  std::vector<Pad> pads_;
  std::array<bool, kDirections> held_{};
  bool south_was_enter_ = false;
  bool south_held_ = false;
  bool start_held_ = false;
  std::atomic<bool> line_entry_{false};
};

}  // namespace quorvane::host
