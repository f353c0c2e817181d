// The SDL host on a real (virtual) X display, driven by sdl_host_smoke.sh.
//
//   sdl_host_smoke [--stubborn] [--renderer]  runs the host (through the 3D renderer with
//                                   --renderer): a beep and a 320x200 test frame, then
//                                   after the key N a 640x480 one; logs keys, T draws a
//                                   trail into it, H gives the display back, G wipes the
//                                   trail in two frames and gives the display back at
//                                   once; ends on quit
//                                   (never, when stubborn)
//   sdl_host_smoke --check W H [--window ID] [--trail N] [--save FILE.ppm]
//                                   checks the screen (or the window's area) shows the
//                                   W x H test frame, with the first N pixels of the trail
//                                   when 640x480, as the host should draw it
//   sdl_host_smoke --last ID W H [--trail N]
//                                   keeps the window's last picture (through the
//                                   Composite extension, as a compositor keeps it for a
//                                   closing animation) and checks it once the window
//                                   goes: the last frame drawn before it went
//   sdl_host_smoke --close ID       asks the window to close, as a window manager would
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/sdl/sdl_host.h"

namespace {

using quorvane::host::Host;
using quorvane::host::kNoDeadline;
using quorvane::host::PcKey;

constexpr uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The trail T draws into the 640x480 frame, as the light-trail game does: a new pixel
// every 10 ms, right along a row of the checks, then down a column of them.
constexpr int kTrailLength = 200;
constexpr int kTrailColour = 13;
void TrailPixel(int i, int* x, int* y) {
  *x = i < 150 ? 16 + i : 165;
  *y = i < 150 ? 240 : 241 + (i - 150);
}
bool OnTrail(int x, int y, int length) {
  const int along = std::min(length, 150);
  if (y == 240 && x >= 16 && x < 16 + along) return true;
  return x == 165 && y > 240 && y <= 240 + (length - along);
}
int g_trail = 0;  // how much of the trail the checked frame has

// A white outline, a light red border, single-pixel checks on the left and single-pixel
// stripes on the right: every pixel's size and place shows.
int Pattern(int x, int y, int w, int h) {
  if (w == 640 && h == 480 && OnTrail(x, y, g_trail)) return kTrailColour;
  if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return 15;
  if (x < 8 || y < 8 || x >= w - 8 || y >= h - 8) return 12;
  if (x < w / 2) return ((x + y) % 2) ? 14 : 1;
  return (y % 2) ? 15 : 0;
}

std::vector<uint8_t> Frame(int w, int h) {
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = Pattern(x, y, w, h);
  }
  return pixels;
}

class Sink : public quorvane::host::KeyboardSink {
 public:
  explicit Sink(Host& host) : host_(host) {}
  void OnKey(const PcKey& key) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      keys_.push_back(key);
    }
    host_.Wake();
  }
  void OnQuit() override {
    quit_.store(true);
    host_.Wake();
  }
  bool quit() const { return quit_.load(); }
  std::vector<PcKey> TakeKeys() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<PcKey> keys;
    keys.swap(keys_);
    return keys;
  }

 private:
  Host& host_;
  std::atomic<bool> quit_{false};
  std::mutex mutex_;
  std::vector<PcKey> keys_;
};

// Logs the keys that came; returns the characters they typed.
std::string LogKeys(Host& host, Sink& sink) {
  std::string typed;
  for (const PcKey& key : sink.TakeKeys()) {
    char line[96];
    std::snprintf(line, sizeof line, "key down=%d kind=%d ext=%d scan=%d char=%d code=%d\n",
                  key.down, static_cast<int>(key.kind), key.extended, key.scan, key.character,
                  key.keycode);
    host.WriteOutput(line);
    if (key.down && key.character) typed += static_cast<char>(key.character);
  }
  return typed;
}

// With --stubborn the game never ends by itself after a quit, as a stuck game would.
bool g_stubborn = false;

