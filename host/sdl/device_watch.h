// The system's own notice that input devices came or went, so that the event loop looks
// for game controllers then and only then: nothing wakes while nothing is plugged in or
// pulled out. One file per kind of system: device_watch_linux.cpp takes udev's notices
// (and the kernel's changes to /dev/input where no udev runs), device_watch_win32.cpp
// the window system's device arrivals and removals.
#pragma once

#include <functional>
#include <memory>

namespace quorvane::host::platform {

class DeviceWatch {
 public:
  DeviceWatch();
  ~DeviceWatch();  // stops watching
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;

  // Starts watching: `changed` runs on the watcher's own thread at each notice, and
  // must not block. False when the system gives no notices to watch.
  bool Start(std::function<void()> changed);
  void Stop();

 private:
  struct Watcher;
  std::unique_ptr<Watcher> watcher_;
};

}  // namespace quorvane::host::platform
