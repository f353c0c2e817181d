// The real game on the SDL host under a virtual X display, played with a game controller:
// SDL's virtual joystick, attached inside this process as a game controller (the machine
// has no /dev/uinput, so the real program cannot be given a pad from outside).
//
//   sdl_controller_test quiz   a pad there from the start: without the focus its south
//                              button (A) does nothing; with it, A cuts the title short, leaving
//                              nothing for the name prompt; the name is typed on the keyboard and
//                              entered with A; A ends the briefing's key wait; Start pauses at the
//                              first answer
//   sdl_controller_test trail  the skip name typed on the keyboard; a pad plugged in as the
//                              bonus game starts is seen at once: its d-pad's up turns the
//                              trail up, its left stick resting between the release and
//                              press thresholds steers nothing, and pushed left it turns
//                              the trail left, so it crashes at the left bound
//
// Standard output is a pipe this process reads, so the game's lines tell where it is.
// Exit status 0 when the case passes, 1 when it fails, 2 when a tool failed.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "console/screen.h"
#include "game/play.h"
#include "host/sdl/sdl_host.h"
#include "tests/read_output.h"

namespace {

int g_output = -1;        // the read end of the game's standard output
std::string g_lines;      // what it wrote so far
const char* g_case = "";  // for messages
int g_failed = 0;

void Fail(const std::string& why) {
  std::fprintf(stderr, "FAIL (%s): %s\n--- game output:\n%s\n", g_case, why.c_str(),
               g_lines.c_str());
  g_failed = 1;
}

// Waits until the game's output holds the text, up to the seconds given.
bool WaitOutput(const std::string& text, int seconds) {
  std::string why;
  if (quorvane::testing::ReadOutputUntil(g_output, &g_lines, text, seconds, &why)) return true;
  Fail(why);
  return false;
}

// A tool that acts on the window; its failure is a failed tool, not a fault of the game.
bool Drive(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status != 0) {
    std::fprintf(stderr, "FAIL (%s): '%s' failed (status %d)\n", g_case, command.c_str(), status);
    g_failed = 2;
    return false;
  }
  return true;
}

// The pace of a player's hand between two moves; what the game does with them is read
// from its output and its screen.
void Beat(int ms = 150) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class Pad {
 public:
  bool Attach() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "Quorvane test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return false;
    joystick_ = SDL_JoystickOpen(index);
    return joystick_ != nullptr;
  }
  void Button(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
  }
  // A press the host sees whatever the load: the button is let go only once the window's
  // thread has taken it down (SDL updates the joystick's state as it queues the event).
  void Press(SDL_GameControllerButton button) {
    Button(button, true);
    Seen(button, 1);
    Beat(80);
    Button(button, false);
    Seen(button, 0);
    Beat(80);
  }
  void Seen(SDL_GameControllerButton button, Uint8 state) {
    for (int tries = 0; SDL_JoystickGetButton(joystick_, button) != state; ++tries) {
      if (tries == 1000) {
        Fail("the host did not take the pad's button " + std::to_string(button));
        return;
      }
      SDL_Delay(5);
    }
  }
  void Axis(SDL_GameControllerAxis axis, int value) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value));
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
};

// Whether the screen shows the name prompt: the white of "What is your name?" at the top
// left of the 640x480 picture, shown at twice its size (the title has no white).
bool NamePromptShown() {
  FILE* pipe = popen("import -window root -crop 288x32+0+0 +repage txt:- | grep -c '#FFFFFF'", "r");
  if (!pipe) return false;
  int white = 0;
  if (std::fscanf(pipe, "%d", &white) != 1) white = 0;
  pclose(pipe);
  return white >= 100;
}

// Takes the keyboard's focus from every window, as another application would.
bool TakeFocusAway() {
  return Drive(
      "python3 -c 'import ctypes; x = ctypes.CDLL(\"libX11.so.6\"); "
      "x.XOpenDisplay.restype = ctypes.c_void_p; d = x.XOpenDisplay(None); "
      "x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, "
      "ctypes.c_ulong]; "
      "x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]; "
      "import sys; sys.exit(0 if d and x.XSetInputFocus(d, 0, 0, 0) and x.XSync(d, 0) else 1)'");
}

// Brings the game's window to the keyboard's focus: a pad counts only then.
bool FocusWindow() {
  return Drive(
      "xdotool search --sync --onlyvisible --name '^Quorvane$' windowfocus --sync >/dev/null");
}

