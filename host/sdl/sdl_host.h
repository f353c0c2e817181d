// The desktop host: an SDL window for the screen and keyboard, POSIX for the rest.
#pragma once

#include <cstdint>
#include <functional>

#include "host/host.h"

namespace quorvane::host {

// Runs game(host) on a thread of its own while the calling (main) thread drives the
// window. Returns 0 when the game ends or the player quits (window closed, SIGINT,
// SIGTERM, SIGHUP), 1 when there is no usable display (after one line on stderr) or
// the game failed.
// What the game thread met handing frames over: how often it found the display's lock
// held, and of those, how often the main thread was composing the picture then.
struct PresentLockStats {
  uint64_t takes = 0;
  uint64_t contended = 0;
  uint64_t contended_while_composing = 0;
};

struct SdlOptions {
  // Draw through the 3D renderer even where the window has a surface of its own: the
  // fallback's path, for its tests.
  bool renderer_only = false;
  // The sound guide: the bonus game's way ahead, sides and turns as sound, through a
  // stereo device of its own that also plays the beep.
  bool sound_guide = false;
  // Filled in at the end of the run, for the benches.
  PresentLockStats* present_lock_stats = nullptr;
};
int RunWithSdl(const std::function<void(Host&)>& game, const SdlOptions& options = {});

}  // namespace quorvane::host
