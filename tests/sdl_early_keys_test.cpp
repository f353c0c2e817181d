// The real game on the SDL host under a virtual X display: keys that reach the window
// before the game thread has started the console. The game thread puts "vuq" and Enter in
// SDL's queue, waits until the window's thread has taken all of them, and only then starts
// the game: the title must be cut short by the v and the skip name must go in.
//
// Standard output is a pipe this process reads, so the game's lines tell where it is.
// Exit status 0 when the case passes, 1 when it fails, 2 when a tool failed.
#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "game/play.h"
#include "host/sdl/sdl_host.h"
#include "tests/read_output.h"

namespace {

int g_output = -1;    // the read end of the game's standard output
std::string g_lines;  // what it wrote so far
int g_failed = 0;

void Fail(const std::string& why) {
  std::fprintf(stderr, "FAIL: %s\n--- game output:\n%s\n", why.c_str(), g_lines.c_str());
  g_failed = 1;
}

// Waits until the game's output holds the text, up to the seconds given.
bool WaitOutput(const std::string& text, int seconds) {
  std::string why;
  if (quorvane::testing::ReadOutputUntil(g_output, &g_lines, text, seconds, &why)) return true;
  Fail(why);
  return false;
}

// A key press as the window system gives it: the key, its text, its release.
void PushKey(SDL_Scancode scancode, SDL_Keycode sym, const char* text) {
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  SDL_PushEvent(&event);
  if (text != nullptr) {
    SDL_zero(event);
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    SDL_PushEvent(&event);
  }
  SDL_zero(event);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  SDL_PushEvent(&event);
}

// Game thread, before the game: the keys, then a mark behind them. The window's thread
// takes events in order and hands each key on before it takes the next event, so once
// the mark has left the queue every key has been handled.
bool TypeBeforeTheGame() {
  const Uint32 mark = SDL_RegisterEvents(1);
  if (mark == static_cast<Uint32>(-1)) return false;
  PushKey(SDL_SCANCODE_V, SDLK_v, "v");
  PushKey(SDL_SCANCODE_U, SDLK_u, "u");
  PushKey(SDL_SCANCODE_Q, SDLK_q, "q");
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, nullptr);
  SDL_Event event;
  SDL_zero(event);
  event.type = mark;
  if (SDL_PushEvent(&event) != 1) return false;
  // Pushing woke the window's thread; each look here waits a millisecond for it.
  for (int tries = 0; SDL_HasEvent(mark); ++tries) {
    if (tries == 10000) return false;
    SDL_Delay(1);
  }
  return true;
}

}  // namespace

int main() {
  g_output = quorvane::testing::CaptureGameOutput();
  if (g_output < 0) return 2;

  const int status = quorvane::host::RunWithSdl([&](quorvane::host::Host& host) {
    if (!TypeBeforeTheGame()) {
      std::fprintf(stderr, "FAIL: SDL did not take the keys pushed: %s\n", SDL_GetError());
      g_failed = 2;
      kill(getpid(), SIGTERM);
    }
    std::thread driver([] {
      // Nothing more is typed: the title ends by the v, the name is the skip name.
      WaitOutput("What is your name? vuq\n", 10);
      kill(getpid(), SIGTERM);
    });
    quorvane::game::PlayGame(host);
    driver.join();
  });
  if (status != 0) Fail("status " + std::to_string(status));
  if (g_failed == 0) std::printf("ok: the keys typed before the game started all went in\n");
  return g_failed;
}