void Quiz(Pad& pad, std::chrono::steady_clock::time_point title_at) {
  // The title shows for five seconds. Without the focus, A does nothing.
  if (NamePromptShown()) Fail("the title was not there");
  if (!TakeFocusAway()) return;
  Beat();
  pad.Press(SDL_CONTROLLER_BUTTON_A);
  Beat(700);
  if (NamePromptShown()) Fail("A cut the title short while the window had no focus");
  if (!FocusWindow()) return;
  Beat();
  // With it, A cuts the title short, and leaves nothing for the name.
  pad.Press(SDL_CONTROLLER_BUTTON_A);
  while (!NamePromptShown()) {
    if (std::chrono::steady_clock::now() - title_at > std::chrono::seconds(4)) {
      Fail("A did not cut the title short");
      return;
    }
  }
  Beat(300);
  if (g_lines.find("What is your name?") != std::string::npos) {
    Fail("the name prompt ended before anything was typed");
  }
  if (!Drive("xdotool type --delay 40 Ann")) return;
  Beat();
  pad.Press(SDL_CONTROLLER_BUTTON_A);  // Enter, as a line entry reads keys
  if (!WaitOutput("What is your name? Ann\n", 10)) return;
  if (g_lines.find("What is your name? \n") != std::string::npos) Fail("an empty name went in");
  if (!WaitOutput("Press any key to continue", 10)) return;
  Beat();
  pad.Press(SDL_CONTROLLER_BUTTON_A);  // a key that types nothing ends the key wait
  if (!WaitOutput(", ?\n", 10)) return;
  // At the first answer: Start pauses, so the 5 typed next only ends the pause; the 7
  // is the answer, entered with A.
  Beat();
  pad.Press(SDL_CONTROLLER_BUTTON_START);
  if (!Drive("xdotool type --delay 80 57")) return;
  Beat();
  pad.Press(SDL_CONTROLLER_BUTTON_A);
  if (!WaitOutput("What does ?=? 7\n", 10)) return;
  std::printf(
      "ok: A cut the title short, entered the name, ended the briefing's wait and entered "
      "an answer; Start paused\n");
}

// Whether the trail has risen a few rows above the one it started on (200): its colour
// (13, #FF55FF) in the picture's rows 185 to 189, shown at twice their size. Read from
// the X server directly: a strip costs a millisecond, where a screenshot tool's whole
// screen could take longer than the climb to the top under load.
bool TrailRose() {
  static Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XImage* strip =
      XGetImage(display, DefaultRootWindow(display), 0, 370, 1280, 10, AllPlanes, ZPixmap);
  if (!strip) return false;
  bool rose = false;
  for (int y = 0; y < strip->height && !rose; ++y) {
    for (int x = 0; x < strip->width && !rose; ++x) rose = XGetPixel(strip, x, y) == 0xFF55FF;
  }
  XDestroyImage(strip);
  return rose;
}

void Trail() {
  // The first key cuts the title short and is the name's first letter.
  if (!Drive("xdotool type --delay 40 vuq") || !Drive("xdotool key Return")) return;
  if (!WaitOutput("What is your name? vuq\n", 10)) return;
  // A pad plugged in as the bonus game starts, its d-pad's up held at once: SDL's notice
  // of it wakes the host, which looks for controllers on no timer, so the turn comes
  // only if the notice does. Its stick rests below the press threshold, above the
  // release one: from rest that is no turn down.
  Pad pad;
  if (!pad.Attach()) {
    Fail(std::string("no virtual game controller: ") + SDL_GetError());
    return;
  }
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 14000);
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!TrailRose()) {
    if (std::chrono::steady_clock::now() > end) {
      Fail("the pad plugged in during the bonus game did not turn the trail up");
      return;
    }
  }
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  Beat();
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  WaitOutput("Game Over!!!", 10);
}

// After the run: the trail went up from its start and then left into the left bound.
void CheckTrailPicture() {
  const quorvane::console::ScreenView v = quorvane::console::ViewScreen();
  if (v.width != 640 || v.height != 480) {
    Fail("the bonus game's picture is not there");
    return;
  }
  int above = 0, far_left = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (v.pixels[y * 640 + x] != 13) continue;
      above += y < 190;
      far_left += x < 100;
    }
  }
  if (above == 0) Fail("the trail never went up");
  if (far_left == 0) Fail("the trail never went left");
  if (g_failed == 0)
    std::printf("ok: the d-pad turned the trail up and the stick turned it left\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "quiz") != 0 && std::strcmp(argv[1], "trail") != 0)) {
    std::fprintf(stderr, "usage: sdl_controller_test quiz|trail\n");
    return 2;
  }
  g_case = argv[1];
  g_output = quorvane::testing::CaptureGameOutput();
  if (g_output < 0) return 2;

  const bool trail = std::strcmp(g_case, "trail") == 0;
  // The quiz's pad is there before the game starts.
  Pad pad;
  if (!trail && (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0 || !pad.Attach())) {
    Fail(std::string("no virtual game controller: ") + SDL_GetError());
    return 1;
  }
  const int status = quorvane::host::RunWithSdl([&](quorvane::host::Host& host) {
    // The driver plays on a thread of its own once the window and its controllers are up,
    // which the first line of the title says.
    std::thread driver([&] {
      [&] {
        if (!WaitOutput("\n", 10)) return;
        const auto title_at = std::chrono::steady_clock::now();
        if (!FocusWindow()) return;
        Beat();
        if (trail) {
          Trail();
        } else {
          Quiz(pad, title_at);
        }
      }();
      // The quiz, or a case cut short, is ended as a signal ends the game.
      if (!trail || g_failed != 0) kill(getpid(), SIGTERM);
    });
    quorvane::game::PlayGame(host);
    driver.join();
  });
  if (status != 0) Fail("status " + std::to_string(status));
  if (trail && g_failed == 0) CheckTrailPicture();
  return g_failed;
}
