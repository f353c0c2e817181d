// Quorvane: starts the console on the SDL host (or in the terminal) and runs the game on
// its own thread.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "game/play.h"
#include "host/sdl/sdl_host.h"
#ifdef QUORVANE_TERMINAL
#include "host/term/term_host.h"
#endif

#ifndef QUORVANE_VERSION
#define QUORVANE_VERSION "unknown"
#endif

namespace {

constexpr const char kHelp[] =
    "Usage: quorvane [--arrow-keys] [--terminal] [--sixel]\n"
    "       quorvane --help | --version\n"
    "\n"
    "Quorvane is a small educational game: name the fourth term of number sequences\n"
    "to unlock your super computer, then steer a light trail with the numeric keypad's\n"
    "8, 4, 6 and 2.\n"
    "\n"
    "  --arrow-keys  the cursor arrows steer the light trail too, as the keypad's\n"
    "                8, 4, 6 and 2 do (for keyboards without a numeric keypad)\n"
    "  --terminal    play in this terminal, not in a window; without a display (over\n"
    "                ssh -t, on a text console) the game plays in the terminal anyway\n"
    "  --sixel       in the terminal, draw the PC's pixels as sixel graphics where the\n"
    "                terminal has them\n"
    "  --help        show this summary\n"
    "  --version     show the version\n"
    "\n"
    "Keys: Ctrl+Pause/Break (or Ctrl+Scroll Lock) stops the game, Pause/Break (or\n"
    "Ctrl+Num Lock) pauses it until a key, Alt+Enter toggles full screen.\n"
    "In a terminal: Ctrl+C stops the game (where the terminal has the kitty keyboard\n"
    "protocol, Ctrl+Pause does and Ctrl+C is a key as any other), Ctrl+S or Pause pauses\n"
    "it, and the cursor arrows steer the light trail (a terminal sends the keypad's\n"
    "arrows as those), except where the kitty protocol tells them apart. The terminal\n"
    "needs 80x30 cells (40x25 for the title).\n"
    "The exit status is 0 when the game ends, 1 when there is no display, 2 for a\n"
    "wrong argument or --terminal without a terminal.\n"
    "\n"
    "See the manual page quorvane(6).\n";

enum class Choice { kPlay, kAnswered, kRefused };

struct PlayOptions {
  bool arrow_keys = false;
  bool terminal = false;
  bool sixel = false;
};

// The two questions every installed program answers, before any window opens, and the
// player's choices: that the cursor arrows steer, and that the game plays in the
// terminal. Anything else is refused with status 2.
Choice Refuse(const char* unexpected, int* status) {
  std::fprintf(stderr,
               "quorvane: unexpected argument '%s': the options of the game are "
               "--arrow-keys, --terminal and --sixel (try --help)\n",
               unexpected);
  *status = 2;
  return Choice::kRefused;
}

Choice ReadArguments(int argc, char** argv, PlayOptions* options, int* status) {
  if (argc == 1) return Choice::kPlay;
  const char* const first = argv[1];
  const bool help = std::strcmp(first, "--help") == 0;
  const bool version = std::strcmp(first, "--version") == 0;
  if (help || version) {
    if (argc > 2) return Refuse(argv[2], status);
    std::fputs(help ? kHelp : "quorvane " QUORVANE_VERSION "\n", stdout);
    *status = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "quorvane: cannot write to standard output: %s\n", std::strerror(errno));
      *status = 1;
    }
    return Choice::kAnswered;
  }
  for (int i = 1; i < argc; ++i) {
    bool* option = std::strcmp(argv[i], "--arrow-keys") == 0 ? &options->arrow_keys
                   : std::strcmp(argv[i], "--terminal") == 0 ? &options->terminal
                   : std::strcmp(argv[i], "--sixel") == 0    ? &options->sixel
                                                             : nullptr;
    if (option == nullptr || *option) return Refuse(argv[i], status);
    *option = true;
  }
  return Choice::kPlay;
}

}  // namespace

int main(int argc, char** argv) {
  PlayOptions options;
  int status = 0;
  if (ReadArguments(argc, argv, &options, &status) != Choice::kPlay) return status;
  quorvane::console::SetCursorArrowsSteer(options.arrow_keys);
  const auto play = [](quorvane::host::Host& host) { quorvane::game::PlayGame(host); };
#ifdef QUORVANE_TERMINAL
  if (options.terminal || options.sixel || quorvane::host::term::PlaysInTerminalByItself()) {
    quorvane::host::term::TermOptions terminal;
    terminal.sixel = options.sixel;
    return quorvane::host::term::RunInTerminal(play, terminal);
  }
#else
  if (options.terminal || options.sixel) {
    std::fputs("quorvane: this build has no terminal host\n", stderr);
    return 2;
  }
#endif
  return quorvane::host::RunWithSdl(play);
}