void Game(Host& host) {
  Sink sink(host);
  host.Attach(&sink);
  host.Beep();
  host.Present(Frame(320, 200).data(), 320, 200, 0, 200);
  host.WriteOutput("shown 320x200\n");
  while (!sink.quit() && LogKeys(host, sink).find('n') == std::string::npos) {
    host.WaitUntil(kNoDeadline, false);
  }
  std::vector<uint8_t> frame = Frame(640, 480);
  host.Present(frame.data(), 640, 480, 0, 480);
  host.WriteOutput("shown 640x480\n");
  while (!sink.quit() || g_stubborn) {
    const std::string typed = LogKeys(host, sink);
    // H gives the display back.
    if (typed.find('h') != std::string::npos) host.ReleaseDisplay();
    // G wipes the trail off in two frames 3 ms apart, within one display refresh, and
    // gives the display back at once: the second frame must reach the window before it
    // goes, although the display shows a frame only once a refresh.
    if (typed.find('g') != std::string::npos) {
      const std::vector<uint8_t> plain = Frame(640, 480);
      std::copy(plain.begin(), plain.begin() + 241 * 640, frame.begin());
      host.Present(frame.data(), 640, 480, 0, 241);
      const uint64_t later = host.MonotonicNanos() + 3000000;
      while (host.MonotonicNanos() < later) host.WaitUntil(later, false);
      frame = plain;
      host.Present(frame.data(), 640, 480, 241, 480);
      host.ReleaseDisplay();
      host.WriteOutput("released\n");
    }
    // T draws the trail, one pixel a frame; each frame is given whole, as the console does.
    if (typed.find('t') != std::string::npos) {
      const uint64_t start = host.MonotonicNanos();
      for (int i = 1; i <= kTrailLength && !sink.quit(); ++i) {
        int x, y;
        TrailPixel(i - 1, &x, &y);
        frame[static_cast<size_t>(y) * 640 + x] = kTrailColour;
        host.Present(frame.data(), 640, 480, 0, 480);
        const uint64_t next = start + static_cast<uint64_t>(i) * 10000000;
        while (!sink.quit() && host.MonotonicNanos() < next) host.WaitUntil(next, false);
      }
      host.WriteOutput("trail done\n");
    }
    host.WaitUntil(kNoDeadline, false);
  }
  LogKeys(host, sink);
  host.WriteOutput("quit\n");
}

// --- The screen checker -------------------------------------------------------------

struct Rgb {
  int r, g, b;
};
Rgb ToRgb(uint32_t v) {
  return {static_cast<int>(v >> 16) & 255, static_cast<int>(v >> 8) & 255,
          static_cast<int>(v) & 255};
}

struct Shot {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

int MaskShift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++shift;
  return shift;
}

bool FromImage(XImage* image, Shot* shot);

bool Grab(Display* display, Window window, Shot* shot) {
  Window root = DefaultRootWindow(display);
  int x = 0, y = 0;
  unsigned w = 0, h = 0;
  if (window == 0) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    w = attributes.width, h = attributes.height;
  } else {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    Window child;
    XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    w = attributes.width, h = attributes.height;
  }
  return FromImage(XGetImage(display, root, x, y, w, h, AllPlanes, ZPixmap), shot);
}

// Takes (and frees) an image of the screen's format.
bool FromImage(XImage* image, Shot* shot) {
  if (!image) return false;
  const unsigned w = static_cast<unsigned>(image->width), h = static_cast<unsigned>(image->height);
  shot->width = static_cast<int>(w);
  shot->height = static_cast<int>(h);
  shot->pixels.resize(static_cast<size_t>(w) * h);
  const int rs = MaskShift(image->red_mask), gs = MaskShift(image->green_mask),
            bs = MaskShift(image->blue_mask);
  for (unsigned j = 0; j < h; ++j) {
    for (unsigned i = 0; i < w; ++i) {
      unsigned long p = XGetPixel(image, static_cast<int>(i), static_cast<int>(j));
      shot->pixels[static_cast<size_t>(j) * w + i] = {
          static_cast<int>((p & image->red_mask) >> rs),
          static_cast<int>((p & image->green_mask) >> gs),
          static_cast<int>((p & image->blue_mask) >> bs)};
    }
  }
  XDestroyImage(image);
  return true;
}

