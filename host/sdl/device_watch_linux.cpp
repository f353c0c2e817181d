// Linux: udev's notices of devices added, changed or removed (the multicast group its
// daemon sends to once a device node is ready, the same one SDL's own udev monitor
// reads), and inotify on /dev/input for systems without udev (a container), where SDL
// reads that directory itself. The watcher's thread sleeps in poll() between notices.
#include <errno.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include "host/sdl/device_watch.h"

namespace quorvane::host::platform {
namespace {

// udev's daemon sends to group 2 of the kernel's uevent family (the kernel itself to
// group 1, before the node's permissions are set).
constexpr unsigned kUdevGroup = 2;

int OpenUdevNotices() {
  const int fd =
      socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
  if (fd < 0) return -1;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = kUdevGroup;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int OpenInputDirectoryNotices() {
  const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return -1;
  if (inotify_add_watch(fd, "/dev/input",
                        IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether one of udev's messages is about an input device: its properties are
// NUL-ended KEY=value strings.
bool AboutInput(std::string_view message) {
  constexpr std::string_view kInput("SUBSYSTEM=input\0", 16);
  return std::search(message.begin(), message.end(), kInput.begin(), kInput.end()) != message.end();
}

}  // namespace

struct DeviceWatch::Watcher {
  int stop = -1;
  int udev = -1;
  int input_directory = -1;
  std::thread thread;

  ~Watcher() {
    for (int fd : {stop, udev, input_directory}) {
      if (fd >= 0) close(fd);
    }
  }

  void Run(const std::function<void()>& changed) {
    pollfd fds[3] = {{stop, POLLIN, 0}, {udev, POLLIN, 0}, {input_directory, POLLIN, 0}};
    for (;;) {
      if (poll(fds, 3, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents) return;
      bool notice = false;
      if (fds[1].revents & POLLIN) {
        alignas(8) char buffer[8192];
        ssize_t n;
        while ((n = recv(udev, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
          notice = notice || AboutInput(std::string_view(buffer, static_cast<size_t>(n)));
        }
      }
      if (fds[2].revents & POLLIN) {
        alignas(inotify_event) char buffer[4096];
        while (read(input_directory, buffer, sizeof buffer) > 0) notice = true;
      }
      // A descriptor that fails is watched no more, rather than waking for ever.
      for (int i = 1; i < 3; ++i) {
        if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) fds[i].fd = -1;
      }
      if (notice) changed();
      if (fds[1].fd < 0 && fds[2].fd < 0) return;
    }
  }
};

DeviceWatch::DeviceWatch() = default;

DeviceWatch::~DeviceWatch() {
  Stop();
}

bool DeviceWatch::Start(std::function<void()> changed) {
  if (watcher_) return true;
  auto watcher = std::make_unique<Watcher>();
  watcher->udev = OpenUdevNotices();
  watcher->input_directory = OpenInputDirectoryNotices();
  watcher->stop = eventfd(0, EFD_CLOEXEC);
  if (watcher->stop < 0 || (watcher->udev < 0 && watcher->input_directory < 0)) return false;
  try {
    Watcher* w = watcher.get();
    watcher->thread = std::thread([w, changed = std::move(changed)] { w->Run(changed); });
  } catch (const std::system_error&) {
    return false;
  }
  watcher_ = std::move(watcher);
  return true;
}

void DeviceWatch::Stop() {
  if (!watcher_) return;
  // An eventfd's counter takes a write unless it is full, which one write never makes it.
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(watcher_->stop, &one, sizeof one);
  watcher_->thread.join();
  watcher_.reset();
}

}  // namespace quorvane::host::platform
