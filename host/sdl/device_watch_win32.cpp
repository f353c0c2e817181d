// Windows: the window system's notices of device interfaces arriving and removed, sent
// to a message-only window of the watcher's own thread, which sleeps in GetMessage
// between them.
#include <windows.h>
// After windows.h.
#include <dbt.h>

#include <system_error>
#include <thread>

#include "host/sdl/device_watch.h"

namespace quorvane::host::platform {

// Turns device arrivals and removals into calls of one callback on a dedicated thread. Start hands
// the callback to a Watcher, whose thread makes its window, registers for notices and reports
// through an event whether that worked; only a working Watcher is kept. Stop ends the message loop
// and joins the thread before the Watcher is freed.
struct DeviceWatch::Watcher {
  std::function<void()> changed;
  std::thread thread;
  HANDLE ready = nullptr;  // set once the window is there, or could not be
  HWND window = nullptr;
  bool ok = false;

  ~Watcher() {
    if (ready) CloseHandle(ready);
  }

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DEVICECHANGE &&
        (wparam == DBT_DEVICEARRIVAL || wparam == DBT_DEVICEREMOVECOMPLETE)) {
      auto* self = reinterpret_cast<Watcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      // Null for messages sent while the window is still being created, before Run stores the
      // pointer.
      if (self) self->changed();
      return TRUE;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  void Run() {
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = Proc;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.lpszClassName = L"QuorvaneDeviceWatch";
    // The result is not checked: on a later Start the class is still registered, and the window
    // can be made from it.
    RegisterClassExW(&kind);
    window = CreateWindowExW(0, kind.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             kind.hInstance, nullptr);
    HDEVNOTIFY notify = nullptr;
    if (window) {
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      DEV_BROADCAST_DEVICEINTERFACE_W filter{};
      filter.dbcc_size = sizeof filter;
      filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
      // With all interface classes asked for, the filter's class GUID is ignored, so devices other
      // than controllers also cause a call.
      notify = RegisterDeviceNotificationW(
          window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
    }
    ok = notify != nullptr;
    SetEvent(ready);
    if (ok) {
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
      UnregisterDeviceNotification(notify);
    }
    // Done here because only the thread that created a window can destroy it.
    if (window) DestroyWindow(window);
  }
};

DeviceWatch::DeviceWatch() = default;

DeviceWatch::~DeviceWatch() {
  Stop();
}

bool DeviceWatch::Start(std::function<void()> changed) {
  if (watcher_) return true;
  auto watcher = std::make_unique<Watcher>();
  watcher->changed = std::move(changed);
  watcher->ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!watcher->ready) return false;
  try {
    Watcher* w = watcher.get();
    watcher->thread = std::thread([w] { w->Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  // Until this returns, ok and window may still be being written by the new thread.
  WaitForSingleObject(watcher->ready, INFINITE);
  if (!watcher->ok) {
    // Run skips its loop when not ok, so this ends soon; destroying a joinable std::thread would
    // terminate the process.
    watcher->thread.join();
    return false;
  }
  watcher_ = std::move(watcher);
  return true;
}

void DeviceWatch::Stop() {
  if (!watcher_) return;
  // GetMessageW returns 0 for WM_QUIT, which ends Run's loop.
  PostMessageW(watcher_->window, WM_QUIT, 0, 0);
  watcher_->thread.join();
  watcher_.reset();
}

}  // namespace quorvane::host::platform