void Save(const Shot& shot, const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", shot.width, shot.height);
  for (const Rgb& p : shot.pixels) {
    const unsigned char bytes[3] = {static_cast<unsigned char>(p.r),
                                    static_cast<unsigned char>(p.g),
                                    static_cast<unsigned char>(p.b)};
    std::fwrite(bytes, 1, 3, f);
  }
  std::fclose(f);
}

bool Same(Rgb a, Rgb b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Whether p lies, channel by channel, within the range of four neighbouring colours.
bool Between(Rgb p, Rgb a, Rgb b, Rgb c, Rgb d) {
  auto in = [](int v, int a, int b, int c, int d) {
    const int lo = std::min(std::min(a, b), std::min(c, d));
    const int hi = std::max(std::max(a, b), std::max(c, d));
    return v >= lo - 2 && v <= hi + 2;
  };
  return in(p.r, a.r, b.r, c.r, d.r) && in(p.g, a.g, b.g, c.g, d.g) && in(p.b, a.b, b.b, c.b, d.b);
}

// Checks the shot against the W x H test frame: a centred 4:3 picture on black; output
// pixels wholly inside one PC pixel show its exact colour, the others only blend their
// neighbours; each stripe row covers the same height.
int Check(const Shot& shot, int fw, int fh) {
  int rw = shot.width, rh = shot.width * 3 / 4;
  if (rh > shot.height) rh = shot.height, rw = shot.height * 4 / 3;
  const int rx = (shot.width - rw) / 2, ry = (shot.height - rh) / 2;
  const double sx = static_cast<double>(rw) / fw, sy = static_cast<double>(rh) / fh;
  // The host's whole factors: enough to reach the picture's size.
  const int kx = (rw + fw - 1) / fw, ky = (rh + fh - 1) / fh;
  // Along an axis scaled by a whole factor nothing is smoothed.
  const bool exact_x = kx * fw == rw, exact_y = ky * fh == rh;
  int bad = 0;
  auto report = [&](const char* what, int x, int y, Rgb p) {
    if (bad++ < 10) std::printf("  %s at %d,%d: %d,%d,%d\n", what, x, y, p.r, p.g, p.b);
  };
  auto colour = [&](int px, int py) {
    px = std::max(0, std::min(fw - 1, px));
    py = std::max(0, std::min(fh - 1, py));
    return ToRgb(kPalette[Pattern(px, py, fw, fh)]);
  };
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const Rgb p = shot.At(x, y);
      if (x < rx || x >= rx + rw || y < ry || y >= ry + rh) {
        if (!Same(p, {0, 0, 0})) report("not black outside the picture", x, y, p);
        continue;
      }
      const double u = (x + 0.5 - rx) / sx, v = (y + 0.5 - ry) / sy;
      const int px = static_cast<int>(u), py = static_cast<int>(v);
      // How close to a PC pixel's edge, in PC pixels; the smoothing reaches 1/k of one.
      const double du = std::min(u - px, px + 1 - u), dv = std::min(v - py, py + 1 - v);
      const bool pure_x = exact_x || du > 1.0 / kx + 0.5 / sx;
      const bool pure_y = exact_y || dv > 1.0 / ky + 0.5 / sy;
      if (pure_x && pure_y) {
        if (!Same(p, colour(px, py))) report("wrong colour", x, y, p);
      } else {
        const int nx = u - px < 0.5 ? px - 1 : px + 1, ny = v - py < 0.5 ? py - 1 : py + 1;
        if (!Between(p, colour(px, py), colour(nx, py), colour(px, ny), colour(nx, ny))) {
          report("not a blend of its neighbours", x, y, p);
        }
      }
    }
  }
  // The stripes: sum each white row's brightness down one column, from the middle of the
  // black row above to the middle of the black row below. It must be the row's height.
  const int column = rx + static_cast<int>((fw * 3 / 4 + 0.5) * sx);
  double worst = 0;
  for (int row = 9; row < fh - 9; row += 2) {
    const int from = ry + static_cast<int>((row - 0.5) * sy),
              to = ry + static_cast<int>((row + 1.5) * sy);
    double sum = 0;
    for (int y = from; y < to; ++y) sum += shot.At(column, y).g / 255.0;
    worst = std::max(worst, std::fabs(sum - sy));
  }
  if (worst > 0.35) {
    std::printf("  stripe rows uneven: off by up to %.2f of %.2f pixels\n", worst, sy);
    ++bad;
  }
  std::printf("%s: %dx%d frame in %dx%d at %d,%d of %dx%d (factors %dx%d), %d faults\n",
              bad ? "FAIL" : "ok", fw, fh, rw, rh, rx, ry, shot.width, shot.height, kx, ky, bad);
  return bad ? 1 : 0;
}

