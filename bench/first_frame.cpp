// Start-up time of the real game: from launching the program to its window existing,
// and to the title's light-green text showing on the screen. Polls the X screen every
// half millisecond. Run it on an X display of 1280x960 (bench/measure-all.sh does).
//   first_frame PATH/TO/quorvane [RUNS [WINDOW_NAME [ARGUMENTS...]]]
// The window name (default Quorvane) and arguments are for the reference program,
// which shows a light-green box where the title's text shows.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

double Seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

const char* g_window_name = "Quorvane";

// Whether a top-level window of that name is mapped.
bool WindowShown(Display* display) {
  Window root_return, parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count))
    return false;
  bool found = false;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      XWindowAttributes attributes;
      found = std::strcmp(name, g_window_name) == 0 &&
              XGetWindowAttributes(display, children[i], &attributes) &&
              attributes.map_state == IsViewable;
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// Whether the title's first row shows light green (85, 255, 85). At 1280x960 the
// 320x200 title screen fills the display and its first text row lies in the top 40 rows.
bool TitleShown(Display* display) {
  const int width = std::min(320, DisplayWidth(display, DefaultScreen(display)));
  XImage* image =
      XGetImage(display, DefaultRootWindow(display), 0, 0, width, 40, AllPlanes, ZPixmap);
  if (!image) return false;
  bool found = false;
  for (int y = 0; y < image->height && !found; ++y) {
    for (int x = 0; x < image->width && !found; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      found = ((p >> 16) & 0xFF) == 0x55 && ((p >> 8) & 0xFF) == 0xFF && (p & 0xFF) == 0x55;
    }
  }
  XDestroyImage(image);
  return found;
}

// Windows come and go between two requests; a vanished one is simply not found.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: first_frame PATH/TO/quorvane [RUNS [WINDOW_NAME [ARGS...]]]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  if (argc > 3) g_window_name = argv[3];
  std::vector<char*> child_argv = {argv[1]};
  for (int i = 4; i < argc; ++i) child_argv.push_back(argv[i]);
  child_argv.push_back(nullptr);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "first_frame: no X display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreXError);
  std::vector<double> to_window, to_title;
  for (int run = 0; run < runs; ++run) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const double start = Seconds();
    if (posix_spawn(&pid, argv[1], &actions, nullptr, child_argv.data(), environ) != 0) {
      std::perror("first_frame: posix_spawn");
      return 2;
    }
    posix_spawn_file_actions_destroy(&actions);
    double window_at = 0, title_at = 0;
    while (Seconds() - start < 10 && title_at == 0) {
      if (window_at == 0 && WindowShown(display)) window_at = Seconds() - start;
      if (TitleShown(display)) title_at = Seconds() - start;
      usleep(500);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (title_at == 0) {
      std::fprintf(stderr, "first_frame: run %d: no title within 10 s\n", run + 1);
      return 1;
    }
    if (window_at == 0) window_at = title_at;  // mapped and drawn between two polls
    to_window.push_back(window_at * 1e3);
    to_title.push_back(title_at * 1e3);
    // The next run starts on a screen without the old window.
    while (WindowShown(display)) usleep(1000);
  }
  XCloseDisplay(display);
  std::printf(
      "start-up over %d runs (ms): window shown median %.1f, max %.1f; "
      "title shown median %.1f, max %.1f\n",
      runs, Median(to_window), *std::max_element(to_window.begin(), to_window.end()),
      Median(to_title), *std::max_element(to_title.begin(), to_title.end()));
  return 0;
}
