// From a key pressed on the X server to its echo on the screen, measured from outside as
// a player meets it: an XTest key event, then the screen polled until the key's place
// changes. The place is found first by one key and a look at the whole window; each of
// the timed keys is then followed by Backspace, and its place waited back to how it was.
//   key_to_screen WINDOW_NAME [KEYS]   (default 300 keys)
// prints the median, p99 and maximum in µs. XTest is loaded at run time (libXtst.so.6),
// so the bench needs no XTest headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using FakeKeyFn = int (*)(Display*, unsigned int, Bool, unsigned long);
FakeKeyFn g_fake_key = nullptr;

uint64_t Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

Window Find(Display* d, Window w, const char* name) {
  char* title = nullptr;
  if (XFetchName(d, w, &title) && title) {
    const bool same = std::strcmp(title, name) == 0;
    XFree(title);
    if (same) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = Find(d, children[i], name);
  if (children) XFree(children);
  return found;
}

// The pixels of a box of the window, as bytes.
std::vector<char> Grab(Display* d, Window w, int x, int y, int width, int height) {
  XImage* image = XGetImage(d, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<char> bytes(image->data, image->data + image->bytes_per_line * image->height);
  XDestroyImage(image);
  return bytes;
}

void Press(Display* d, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  g_fake_key(d, code, True, 0);
  g_fake_key(d, code, False, 0);
  XFlush(d);
}

double Percentile(std::vector<uint64_t> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))] / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: key_to_screen WINDOW_NAME [KEYS]\n");
    return 2;
  }
  const int keys = argc > 2 ? std::atoi(argv[2]) : 300;
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  if (xtst) g_fake_key = reinterpret_cast<FakeKeyFn>(dlsym(xtst, "XTestFakeKeyEvent"));
  Display* d = XOpenDisplay(nullptr);
  if (!g_fake_key || !d) {
    std::fprintf(stderr, "key_to_screen: no XTest or no display\n");
    return 1;
  }
  Window w = 0;
  for (int i = 0; i < 100 && !(w = Find(d, DefaultRootWindow(d), argv[1])); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!w) {
    std::fprintf(stderr, "key_to_screen: no window named %s\n", argv[1]);
    return 1;
  }
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // The key's place: where the whole window changes for one key.
  const std::vector<char> before = Grab(d, w, 0, 0, a.width, a.height);
  Press(d, XK_a);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<char> after = Grab(d, w, 0, 0, a.width, a.height);
  Press(d, XK_BackSpace);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (before.empty() || before.size() != after.size()) return 1;
  const size_t line = before.size() / static_cast<size_t>(a.height);
  const int bytes = static_cast<int>(line / static_cast<size_t>(a.width));
  int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const size_t at = static_cast<size_t>(y) * line + static_cast<size_t>(x) * bytes;
      if (std::memcmp(&before[at], &after[at], static_cast<size_t>(bytes)) != 0) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
  }
  if (x1 < 0) {
    std::fprintf(stderr, "key_to_screen: the key changed nothing on the screen\n");
    return 1;
  }
  const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
  const std::vector<char> empty = Grab(d, w, x0, y0, bw, bh);

  std::vector<uint64_t> times;
  for (int i = 0; i < keys; ++i) {
    // Apart as a quick typist's keys, more than a display refresh: the program is asleep
    // again, and the game shows a change at once rather than at the next refresh.
    std::this_thread::sleep_for(std::chrono::milliseconds(40 + i % 7));
    const uint64_t start = Now();
    Press(d, XK_a);
    while (Grab(d, w, x0, y0, bw, bh) == empty) {
      if (Now() - start > 2'000'000'000) {
        std::fprintf(stderr, "key_to_screen: key %d never showed\n", i);
        return 1;
      }
    }
    times.push_back(Now() - start);
    Press(d, XK_BackSpace);
    const uint64_t back = Now();
    while (Grab(d, w, x0, y0, bw, bh) != empty) {
      if (Now() - back > 2'000'000'000) {
        std::fprintf(stderr, "key_to_screen: key %d was never taken back\n", i);
        return 1;
      }
    }
  }
  std::printf("%s: %d keys, box %dx%d: median %.0f µs, p99 %.0f µs, max %.0f µs\n", argv[1], keys,
              bw, bh, Percentile(times, 0.5), Percentile(times, 0.99),
              *std::max_element(times.begin(), times.end()) / 1000.0);
  XCloseDisplay(d);
  return 0;
}