int CheckMain(int argc, char** argv) {
  if (argc < 4) return 2;
  const int fw = std::atoi(argv[2]), fh = std::atoi(argv[3]);
  Window window = 0;
  const char* save = nullptr;
  for (int i = 4; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--window") == 0) window = std::strtoul(argv[i + 1], nullptr, 0);
    if (std::strcmp(argv[i], "--save") == 0) save = argv[i + 1];
    if (std::strcmp(argv[i], "--trail") == 0) g_trail = std::atoi(argv[i + 1]);
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  Shot shot;
  const bool grabbed = Grab(display, window, &shot);
  XCloseDisplay(display);
  if (!grabbed) return 2;
  if (save) Save(shot, save);
  return Check(shot, fw, fh);
}

// A pixmap's image has no visual, so Xlib leaves its colour masks empty: they are the
// screen's.
XImage* PixmapImage(Display* display, Pixmap pixmap, unsigned w, unsigned h) {
  XImage* image = XGetImage(display, pixmap, 0, 0, w, h, AllPlanes, ZPixmap);
  if (image && image->red_mask == 0) {
    const Visual* visual = DefaultVisual(display, DefaultScreen(display));
    image->red_mask = visual->red_mask;
    image->green_mask = visual->green_mask;
    image->blue_mask = visual->blue_mask;
  }
  return image;
}

int LastMain(int argc, char** argv) {
  if (argc < 5) return 2;
  const Window window = std::strtoul(argv[2], nullptr, 0);
  const int fw = std::atoi(argv[3]), fh = std::atoi(argv[4]);
  if (argc >= 7 && std::strcmp(argv[5], "--trail") == 0) g_trail = std::atoi(argv[6]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  int event_base, error_base;
  int major = 0, minor = 4;
  if (!XCompositeQueryExtension(display, &event_base, &error_base) ||
      !XCompositeQueryVersion(display, &major, &minor)) {
    std::printf("no Composite extension\n");
    return 2;
  }
  // The window's picture goes to a pixmap of its own, which outlives its unmapping.
  XSelectInput(display, window, StructureNotifyMask);
  XCompositeRedirectWindow(display, window, CompositeRedirectAutomatic);
  const Pixmap pixmap = XCompositeNameWindowPixmap(display, window);
  // The new pixmap starts blank: the window is exposed, so its client draws it all anew.
  XClearArea(display, window, 0, 0, 0, 0, True);
  XSync(display, False);
  std::printf("watching\n");
  std::fflush(stdout);
  for (;;) {
    struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    if (XPending(display) == 0 && poll(&fd, 1, 10000) <= 0) {
      std::printf("the window did not go within 10 s\n");
      return 1;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == UnmapNotify || event.type == DestroyNotify) break;
  }
  Window root;
  int x, y;
  unsigned w, h, border, depth;
  Shot shot;
  if (!XGetGeometry(display, pixmap, &root, &x, &y, &w, &h, &border, &depth) ||
      !FromImage(PixmapImage(display, pixmap, w, h), &shot)) {
    std::printf("could not read the window's last picture\n");
    return 2;
  }
  XCloseDisplay(display);
  return Check(shot, fw, fh);
}

int CloseMain(const char* id) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = std::strtoul(id, nullptr, 0);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XCloseDisplay(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--check") == 0) return CheckMain(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--close") == 0) return CloseMain(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "--last") == 0) return LastMain(argc, argv);
  quorvane::host::SdlOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stubborn") == 0) g_stubborn = true;
    if (std::strcmp(argv[i], "--renderer") == 0) options.renderer_only = true;
  }
  return quorvane::host::RunWithSdl(Game, options);
}
