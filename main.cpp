// Quorvane: starts the console on the SDL host and runs the game on its own thread.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "game/play.h"
#include "host/sdl/sdl_host.h"

#ifndef QUORVANE_VERSION
#define QUORVANE_VERSION "unknown"
#endif

namespace {

constexpr const char kHelp[] =
    "Usage: quorvane [--help | --version]\n"
    "\n"
    "Quorvane is a small educational game: name the fourth term of number sequences\n"
    "to unlock your super computer, then steer a light trail with the numeric keypad's\n"
    "8, 4, 6 and 2. The game itself takes no options; run it without any.\n"
    "\n"
    "Keys: Ctrl+Pause/Break (or Ctrl+Scroll Lock) stops the game, Pause/Break (or\n"
    "Ctrl+Num Lock) pauses it until a key, Alt+Enter toggles full screen.\n"
    "The exit status is 0 when the game ends, 1 when there is no display.\n"
    "\n"
    "See the manual page quorvane(6).\n";

// The two questions every installed program answers, before any window opens. The game
// reads no command line, so anything else is refused.
int AnswerArguments(int argc, char** argv) {
  const bool help = std::strcmp(argv[1], "--help") == 0;
  const bool version = std::strcmp(argv[1], "--version") == 0;
  if (argc > 2 || (!help && !version)) {
    const char* unexpected = help || version ? argv[2] : argv[1];
    std::fprintf(stderr,
                 "quorvane: unexpected argument '%s': the game takes no options (try --help)\n",
                 unexpected);
    return 2;
  }
  std::fputs(help ? kHelp : "quorvane " QUORVANE_VERSION "\n", stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "quorvane: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return AnswerArguments(argc, argv);
  return quorvane::host::RunWithSdl(
      [](quorvane::host::Host& host) { quorvane::game::PlayGame(host); });
}
