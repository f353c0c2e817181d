// Game controllers through SDL's game controller API, mapped to keys by the controller
// map every host shares (host/controller_map.h). Nothing comes while the window does not
// have the focus.
//
// Hot-plugging costs nothing while nothing is plugged in or pulled out: SDL announces a
// controller it finds (SDL_JOYDEVICEADDED, which wakes the event loop), and it looks for
// them only when the system says a device came or went (the DeviceWatch's notice). A
// controller that is there is read by the event loop at its own pace rather than through
// SDL's events: with those enabled SDL would pump its events every millisecond, which
// would keep the event loop from ever sleeping.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "host/controller_map.h"
#include "host/host.h"

namespace quorvane::host {

class ControllerInput {
 public:
  using Emit = std::function<void(const PcKey&)>;
  explicit ControllerInput(Emit emit) : map_(std::move(emit)) {}
  ~ControllerInput();
  ControllerInput(const ControllerInput&) = delete;
  ControllerInput& operator=(const ControllerInput&) = delete;

  // Main thread, once SDL's video is up. Without the subsystem no controller is seen.
  void Open();
  // Main thread: every SDL event; controllers announced and the window's focus count.
  void Handle(const SDL_Event& event);
  // Any thread, never blocks: the system says a device came or went. The host then
  // wakes the event loop, whose next Poll looks for controllers.
  void DevicesChanged() { devices_changed_.store(true, std::memory_order_release); }
  // Main thread: nanoseconds until the event loop should call Poll, -1 for never. A
  // controller is read 100 times a second; with none there is nothing to do until an
  // event or a notice comes, but for the looks that follow a notice.
  int64_t PollDueIn(uint64_t now_ns) const;
  // Main thread: reads the controllers, or looks for them, when it is time, and sends
  // what changed.
  void Poll(uint64_t now_ns);
  // Any thread, never blocks: whether a line entry reads keys now.
  void LineEntryActive(bool active) { map_.LineEntryActive(active); }

  static constexpr uint64_t kReadEveryNanos = 10'000'000;
  // After the system's notice the system's own parts may take a moment to show the
  // device (SDL's Windows backend waits 300 ms and 2 s after one): looked for at once,
  // then once more after each of these.
  static constexpr uint64_t kLookAgainNanos[2] = {400'000'000, 2'100'000'000};

 private:
  struct Pad {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
  };
  void LookForPads();
  PadReading Read(const Pad& pad) const;

  ControllerMap map_;
  bool opened_ = false;
  bool focused_ = false;
  bool look_ = false;  // an announcement came: look for controllers at the next Poll
  uint64_t next_read_ns_ = 0;
  std::array<uint64_t, 2> look_again_ns_{};  // 0: none due
  std::atomic<bool> devices_changed_{false};
  std::vector<Pad> pads_;
};

}  // namespace quorvane::host
