// Quorvane: starts the console on the SDL host and runs the game on its own thread.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "game/play.h"
#include "host/desktop_io.h"
#include "host/sdl/sdl_host.h"

#ifndef QUORVANE_VERSION
#define QUORVANE_VERSION "unknown"
#endif

namespace {

constexpr const char kHelp[] =
    "Usage: quorvane [--arrow-keys]\n"
    "       quorvane --help | --version\n"
    "\n"
    "Quorvane is a small educational game: name the fourth term of number sequences\n"
    "to unlock your super computer, then steer a light trail with the numeric keypad's\n"
    "8, 4, 6 and 2.\n"
    "\n"
    "  --arrow-keys  the cursor arrows steer the light trail too, as the keypad's\n"
    "                8, 4, 6 and 2 do (for keyboards without a numeric keypad)\n"
    "  --help        show this summary\n"
    "  --version     show the version\n"
    "\n"
    "Keys: Ctrl+Pause/Break (or Ctrl+Scroll Lock) stops the game, Pause/Break (or\n"
    "Ctrl+Num Lock) pauses it until a key, Alt+Enter toggles full screen.\n"
    "The exit status is 0 when the game ends, 1 when there is no display.\n"
    "\n"
#ifdef _WIN32
    "README.txt beside the program tells how to play.\n";
#else
    "See the manual page quorvane(6).\n";
#endif

enum class Choice { kPlay, kAnswered, kRefused };

// The two questions every installed program answers, before any window opens, and the
// one choice the player may make: that the cursor arrows steer. Anything else is
// refused with status 2.
Choice ReadArguments(int argc, char** argv, bool* arrow_keys, int* status) {
  if (argc == 1) return Choice::kPlay;
  const char* const first = argv[1];
  const bool help = std::strcmp(first, "--help") == 0;
  const bool version = std::strcmp(first, "--version") == 0;
  *arrow_keys = std::strcmp(first, "--arrow-keys") == 0;
  if (argc > 2 || (!help && !version && !*arrow_keys)) {
    const char* unexpected = argc > 2 && (help || version || *arrow_keys) ? argv[2] : first;
    quorvane::host::ReportError(
        "quorvane: unexpected argument '%s': the only option of the game is --arrow-keys "
        "(try --help)",
        unexpected);
    *status = 2;
    return Choice::kRefused;
  }
  if (*arrow_keys) return Choice::kPlay;
  std::fputs(help ? kHelp : "quorvane " QUORVANE_VERSION "\n", stdout);
  *status = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    quorvane::host::ReportError("quorvane: cannot write to standard output: %s",
                                std::strerror(errno));
    *status = 1;
  }
  return Choice::kAnswered;
}

}  // namespace

int main(int argc, char** argv) {
  bool arrow_keys = false;
  int status = 0;
  if (ReadArguments(argc, argv, &arrow_keys, &status) != Choice::kPlay) return status;
  quorvane::console::SetCursorArrowsSteer(arrow_keys);
  return quorvane::host::RunWithSdl(
      [](quorvane::host::Host& host) { quorvane::game::PlayGame(host); });
}
